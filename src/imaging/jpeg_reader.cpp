// JPEG measuring through libjpeg: the library parses the markers up to the first start-of-scan and
// we take the frame header's dimensions. Bytes are served piecewise from the ByteSource so that a
// huge file costs only its header reads.
//
// libjpeg reports fatal errors through a callback that must not return. We leave it with longjmp
// (a C++ exception must not unwind through the library's C frames), so everything between setjmp
// and longjmp is plain data, and exceptions are raised only once the library has been left.
#include "imaging/jpeg_reader.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <type_traits>

#include <jerror.h>
#include <jpeglib.h>

#include "common/errors.h"
#include "imaging/bounded_source.h"
#include "imaging/browser_limit.h"
#include "imaging/exif.h"

namespace ostrabel {
namespace {

constexpr size_t kPieceSize = 4096;

// APP1, where Exif data lives, and how much of each is kept: the orientation and the density
// stand in the first directories, which cameras and editors write right after the TIFF header, so
// 4 KiB holds them with room to spare. The rest of a segment is skipped unread.
constexpr int kExifMarker = JPEG_APP0 + 1;
constexpr unsigned kExifSavedBytes = 4096;

// What the source hands the library once the bytes are used up: an end-of-image marker, so a
// truncated stream ends at a marker boundary rather than in the middle of nowhere.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// The library's structs come first so the callbacks can cast their pointers back.
struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf exit;
};

struct SourceManager {
  jpeg_source_mgr pub;
  ByteSource* bytes;
  int64_t size;
  int64_t nextOffset;               // where the next piece starts
  JOCTET* piece;                    // kPieceSize bytes, owned by the caller
  std::exception_ptr* readFailure;  // owned by the caller, outside the jump
};

// All libjpeg state of one measurement. It lives across the longjmp, so nothing in it may need a
// destructor.
struct Session {
  jpeg_decompress_struct cinfo;
  ErrorManager error;
  SourceManager source;
  int errorCode;
  JDIMENSION width;
  JDIMENSION height;
  ExifFacts exif;
};
static_assert(std::is_trivially_destructible_v<Session>);

void ErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->exit, 1);
}

// Warnings (such as the one for a stream that ends early) and traces are neither shown nor fatal.
void EmitNothing(j_common_ptr, int) {}
void OutputNothing(j_common_ptr) {}
void FormatNothing(j_common_ptr, char*) {}
void ResetErrorManager(j_common_ptr cinfo) {
  cinfo->err->msg_code = 0;
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
  size_t count = 0;
  if (src->nextOffset < src->size) {
    int64_t left = src->size - src->nextOffset;
    size_t want = left < static_cast<int64_t>(kPieceSize) ? static_cast<size_t>(left) : kPieceSize;
    bool failed = false;
    try {
      count = src->bytes->ReadAt(src->nextOffset, src->piece, want);
    } catch (...) {
      *src->readFailure = std::current_exception();
      failed = true;
    }
    // Out of the catch block before jumping: no exception object may be left in flight.
    if (failed) ERREXIT(cinfo, JERR_FILE_READ);
    if (count > want) count = want;
  }
  if (count == 0) {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
  }
  src->nextOffset += static_cast<int64_t>(count);
  src->pub.next_input_byte = src->piece;
  src->pub.bytes_in_buffer = count;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long numBytes) {
  auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
  if (numBytes <= 0) return;
  auto skip = static_cast<size_t>(numBytes);
  if (skip <= src->pub.bytes_in_buffer) {
    src->pub.next_input_byte += skip;
    src->pub.bytes_in_buffer -= skip;
    return;
  }
  // Past the piece in hand: move the read position on without reading what lies between.
  int64_t beyond = static_cast<int64_t>(skip - src->pub.bytes_in_buffer);
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  src->nextOffset = beyond > src->size - src->nextOffset ? src->size : src->nextOffset + beyond;
}

// The Exif fields of the first APP1 segment that holds Exif data, none without one.
ExifFacts ExifOf(jpeg_saved_marker_ptr marker) {
  for (; marker != nullptr; marker = marker->next) {
    if (marker->marker != kExifMarker) continue;
    const JOCTET* data = marker->data;
    const size_t length = marker->data_length;
    if (length < 6 || std::memcmp(data, "Exif\0\0", 6) != 0) continue;
    return ReadExif(data + 6, length - 6);
  }
  return {};
}

// Runs the library; true when the header was read. Only plain data in this frame, as longjmp
// lands here.
bool ReadHeaderThroughLibjpeg(Session* s) {
  if (setjmp(s->error.exit) != 0) {
    s->errorCode = s->error.pub.msg_code;
    jpeg_destroy_decompress(&s->cinfo);
    return false;
  }
  jpeg_create_decompress(&s->cinfo);
  s->cinfo.src = &s->source.pub;
  // The start of each APP1 segment is kept for the Exif orientation and density.
  jpeg_save_markers(&s->cinfo, kExifMarker, kExifSavedBytes);
  jpeg_read_header(&s->cinfo, TRUE);
  // The question a decoder asks next; after a header read in full it cannot fail, and the answer
  // is not needed.
  (void)jpeg_has_multiple_scans(&s->cinfo);
  s->width = s->cinfo.image_width;
  s->height = s->cinfo.image_height;
  s->exif = ExifOf(s->cinfo.marker_list);
  jpeg_destroy_decompress(&s->cinfo);
  return true;
}

}  // namespace

std::optional<PictureSize> ReadJpegSize(ByteSource& source, Refusals refusals) {
  const int64_t size = source.Size();
  // An empty file is no picture to a browser; the loader's reading of it as 0 x 0 is not kept.
  if (size <= 0) return std::nullopt;

  std::unique_ptr<JOCTET[]> piece(new (std::nothrow) JOCTET[kPieceSize]);
  // A piece that cannot be had fails as a memory stream that cannot grow does.
  if (!piece) throw EStreamError(RaiseSite());
  std::exception_ptr readFailure;

  Session session{};  // every field 0, the error manager's included
  session.error.pub.error_exit = ErrorExit;
  session.error.pub.emit_message = EmitNothing;
  session.error.pub.output_message = OutputNothing;
  session.error.pub.format_message = FormatNothing;
  session.error.pub.reset_error_mgr = ResetErrorManager;
  session.cinfo.err = &session.error.pub;

  SourceManager& src = session.source;
  src.pub.init_source = InitSource;
  src.pub.fill_input_buffer = FillInputBuffer;
  src.pub.skip_input_data = SkipInputData;
  src.pub.resync_to_restart = jpeg_resync_to_restart;
  src.pub.term_source = TermSource;
  src.bytes = &source;
  // Past the bound the file reads as ended, so libjpeg's hunt for a marker stays short.
  src.size = size < kPictureReadBound ? size : kPictureReadBound;
  src.piece = piece.get();
  src.readFailure = &readFailure;

  if (!ReadHeaderThroughLibjpeg(&session)) {
    if (readFailure) std::rethrow_exception(readFailure);
    if (refusals == Refusals::kQuiet) return std::nullopt;
    throw EJPEG(session.errorCode, RaiseSite());
  }
  if (!WithinBrowserPixelLimit(session.width, session.height)) return std::nullopt;
  const PictureSize stored{static_cast<int32_t>(session.width),
                           static_cast<int32_t>(session.height)};
  // As a browser shows it: at the Exif density where that agrees with the Exif pixel size, and
  // turned by a quarter (width and height swapped) for orientations 5 to 8.
  return ShownSize(stored, session.exif, true);
}

}  // namespace ostrabel
