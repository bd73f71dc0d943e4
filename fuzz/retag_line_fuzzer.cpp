// Rewriting the IMG tags of an arbitrary text (a page: line ends, comments, scripts, foreign
// content, bases and pictures all come from the input), with a stand-in for measuring pictures.
// Beside crashes and sanitizer reports it checks what must hold for any page: an unchanged page
// leaves the output alone, no '>' is added or lost, the rewritten page holds exactly as many IMG
// tags as the rewriting met, and rewriting it again changes nothing. The input also follows
// "<img" as one tag's attributes: read by a browser's rules (the small tokenizer below), whole,
// '>' inside quoted values or not, the rewritten tag holds the original's other attributes, same
// names and values in the same order, after the five in their order.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "document/img_tag.h"
#include "document/tokenizer.h"
#include "support/retag_line.h"

namespace {

// Measures every named picture from its name alone, so runs are repeatable; an empty name is
// "not found" and leaves the numbers empty.
class StandInMeasure final : public ostrabel::PictureMeasure {
 public:
  std::optional<ostrabel::PictureSize> ProbeImageSize(
      const ostrabel::PictureName& picture) override {
    const std::string_view path = picture.Path;
    if (path.empty()) return std::nullopt;
    return ostrabel::PictureSize{static_cast<int32_t>(path.size()),
                                 static_cast<unsigned char>(path.back())};
  }
  int64_t PictureFileBytes(const std::string& path) override {
    ++tags;
    return static_cast<int64_t>(path.size()) * 1021;
  }
  int tags = 0;
};

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

struct HtmlAttribute {
  std::string name;  // lower case, as a browser keeps it
  std::string value;
  bool operator==(const HtmlAttribute&) const = default;
};

struct HtmlTag {
  bool complete = false;  // a '>' outside quotes ended it
  size_t end = 0;         // the position of that '>'
  std::vector<HtmlAttribute> attributes;
};

// The start tag at the start of `s` as a browser's tokenizer reads it: names end at white space,
// '/', '>' or '=' (a leading '=' is part of the name); white space may surround '='; a value is
// quoted with " or ', or runs unquoted to white space or '>'; a loose '/' separates.
HtmlTag ReadStartTag(std::string_view s) {
  HtmlTag tag;
  size_t i = 1;
  while (i < s.size() && !Blank(s[i]) && s[i] != '/' && s[i] != '>') ++i;
  while (i < s.size()) {
    if (Blank(s[i]) || s[i] == '/') {
      ++i;
      continue;
    }
    if (s[i] == '>') {
      tag.complete = true;
      tag.end = i;
      return tag;
    }
    HtmlAttribute attribute;
    do {
      attribute.name += static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
      ++i;
    } while (i < s.size() && !Blank(s[i]) && s[i] != '/' && s[i] != '>' && s[i] != '=');
    size_t j = i;
    while (j < s.size() && Blank(s[j])) ++j;
    if (j < s.size() && s[j] == '=') {
      i = j + 1;
      while (i < s.size() && Blank(s[i])) ++i;
      if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
        const size_t close = s.find(s[i], i + 1);
        if (close == std::string_view::npos) return tag;
        attribute.value = s.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        while (i < s.size() && !Blank(s[i]) && s[i] != '>') attribute.value += s[i++];
      }
    } else {
      i = j;
    }
    tag.attributes.push_back(attribute);
  }
  return tag;
}

bool IsOneOfTheFive(const std::string& name) {
  return name == "src" || name == "width" || name == "height" || name == "alt" || name == "border";
}

// The value of the first attribute of that name, double quotes written as &quot;.
std::string FirstWritten(const HtmlTag& tag, const char* name) {
  for (const HtmlAttribute& attribute : tag.attributes) {
    if (attribute.name != name) continue;
    std::string written;
    for (char c : attribute.value) written += c == '"' ? std::string("&quot;") : std::string(1, c);
    return written;
  }
  return {};
}

