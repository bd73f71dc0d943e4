// The tokenizer alone: finding every tag of a page as a browser reads it, with the IMG tags kept
// as they are, so neither rewriting nor measuring is timed. Bytes per second on a page like the
// benchmark site's (text with a tag every 50 bytes or so), on the sparse page of long paragraphs,
// and on a page of nothing but tags.
#include <benchmark/benchmark.h>

#include <string>

#include "document/tokenizer.h"

namespace {

class KeepTags final : public ostrabel::TagHandler, public ostrabel::EditSink {
 public:
  std::string_view ImgTag(std::string_view tagText, const ostrabel::ImgTagPlace&) override {
    ++images;
    return tagText;
  }
  void BaseHref(std::string_view) override {}
  void Edit(size_t, size_t, std::string_view) override {}
  size_t images = 0;
};

// As bench/make-site writes them: a navigation table of links, paragraphs of words and an IMG
// tag every 2 KB, about 40 KB in all.
std::string SitePage() {
  std::string page =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html>\r\n<head>\r\n"
      "<title>Station may that all</title>\r\n<meta http-equiv=\"Content-Type\" "
      "content=\"text/html; charset=iso-8859-1\">\r\n</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n"
      "<table width=\"100%\" border=\"0\" cellpadding=\"4\"><tr>";
  for (int i = 0; i < 8; ++i) page += "<td><a href=\"page0242.html\">garden</a></td>";
  page += "</tr></table>\r\n";
  const std::string paragraph =
      "<p>Way so are all by garden my picture two now her call do. From two had there one what "
      "how he harbour when was made. Was been see water which but will there in an from use "
      "river number said.</p>\r\n";
  for (int i = 0; page.size() < (40 << 10); ++i) {
    page += paragraph;
    if (i % 10 == 0) {
      page +=
          "<IMG src=\"images/arrow.wmf\" width=\"169\" height=\"158\" alt=\"\" border=\"0\" "
          "align=right>\r\n";
    }
  }
  return page + "</body>\r\n</html>\r\n";
}

std::string SparsePage() {
  const std::string sentence =
      "The quick brown fox jumps over the lazy dog, and the dog, being lazy, lets it be. ";
  std::string page = "<!DOCTYPE html>\n<html><head><title>Text</title></head><body>\n";
  for (int line = 0; page.size() < (8 << 20); ++line) {
    page += "<p>";
    for (int i = 0; i < 6; ++i) page += sentence;
    page += (line % 40 == 0) ? "<img src=\"images/a.gif\" alt=\"x\">" : "<b>bold</b> words.";
    page += "</p>\n";
  }
  return page + "</body></html>\n";
}

std::string TagsPage() {
  std::string page;
  while (page.size() < (1 << 20)) {
    page += "<a href=\"x.html\" class='nav'><b><i><span id=s1>";
    page += "</span></i></b></a><br/><img src=\"a.gif\" alt=\"\">";
  }
  return page;
}

void Scan(benchmark::State& state, const std::string& page) {
  KeepTags handler;
  for (auto _ : state) {
    ostrabel::ScanPage(page, handler, handler);
    benchmark::DoNotOptimize(handler.images);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}

void BM_TokenizeSitePage(benchmark::State& state) {
  Scan(state, SitePage());
}
BENCHMARK(BM_TokenizeSitePage);

void BM_TokenizeSparsePage(benchmark::State& state) {
  Scan(state, SparsePage());
}
BENCHMARK(BM_TokenizeSparsePage)->Unit(benchmark::kMillisecond);

void BM_TokenizeTagsOnly(benchmark::State& state) {
  Scan(state, TagsPage());
}
BENCHMARK(BM_TokenizeTagsOnly)->Unit(benchmark::kMillisecond);

// The look for a <base> that every document gets before its tags are read.
void BM_FirstBaseHrefSitePage(benchmark::State& state) {
  const std::string page = SitePage();
  for (auto _ : state) benchmark::DoNotOptimize(ostrabel::FirstBaseHref(page));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_FirstBaseHrefSitePage);

}  // namespace
