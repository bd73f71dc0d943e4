// Probing one picture of arbitrary bytes under one of the names the dispatch must tell apart.
// Beside crashes and sanitizer reports it checks that a name's and its first bytes' kinds are
// what they show (worked out here on its own), that only the seven names the tool always
// measured can end the run with a failure, that a file whose bytes show no kind under another
// name (.svg apart) is not supported, that a GIF measures at least its logical screen and a PNG
// its IHDR size (turned or not), that a raster size is within the browser's pixel limit, that
// the probe line names the outcome, and that the tally counts the file's bytes without opening
// it again.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/errors.h"
#include "common/output.h"
#include "common/report.h"
#include "imaging/picture_kind.h"
#include "imaging/probe.h"
#include "support/memory_file_system.h"

namespace {

using ostrabel::PictureKind;

struct Name {
  const char* name;
  PictureKind kind;
};
constexpr Name kNames[] = {
    {"a.gif", PictureKind::kGif},
    {"A.GIF", PictureKind::kGif},
    {"x.png", PictureKind::kPng},
    {"x.PiNg", PictureKind::kPng},
    {"p.jpg", PictureKind::kJpeg},
    {"p.JPEG", PictureKind::kJpeg},
    {"b.bmp", PictureKind::kBitmap},
    {"m.Wmf", PictureKind::kMetafile},
    {"e.emf", PictureKind::kUnsupported},
    {"t.tif", PictureKind::kUnsupported},
    {"w.webp", PictureKind::kUnsupported},
    {"i.avif", PictureKind::kUnsupported},
    {"s.svg", PictureKind::kSvg},
    {"S.SVG", PictureKind::kSvg},
    {"pics.old/logo", PictureKind::kUnsupported},
    {"pics\\a.gif", PictureKind::kGif},
    {"a.gif\\x", PictureKind::kUnsupported},
    {"noext", PictureKind::kUnsupported},
};

uint32_t Little16(const uint8_t* p) {
  return p[0] + 256u * p[1];
}
uint32_t Little32(const uint8_t* p) {
  return Little16(p) | (Little16(p + 2) << 16);
}
uint32_t Big32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The kind the first bytes show, by the signatures a browser and the readers know.
PictureKind ShownKind(const std::string& bytes) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  auto starts = [&](const char* signature, size_t length) {
    return n >= length && bytes.compare(0, length, signature, length) == 0;
  };
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return PictureKind::kGif;
  if (starts("\x89PNG\r\n\x1a\n", 8)) return PictureKind::kPng;
  if (starts("\xFF\xD8\xFF", 3)) return PictureKind::kJpeg;
  if (starts("BM", 2)) return PictureKind::kBitmap;
  if (starts("\xD7\xCD\xC6\x9A", 4)) return PictureKind::kMetafile;
  if (n >= 6 && (Little16(b) == 1 || Little16(b) == 2) && Little16(b + 2) == 9 &&
      (Little16(b + 4) == 0x100 || Little16(b + 4) == 0x300)) {
    return PictureKind::kMetafile;
  }
  if (n >= 44 && Little32(b) == 1 && bytes.compare(40, 4, " EMF") == 0) {
    return PictureKind::kMetafile;
  }
  if (starts("\xFF\x0A", 2) || starts("\0\0\0\x0CJXL \x0D\x0A\x87\x0A", 12)) {
    return PictureKind::kJxl;
  }
  if (starts("\0\0\x01\0", 4) || starts("\0\0\x02\0", 4)) return PictureKind::kIcon;
  if (n >= 12 && starts("RIFF", 4) && bytes.compare(8, 4, "WEBP") == 0) return PictureKind::kWebp;
  if (n >= 8 && bytes.compare(4, 4, "ftyp") == 0) return PictureKind::kAvif;
  return PictureKind::kUnsupported;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Name& pick = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (ostrabel::KindOfName(pick.name) != pick.kind) std::abort();
  const PictureKind shown = ShownKind(bytes);
  if (ostrabel::KindOfContent(bytes.substr(0, ostrabel::kContentHeadBytes)) != shown) std::abort();

  const bool alwaysMeasured =
      pick.kind != PictureKind::kUnsupported && pick.kind != PictureKind::kSvg;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());

  ostrabel::test::MemoryFileSystem files;
  files.AddFile(pick.name, bytes);
  ostrabel::StringOutput console;
  ostrabel::Report report(console);
  ostrabel::ProbingMeasure measure(files, report, 96);
  std::optional<ostrabel::PictureSize> got;
  try {
    got = measure.ProbeImageSize({pick.name, pick.name});
  } catch (const ostrabel::Failure&) {
    // Only the picture loader's readers may refuse a file, and only under the seven names.
    if (!alwaysMeasured) std::abort();
    return 0;
  }
  const std::string prefix = std::string("  ") + pick.name;
  if (!got) {
    if (console.Text() != prefix + " not supported file type\r\n") std::abort();
  } else {
    if (console.Text() != prefix + " (" + std::to_string(got->Width) + " x " +
                              std::to_string(got->Height) + ")\r\n") {
      std::abort();
    }
    // What a name of no kind holds is measured only where its bytes show a kind.
    if (pick.kind == PictureKind::kUnsupported && shown == PictureKind::kUnsupported) std::abort();
    const bool metafile = shown == PictureKind::kMetafile || (shown == PictureKind::kUnsupported &&
                                                              pick.kind == PictureKind::kMetafile);
    if (!metafile) {
      if (got->Width < 1 || got->Height < 1) std::abort();
      if (pick.kind != PictureKind::kSvg &&
          int64_t{got->Width} * got->Height > (int64_t{1} << 29) - 1) {
        std::abort();
      }
    }
    if (pick.kind != PictureKind::kSvg && shown == PictureKind::kGif &&
        (got->Width < static_cast<int32_t>(Little16(b + 6)) ||
         got->Height < static_cast<int32_t>(Little16(b + 8)))) {
      std::abort();
    }
    if (pick.kind != PictureKind::kSvg && shown == PictureKind::kPng) {
      const int64_t w = Big32(b + 16), h = Big32(b + 20);
      if (!((got->Width == w && got->Height == h) || (got->Width == h && got->Height == w))) {
        std::abort();
      }
    }
  }
  if (measure.PictureFileBytes(pick.name) != static_cast<int64_t>(bytes.size())) std::abort();
  if (files.pictureOpens > 1) std::abort();
  return 0;
}
