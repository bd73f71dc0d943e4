// SplitText and the saved text on a typical 40 KB page and on 1 MB of short lines.
#include <benchmark/benchmark.h>

#include <string>

#include "document/line_store.h"
#include "support/document_text.h"

namespace {

// Appends whole CRLF lines while the text is shorter than bytes, so the page ends on a line end
// and may overshoot by less than one line.
std::string Page(size_t bytes) {
  std::string text;
  const std::string line =
      "<p>Way so are all by garden my picture two now her call do. <img src=\"a.gif\"></p>\r\n";
  while (text.size() < bytes) text += line;
  return text;
}

void BM_SplitText(benchmark::State& state) {
  const std::string text = Page(static_cast<size_t>(state.range(0)));
  ostrabel::Document document;
  // The one document is handed to SplitText on every pass; touching SavedBytes keeps the split
  // from being optimized away.
  for (auto _ : state) {
    ostrabel::SplitText(text, document);
    benchmark::DoNotOptimize(document.SavedBytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
// The two sizes are 40960 and 1048576 bytes.
BENCHMARK(BM_SplitText)->Arg(40 << 10)->Arg(1 << 20);

void BM_SavedText(benchmark::State& state) {
  ostrabel::Document text;
  // Split once before the loop, so only the join is timed.
  ostrabel::SplitText(Page(static_cast<size_t>(state.range(0))), text);
  int64_t bytes = 0;
  for (auto _ : state) {
    std::string joined = ostrabel::test::SavedText(text);
    bytes += static_cast<int64_t>(joined.size());
    benchmark::DoNotOptimize(joined);
  }
  // Counts the joined lengths actually produced, not the argument size.
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SavedText)->Arg(40 << 10)->Arg(1 << 20);

}  // namespace
