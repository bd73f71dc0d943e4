// Probing one picture of arbitrary bytes under one of the names the dispatch must tell apart.
// Beside crashes and sanitizer reports it checks that the reader is chosen by the name's
// extension in any case, that GIF and PNG sizes are the header's numbers (read here on their
// own), that the probe line names the outcome, and that the tally counts the file's bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/errors.h"
#include "common/output.h"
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
    {"pics.old/logo", PictureKind::kUnsupported},
    {"pics\\a.gif", PictureKind::kGif},
    {"a.gif\\x", PictureKind::kUnsupported},
    {"noext", PictureKind::kUnsupported},
};

uint32_t Little16(const uint8_t* p) {
  return p[0] + 256u * p[1];
}
int32_t Big32(const uint8_t* p) {
  return static_cast<int32_t>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
                              (uint32_t{p[2]} << 8) | p[3]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Name& pick = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (ostrabel::KindOfName(pick.name) != pick.kind) std::abort();

  ostrabel::test::MemoryFileSystem files;
  files.AddFile(pick.name, bytes);
  ostrabel::StringOutput console;
  ostrabel::ProbingMeasure measure(files, console, 96);
  std::string width = "x", height = "x";
  try {
    measure.ProbeImageSize(pick.name, width, height);
  } catch (const ostrabel::Failure&) {
    // Only the picture loader's kinds may refuse a file; GIF and PNG are always measured.
    if (pick.kind == PictureKind::kGif || pick.kind == PictureKind::kPng) std::abort();
    return 0;
  }
  const std::string prefix = std::string("  ") + pick.name;
  if (pick.kind == PictureKind::kUnsupported) {
    if (console.Text() != prefix + " not supported file type\r\n") std::abort();
    if (!width.empty() || !height.empty()) std::abort();
  } else {
    if (console.Text() != prefix + " (" + width + " x " + height + ")\r\n") std::abort();
  }
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  if (pick.kind == PictureKind::kGif) {
    const bool whole = bytes.size() >= 10;
    if (width != std::to_string(whole ? Little16(b + 6) : 0)) std::abort();
    if (height != std::to_string(whole ? Little16(b + 8) : 0)) std::abort();
  }
  if (pick.kind == PictureKind::kPng) {
    const bool whole = bytes.size() >= 24;
    if (width != std::to_string(whole ? Big32(b + 16) : 0)) std::abort();
    if (height != std::to_string(whole ? Big32(b + 20) : 0)) std::abort();
  }
  if (measure.PictureFileBytes(pick.name) != static_cast<int64_t>(bytes.size())) std::abort();
  return 0;
}
