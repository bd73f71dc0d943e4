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

namespace ostrabel {
namespace {

constexpr size_t kPieceSize = 4096;

// APP1, where Exif data lives, and how much of each is kept: the orientation stands in the first
// IFD, which cameras and editors write right after the TIFF header (offset 8), so 1 KiB holds it
// with room for 80 entries before it. The rest of a segment is skipped unread.
constexpr int kExifMarker = JPEG_APP0 + 1;
constexpr unsigned kExifSavedBytes = 1024;
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTiffShort = 3;

// The orientation tag of a TIFF structure's first IFD (Exif's layout), 0 when there is none.
int TiffOrientation(const JOCTET* tiff, size_t length) {
  if (length < 8) return 0;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 0;
  auto read16 = [&](size_t at) {
    return little ? static_cast<uint16_t>(tiff[at] | (tiff[at + 1] << 8))
                  : static_cast<uint16_t>((tiff[at] << 8) | tiff[at + 1]);
  };
  auto read32 = [&](size_t at) {
    return little ? (uint32_t{read16(at + 2)} << 16) | read16(at)
                  : (uint32_t{read16(at)} << 16) | read16(at + 2);
  };
  if (read16(2) != 42) return 0;
  const uint32_t ifd = read32(4);
  if (ifd > length || length - ifd < 2) return 0;
  const size_t entries = read16(ifd);
  for (size_t i = 0; i < entries; ++i) {
    const size_t entry = ifd + 2 + 12 * i;
    if (entry + 12 > length) break;
    if (read16(entry) != kOrientationTag) continue;
    if (read16(entry + 2) != kTiffShort) return 0;
    return read16(entry + 8);
  }
  return 0;
}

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
  int orientation;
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

// The Exif orientation (1 to 8) of the first APP1 segment that holds Exif data, 0 without one.
// Only IFD0 is looked at, within the bytes saved.
int ExifOrientationOf(jpeg_saved_marker_ptr marker) {
  for (; marker != nullptr; marker = marker->next) {
    if (marker->marker != kExifMarker) continue;
    const JOCTET* data = marker->data;
    const size_t length = marker->data_length;
    if (length < 6 || std::memcmp(data, "Exif\0\0", 6) != 0) continue;
    return TiffOrientation(data + 6, length - 6);
  }
  return 0;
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
  // The start of each APP1 segment is kept for the Exif orientation.
  jpeg_save_markers(&s->cinfo, kExifMarker, kExifSavedBytes);
  jpeg_read_header(&s->cinfo, TRUE);
  // The question a decoder asks next; after a header read in full it cannot fail, and the answer
  // is not needed.
  (void)jpeg_has_multiple_scans(&s->cinfo);
  s->width = s->cinfo.image_width;
  s->height = s->cinfo.image_height;
  s->orientation = ExifOrientationOf(s->cinfo.marker_list);
  jpeg_destroy_decompress(&s->cinfo);
  return true;
}

}  // namespace

PictureSize ReadJpegSize(ByteSource& source) {
  const int64_t size = source.Size();
  if (size <= 0) return PictureSize{};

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
    throw EJPEG(session.errorCode, RaiseSite());
  }
  const PictureSize stored{static_cast<int32_t>(session.width),
                           static_cast<int32_t>(session.height)};
  // Orientations 5 to 8 turn the picture by a quarter: it shows with width and height swapped.
  if (session.orientation >= 5 && session.orientation <= 8) {
    return PictureSize{stored.Height, stored.Width};
  }
  return stored;
}

}  // namespace ostrabel
