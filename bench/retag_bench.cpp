// RetagLine on short lines and on one long line with many tags, with pictures measured by a fake,
// so only the text work is timed.
#include <benchmark/benchmark.h>

#include <string>

#include "document/retag.h"

namespace {

using ostrabel::PictureMeasure;
using ostrabel::RetagContext;

class FixedMeasure final : public PictureMeasure {
 public:
  std::optional<ostrabel::MeasuredSize> ProbeImageSize(const std::string&) override {
    return ostrabel::MeasuredSize{32, 16};
  }
  int64_t PictureFileBytes(const std::string&) override { return 600; }
};

const char* const kShortLines[] = {
    R"(<p><img src="images/a.gif" width="32" height="16" alt="Logo"> Our shop</p>)",
    R"(<td><IMG SRC=images/b.jpg WIDTH=640 HEIGHT=480 BORDER=0></td>)",
    R"(<a href="x.html"><img class="thumb" src='images/c.png' alt="Photo" hspace=4></a>)",
    R"(<p>Nothing to see here, just text with <b>bold</b> and <i>italic</i> words.</p>)",
    R"(<!-- <img src="images/old.gif"> -->)",
};

void BM_RetagLineShort(benchmark::State& state) {
  FixedMeasure measure;
  ostrabel::ByteTotal bytes = 0;
  RetagContext context{false, false, measure, bytes};
  std::string rewritten;
  size_t processed = 0;
  for (auto _ : state) {
    for (const char* line : kShortLines) {
      benchmark::DoNotOptimize(ostrabel::RetagLine(line, context, rewritten));
      processed += std::char_traits<char>::length(line);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(processed));
  state.SetItemsProcessed(state.iterations() * std::size(kShortLines));
}
BENCHMARK(BM_RetagLineShort);

// About 1 MB on one line with 10 000 IMG tags, half of them without sizes.
void BM_RetagLineLong(benchmark::State& state) {
  std::string line;
  for (int i = 0; i < 10000; ++i) {
    line += (i % 2) ? R"(<img src="images/a.gif" width="32" height="16" alt="x">)"
                    : R"(<IMG SRC=images/b.jpg class=photo>)";
    line.append(100 - (i % 2 ? 53 : 34), ' ');
  }
  FixedMeasure measure;
  ostrabel::ByteTotal bytes = 0;
  RetagContext context{false, false, measure, bytes};
  std::string rewritten;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ostrabel::RetagLine(line, context, rewritten));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RetagLineLong)->Unit(benchmark::kMillisecond);

}  // namespace
