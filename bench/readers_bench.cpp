// Each picture reader on a typical file of the example site: JPEG, BMP and WMF from memory through
// their readers, GIF and PNG through the probe, which reads their headers from the file itself.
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
#include "imaging/metafile_reader.h"
#include "imaging/probe.h"
#include "platform/file_system.h"

namespace {

const std::string kImages = std::string(OSTRABEL_SOURCE_DIR) + "/examples/site/images/";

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
    auto size = measure.ProbeImageSize(kImages + file);
    benchmark::DoNotOptimize(size);
  }
}
void BM_ProbeGif(benchmark::State& state) {
  ProbeFile(state, "hopper.gif");
}
BENCHMARK(BM_ProbeGif);
void BM_ProbePng(benchmark::State& state) {
  ProbeFile(state, "swatch.png");
}
BENCHMARK(BM_ProbePng);
void BM_ProbeJpegFile(benchmark::State& state) {
  ProbeFile(state, "photo.jpg");
}
BENCHMARK(BM_ProbeJpegFile);

}  // namespace
