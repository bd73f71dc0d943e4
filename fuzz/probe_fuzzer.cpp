// Probing one picture of arbitrary bytes under one of the names the dispatch must tell apart.
// Beside crashes and sanitizer reports it checks that a supported name is read as what its first
// bytes show (worked out here on its own), that GIF and PNG sizes are the header's numbers and
// that a GIF or PNG too short, or a PNG size with its top bit set, is not measurable, that an
// unsupported name is never read, that the probe line names the outcome, and that the tally
// counts the file's bytes without opening it again.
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

  // What the probe must do: an unsupported name stays so; otherwise the content decides where it
  // shows a kind, else the name.
  PictureKind reader = pick.kind;
  if (reader != PictureKind::kUnsupported && shown != PictureKind::kUnsupported) reader = shown;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  std::optional<std::pair<int64_t, int64_t>> expected;  // GIF and PNG sizes only
  bool measurable = false;                              // for GIF and PNG readers
  if (reader == PictureKind::kGif && shown == PictureKind::kGif && bytes.size() >= 10) {
    expected.emplace(Little16(b + 6), Little16(b + 8));
  }
  if (reader == PictureKind::kPng && shown == PictureKind::kPng && bytes.size() >= 24 &&
      Big32(b + 16) < 0x80000000u && Big32(b + 20) < 0x80000000u) {
    expected.emplace(Big32(b + 16), Big32(b + 20));
  }
  measurable = expected.has_value();
  const bool headerKind = reader == PictureKind::kGif || reader == PictureKind::kPng;

  ostrabel::test::MemoryFileSystem files;
  files.AddFile(pick.name, bytes);
  ostrabel::StringOutput console;
  ostrabel::Report report(console);
  ostrabel::ProbingMeasure measure(files, report, 96);
  std::optional<ostrabel::PictureSize> got;
  try {
    got = measure.ProbeImageSize(pick.name);
  } catch (const ostrabel::Failure&) {
    // Only the picture loader's readers may refuse a file.
    if (headerKind || reader == PictureKind::kUnsupported) std::abort();
    return 0;
  }
  const std::string prefix = std::string("  ") + pick.name;
  if (reader == PictureKind::kUnsupported || (headerKind && !measurable)) {
    if (console.Text() != prefix + " not supported file type\r\n") std::abort();
    if (got) std::abort();
  } else {
    if (!got) std::abort();
    if (console.Text() != prefix + " (" + std::to_string(got->Width) + " x " +
                              std::to_string(got->Height) + ")\r\n") {
      std::abort();
    }
    if (expected && (got->Width != expected->first || got->Height != expected->second)) {
      std::abort();
    }
  }
  if (pick.kind == PictureKind::kUnsupported && files.pictureOpens != 0) std::abort();
  if (measure.PictureFileBytes(pick.name) != static_cast<int64_t>(bytes.size())) std::abort();
  if (files.pictureOpens > 1) std::abort();
  return 0;
}
