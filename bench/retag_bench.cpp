// RetagLine on short lines and on one long line with many tags, and RetagDocument on a page of
// ordinary text, with pictures measured by a fake, so only the text work is timed.
#include <benchmark/benchmark.h>

#include <string>

#include "document/line_store.h"
#include "document/retag.h"
#include "support/fake_measure.h"
#include "support/retag_line.h"

namespace {

using ostrabel::RetagContext;
using ostrabel::test::FakeMeasure;

// Every picture the lines name, 32 x 16 in 600 bytes.
FakeMeasure FixedMeasure() {
  return FakeMeasure({{"images/a.gif", {32, 16, 600}},
                      {"images/b.jpg", {32, 16, 600}},
                      {"images/c.png", {32, 16, 600}},
                      {"images/old.gif", {32, 16, 600}}});
}

const char* const kShortLines[] = {
    R"(<p><img src="images/a.gif" width="32" height="16" alt="Logo"> Our shop</p>)",
    R"(<td><IMG SRC=images/b.jpg WIDTH=640 HEIGHT=480 BORDER=0></td>)",
    R"(<a href="x.html"><img class="thumb" src='images/c.png' alt="Photo" hspace=4></a>)",
    R"(<p>Nothing to see here, just text with <b>bold</b> and <i>italic</i> words.</p>)",
    R"(<!-- <img src="images/old.gif"> -->)",
};

void BM_RetagLineShort(benchmark::State& state) {
  FakeMeasure measure = FixedMeasure();
  ostrabel::ByteTotal bytes = 0;
  RetagContext context{false, false, measure};
  std::string rewritten;
  size_t processed = 0;
  for (auto _ : state) {
    for (const char* line : kShortLines) {
      benchmark::DoNotOptimize(ostrabel::test::RetagLine(line, context, rewritten, bytes));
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
  FakeMeasure measure = FixedMeasure();
  ostrabel::ByteTotal bytes = 0;
  RetagContext context{false, false, measure};
  std::string rewritten;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ostrabel::test::RetagLine(line, context, rewritten, bytes));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RetagLineLong)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A page of ordinary text: 8 MB of paragraphs in LF lines, a few inline tags in each and an IMG
// tag every 40 lines. The whole document is read as a run reads it.
std::string OrdinaryPage() {
  const std::string sentence =
      "The quick brown fox jumps over the lazy dog, and the dog, being lazy, lets it be. ";
  std::string page = "<!DOCTYPE html>\n<html><head><title>Text</title></head><body>\n";
  for (int line = 0; page.size() < (8 << 20); ++line) {
    page += "<p>";
    for (int i = 0; i < 6; ++i) page += sentence;
    page += (line % 40 == 0) ? "<img src=\"images/a.gif\" alt=\"x\">" : "<b>bold</b> words.";
    page += "</p>\n";
  }
  page += "</body></html>\n";
  return page;
}

void BM_RetagDocumentText(benchmark::State& state) {
  const std::string page = OrdinaryPage();
  FakeMeasure measure = FixedMeasure();
  RetagContext context{false, false, measure};
  for (auto _ : state) {
    state.PauseTiming();  // the copy of the page is not the tag reading
    ostrabel::Document document;
    ostrabel::SplitText(page, document);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ostrabel::RetagDocument(document, context));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_RetagDocumentText)->Unit(benchmark::kMillisecond);

}  // namespace