// One tag: "<img" and the input. Rewritten exactly when a browser reads an IMG tag that closes;
// otherwise its bytes stay.
void CheckOneTag(std::string_view input, bool retagAll, bool altFromName) {
  const std::string line = "<img" + std::string(input);
  const HtmlTag original = ReadStartTag(line);
  StandInMeasure measure;
  ostrabel::ByteTotal imageBytes = 0;
  ostrabel::RetagContext context{retagAll, altFromName, measure};
  std::string rewritten;
  const bool changed = ostrabel::test::RetagLine(line, context, rewritten, imageBytes);
  const bool isImg = !input.empty() && (Blank(input[0]) || input[0] == '/');
  if (!original.complete) {
    if (changed) std::abort();  // the rest of the line is inside the tag
    return;
  }
  const std::string_view after = changed ? std::string_view(rewritten) : std::string_view(line);
  if (!isImg) {
    if (after.substr(0, original.end + 1) != std::string_view(line).substr(0, original.end + 1)) {
      std::abort();
    }
    return;
  }
  if (!changed || !after.starts_with("<IMG ")) std::abort();
  const HtmlTag again = ReadStartTag(after);
  if (!again.complete || again.attributes.size() < 5) std::abort();
  const char* const five[] = {"src", "width", "height", "alt", "border"};
  for (int k = 0; k < 5; ++k) {
    if (again.attributes[k].name != five[k]) std::abort();
  }
  std::vector<HtmlAttribute> others;
  for (const HtmlAttribute& attribute : original.attributes) {
    if (!IsOneOfTheFive(attribute.name)) others.push_back(attribute);
  }
  if (!std::equal(others.begin(), others.end(), again.attributes.begin() + 5,
                  again.attributes.end())) {
    std::abort();
  }
  // The first of each name counts; quotes inside values are written as &quot;.
  std::string src = FirstWritten(original, "src");
  std::string border = FirstWritten(original, "border");
  if (again.attributes[0].value != src) std::abort();
  if (again.attributes[4].value != (border.empty() ? "0" : border)) std::abort();
  if (!altFromName && again.attributes[3].value != FirstWritten(original, "alt")) std::abort();
}

// Every edit of the page's rewriting, in order.
class RecordedEdits final : public ostrabel::EditSink {
 public:
  struct Entry {
    size_t start, oldLength;
    std::string text;
  };
  void Edit(size_t start, size_t oldLength, std::string_view text) override {
    entries.push_back({start, oldLength, std::string(text)});
  }
  std::vector<Entry> entries;
};

bool StartsWithImgName(std::string_view tag) {
  for (std::string_view name : {std::string_view("img"), std::string_view("image")}) {
    if (tag.size() > name.size() && Blank(tag[name.size()]) != (tag[name.size()] == '/')) {
      bool same = true;
      for (size_t i = 0; i < name.size(); ++i) {
        same = same && std::tolower(static_cast<unsigned char>(tag[i])) == name[i];
      }
      if (same) return true;
    }
  }
  return false;
}

// The page rewritten: each edit replaces an IMG tag (between its '<' and '>') by a tag that a
// browser reads to exactly its own '>', the edits in order and apart; the page with the edits in
// place is rewritten to itself again, over as many tags.
std::string CheckPage(std::string_view page, bool retagAll, bool altFromName, int& tags) {
  StandInMeasure measure;
  ostrabel::RetagContext context{retagAll, altFromName, measure};
  ostrabel::ImgTagRewriter rewriter(context, ostrabel::FirstBaseHref(page));
  RecordedEdits edits;
  ostrabel::ScanPage(page, rewriter, edits);
  std::string rewritten;
  size_t copied = 0;
  for (const RecordedEdits::Entry& edit : edits.entries) {
    if (edit.start < copied + 1 || page[edit.start - 1] != '<') std::abort();
    if (edit.start + edit.oldLength >= page.size() || page[edit.start + edit.oldLength] != '>') {
      std::abort();
    }
    if (!StartsWithImgName(page.substr(edit.start, edit.oldLength))) std::abort();
    if (!edit.text.starts_with("IMG ")) std::abort();
    const std::string alone = "<" + edit.text + ">";
    const HtmlTag read = ReadStartTag(alone);
    if (!read.complete || read.end + 1 != alone.size()) std::abort();
    rewritten.append(page.substr(copied, edit.start - copied)).append(edit.text);
    copied = edit.start + edit.oldLength;
  }
  rewritten.append(page.substr(copied));
  if (edits.entries.empty() && measure.tags != 0 && rewritten != page) std::abort();
  tags = measure.tags;
  return rewritten;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the options, the rest is the page.
  const bool retagAll = data[0] & 1;
  const bool altFromName = data[0] & 2;
  const std::string_view page(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckOneTag(page, retagAll, altFromName);

  int tags = 0;
  const std::string rewritten = CheckPage(page, retagAll, altFromName, tags);
  int tagsAgain = 0;
  if (CheckPage(rewritten, retagAll, altFromName, tagsAgain) != rewritten || tagsAgain != tags) {
    std::abort();
  }
  return 0;
}
