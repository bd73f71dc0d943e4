// Each picture reader on a typical file of the example site: JPEG, BMP and WMF from memory through
// their readers, every kind through the probe as a run measures it (existence test, open, header
// read, close), and per kind the bytes its reader reads of a file grown to 1 MiB.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "common/byte_source.h"
#include "common/output.h"
#include "common/pixels_per_inch.h"
#include "common/report.h"
#include "imaging/bmp_reader.h"
#include "imaging/jpeg_reader.h"
#include "imaging/loader.h"
#include "imaging/metafile_reader.h"
#include "imaging/picture_kind.h"
#include "imaging/probe.h"
#include "platform/file_system.h"

namespace {

const std::string kSource = std::string(OSTRABEL_SOURCE_DIR) + "/";
const std::string kImages = kSource + "examples/site/images/";

// An ordinary picture of each kind: the example site's, or a test picture where the site has none.
struct Ordinary {
  const char* kind;
  const char* path;  // from the source folder
  char filler;       // what may follow the picture's own bytes without changing it
};
constexpr Ordinary kOrdinary[] = {
    {"Gif", "examples/site/images/hopper.gif", '\0'},
    {"Png", "examples/site/images/swatch.png", '\0'},
    {"Jpeg", "examples/site/images/photo.jpg", '\0'},
    {"Bitmap", "examples/site/images/palette.bmp", '\0'},
    {"Webp", "examples/site/formats/images/garden.webp", '\0'},
    {"Avif", "examples/site/formats/images/turned.avif", '\0'},
    {"Svg", "examples/site/formats/images/badge.svg", ' '},
    {"Jxl", "tests/fixtures/jxl/lossy_40x20.jxl", '\0'},
    {"Ico", "tests/fixtures/ico/sizes_16_48_32.ico", '\0'},
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

template <typename Read>
void ReadFromMemory(benchmark::State& state, const std::string& file, Read read) {
  const std::string bytes = ReadAll(kImages + file);
  if (bytes.empty()) state.SkipWithError(("missing " + file).c_str());
  for (auto _ : state) {
    ostrabel::MemoryByteSource source(bytes);
    benchmark::DoNotOptimize(read(source));
  }
}

void BM_ReadJpeg(benchmark::State& state) {
  ReadFromMemory(state, "photo.jpg",
                 [](ostrabel::ByteSource& s) { return ostrabel::ReadJpegSize(s); });
}
BENCHMARK(BM_ReadJpeg);

void BM_ReadBitmap(benchmark::State& state) {
  ReadFromMemory(state, "palette.bmp",
                 [](ostrabel::ByteSource& s) { return ostrabel::ReadBitmapSize(s); });
}
BENCHMARK(BM_ReadBitmap);

void BM_ReadMetafile(benchmark::State& state) {
  ReadFromMemory(state, "ant.wmf", [](ostrabel::ByteSource& s) {
    return ostrabel::ReadMetafileSize(s, ostrabel::kDefaultPixelsPerInch);
  });
}
BENCHMARK(BM_ReadMetafile);

// Through the file system, as a run does it: existence test, open, header read, close.
void ProbeFile(benchmark::State& state, const std::string& file) {
  ostrabel::StringOutput console;
  ostrabel::Report report(console);
  const auto files = ostrabel::MakeSystemFileSystem();
  for (auto _ : state) {
    // A new measure each time: one would remember the picture after the first probe.
    ostrabel::ProbingMeasure measure(*files, report, ostrabel::kDefaultPixelsPerInch);
    auto size = measure.ProbeImageSize({file, file});
    benchmark::DoNotOptimize(size);
  }
}

// Counts what a reader asks of a file.
class CountingSource final : public ostrabel::ByteSource {
 public:
  explicit CountingSource(ostrabel::ByteSource& inner) : inner_(inner) {}
  int64_t Size() const override { return inner_.Size(); }
  size_t ReadAt(int64_t offset, void* buffer, size_t n) override {
    ++reads;
    const size_t got = inner_.ReadAt(offset, buffer, n);
    bytes += got;
    return got;
  }
  int64_t reads = 0;
  int64_t bytes = 0;

 private:
  ostrabel::ByteSource& inner_;
};

// The bytes and reads the probe takes of a picture grown to 1 MiB: its first 44 bytes for the
// kind, then what the reader asks for.
void BytesRead(benchmark::State& state, const Ordinary& picture) {
  std::string bytes = ReadAll(kSource + picture.path);
  if (bytes.empty()) state.SkipWithError((std::string("missing ") + picture.path).c_str());
  const std::string name(picture.path);
  // An SVG grows inside its root, as a drawing does; the others after their own bytes.
  const size_t end = picture.filler == ' ' ? bytes.rfind("</svg>") : bytes.size();
  if (end != std::string::npos && bytes.size() < (size_t{1} << 20)) {
    bytes.insert(end, (size_t{1} << 20) - bytes.size(), picture.filler);
  }
  ostrabel::MemoryByteSource memory(bytes);
  CountingSource counted(memory);
  for (auto _ : state) {
    counted.reads = counted.bytes = 0;
    char head[ostrabel::kContentHeadBytes];
    const size_t got = counted.ReadAt(0, head, sizeof head);
    const ostrabel::PictureKind kind = ostrabel::ReaderFor(name, std::string_view(head, got));
    auto size = ostrabel::MeasurePicture(counted, kind, ostrabel::kDefaultPixelsPerInch);
    if (!size) state.SkipWithError(("not measured: " + name).c_str());
    benchmark::DoNotOptimize(size);
  }
  state.counters["bytes_read"] = static_cast<double>(counted.bytes);
  state.counters["reads"] = static_cast<double>(counted.reads);
}

[[maybe_unused]] const bool kRegistered = [] {
  for (const Ordinary& picture : kOrdinary) {
    benchmark::RegisterBenchmark(
        (std::string("BM_Probe") + picture.kind).c_str(),
        [&picture](benchmark::State& state) { ProbeFile(state, kSource + picture.path); });
    benchmark::RegisterBenchmark(
        (std::string("BM_BytesRead") + picture.kind).c_str(),
        [&picture](benchmark::State& state) { BytesRead(state, picture); });
  }
  return true;
}();

}  // namespace
