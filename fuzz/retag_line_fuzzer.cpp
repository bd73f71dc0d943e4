// Rewriting the IMG tags of one arbitrary line, with a stand-in for measuring pictures.
// Beside crashes and sanitizer reports it checks what must hold for any line: an unchanged line
// leaves the output alone, no '>' is added or lost, and the rewritten line holds exactly as many
// IMG tags as the rewriting met. The input also follows "<img" as one tag's attributes: read by
// a browser's rules (the small tokenizer below), the rewritten tag holds the original's other
// attributes, same names and values in the same order, after the five in their order.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/retag_line.h"

namespace {

// Measures every named picture from its name alone, so runs are repeatable; an empty name is
// "not found" and leaves the numbers empty.
class StandInMeasure final : public ostrabel::PictureMeasure {
 public:
  std::optional<ostrabel::PictureSize> ProbeImageSize(const std::string& fileName) override {
    if (fileName.empty()) return std::nullopt;
    return ostrabel::PictureSize{static_cast<int32_t>(fileName.size()),
                                 static_cast<unsigned char>(fileName.back())};
  }
  int64_t PictureFileBytes(const std::string& fileName) override {
    ++tags;
    return static_cast<int64_t>(fileName.size()) * 1021;
  }
  int tags = 0;
};

size_t Count(std::string_view text, char c) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

struct HtmlAttribute {
  std::string name;  // lower case, as a browser keeps it
  std::string value;
  bool operator==(const HtmlAttribute&) const = default;
};

struct HtmlTag {
  bool complete = false;       // a '>' outside quotes ended it
  bool closeInQuotes = false;  // a '>' stood inside a quoted value on the way
  size_t end = 0;              // the position of that '>'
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
        if (attribute.value.find('>') != std::string::npos) tag.closeInQuotes = true;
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

// One tag: "<img" and the input. Rewritten exactly when a browser reads an IMG tag that closes
// with every quoted value closed before its '>'; otherwise its bytes stay.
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
  if (!isImg || original.closeInQuotes) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the options, the rest is the line.
  const bool retagAll = data[0] & 1;
  const bool altFromName = data[0] & 2;
  const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckOneTag(line, retagAll, altFromName);

  StandInMeasure measure;
  ostrabel::ByteTotal imageBytes = 0;
  ostrabel::RetagContext context{retagAll, altFromName, measure};
  std::string rewritten = "untouched";
  const bool changed = ostrabel::test::RetagLine(line, context, rewritten, imageBytes);
  if (!changed) {
    if (rewritten != "untouched" || imageBytes != 0 || measure.tags != 0) std::abort();
    return 0;
  }
  if (measure.tags == 0) std::abort();
  // A '<' may stand in a value, which the rewriting may drop (a later duplicate, a measured
  // size) or repeat (an alt made from the name); a '>' never stands in a rewritten tag's value.
  if (Count(rewritten, '>') != Count(line, '>')) std::abort();
  // A rewritten tag is an IMG tag again, and no new one appears.
  StandInMeasure again;
  ostrabel::ByteTotal againBytes = 0;
  ostrabel::RetagContext againContext{retagAll, altFromName, again};
  std::string twice;
  if (!ostrabel::test::RetagLine(rewritten, againContext, twice, againBytes) ||
      again.tags != measure.tags) {
    std::abort();
  }
  return 0;
}
