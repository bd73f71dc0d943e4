#include "document/retag.h"

#include <cstring>

#include "common/text.h"
#include "document/size_decision.h"

namespace ostrabel {

namespace {

// A spacer picture never gives its name as alt text.
constexpr std::string_view kSpacerName = "SPACE";

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

bool HasImgName(std::string_view tagText) {
  return tagText.size() > 3 && UpperChar(tagText[0]) == 'I' && UpperChar(tagText[1]) == 'M' &&
         UpperChar(tagText[2]) == 'G';
}

// Whether `text`, upper-cased, equals `upper` (which is upper case already), without a copy.
bool EqualsUpper(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (UpperChar(text[i]) != upper[i]) return false;
  }
  return true;
}

void AppendQuoted(std::string& out, std::string_view name, std::string_view value) {
  out.append(name);
  out.append("=\"");
  out.append(value);
  out.push_back('"');
}

// The alt text made from a picture's name: no extension, no folders, SPACE gives nothing. A view
// into `src`.
std::string_view AltFromPictureName(std::string_view src) {
  std::string_view alt = src;
  alt.remove_suffix(FileExtension(src).size());
  size_t slash = alt.rfind('/');
  if (slash != std::string_view::npos) alt.remove_prefix(slash + 1);
  if (EqualsUpper(alt, kSpacerName)) return {};
  return alt;
}

// Buffers one rewriting reuses from tag to tag, so a line of many tags costs no allocation per
// tag once they have grown.
struct Scratch {
  std::string rest;
  std::string src;
  std::string width;
  std::string height;
};

// Every field is a view into the tag text, except a measured width and height.
void RewriteImgTagWith(std::string_view tagText, const RetagContext& context, std::string& out,
                       Scratch& scratch) {
  std::string_view t = tagText.substr(tagText.size() < 3 ? tagText.size() : 3);
  std::string_view width, height, alt, src, border;
  std::string& rest = scratch.rest;
  rest.clear();

  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty()) {
    // One quote state serves both quote characters; blanks inside it belong to the token.
    bool quoted = false;
    size_t length = 0;
    while (length < t.size() && (t[length] != ' ' || quoted)) {
      if (IsQuote(t[length])) quoted = !quoted;
      ++length;
    }
    std::string_view token = t.substr(0, length);
    t.remove_prefix(length);
    if (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    if (token.empty()) continue;

    const Attribute attribute = SplitAttribute(token);
    if (EqualsUpper(attribute.Name, "WIDTH")) {
      width = attribute.Value;
    } else if (EqualsUpper(attribute.Name, "HEIGHT")) {
      height = attribute.Value;
    } else if (EqualsUpper(attribute.Name, "ALT")) {
      alt = attribute.Value;
    } else if (EqualsUpper(attribute.Name, "BORDER")) {
      border = attribute.Value;
    } else if (EqualsUpper(attribute.Name, "SRC")) {
      src = attribute.Value;
    } else {
      rest.push_back(' ');
      rest.append(token);
    }
  }

  scratch.src.assign(src);
  if (context.AltFromName && alt.empty()) alt = AltFromPictureName(src);
  DecideSizes(width, height, context.RetagAll, scratch.src, context.Measure, scratch.width,
              scratch.height);
  width = scratch.width;
  height = scratch.height;
  if (border.empty()) border = "0";

  out.append("IMG ");
  AppendQuoted(out, "src", src);
  out.push_back(' ');
  AppendQuoted(out, "width", width);
  out.push_back(' ');
  AppendQuoted(out, "height", height);
  out.push_back(' ');
  AppendQuoted(out, "alt", alt);
  out.push_back(' ');
  AppendQuoted(out, "border", border);
  out.append(rest);
  // Only a blank-ended last token of `rest` can leave blanks; the quote of border stops this.
  while (out.back() == ' ') out.pop_back();

  context.ImageBytes += context.Measure.PictureFileBytes(scratch.src);
}

bool RetagLineWith(std::string_view line, const RetagContext& context, std::string& rewritten,
                   Scratch& scratch) {
  // One pass over the line: untouched stretches are copied in bulk, each IMG tag text is
  // replaced by its new text, written straight into `rewritten`, and what was inserted is never
  // scanned again.
  const char* data = line.data();
  const size_t size = line.size();
  bool collecting = false;
  size_t start = 0;   // first character of the tag text being collected
  size_t copied = 0;  // characters of `line` already carried into `rewritten`
  bool changed = false;
  // Where the next '<' and '>' stand; each is searched for again only once passed, so the
  // line is scanned a bounded number of times however its signs are arranged.
  auto find = [&](char c, size_t from) {
    const void* hit = std::memchr(data + from, c, size - from);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - data) : size;
  };
  size_t nextLt = find('<', 0);
  size_t nextGt = find('>', 0);
  size_t position = 0;
  while (position < size) {
    if (nextLt < position) nextLt = find('<', position);
    if (nextGt < position) nextGt = find('>', position);
    if (nextLt == size && nextGt == size) break;
    size_t next;
    if (nextLt < nextGt) {
      next = nextLt;
      collecting = true;
      start = next + 1;
    } else {
      next = nextGt;
      std::string_view tagText = line.substr(start, next - start);
      if (collecting && HasImgName(tagText)) {
        if (!changed) {
          rewritten.clear();
          rewritten.reserve(size + size / 4 + 64);
          changed = true;
        }
        rewritten.append(line.substr(copied, start - copied));
        RewriteImgTagWith(tagText, context, rewritten, scratch);
        copied = next;
      }
      collecting = false;
    }
    position = next + 1;
  }
  if (changed) rewritten.append(line.substr(copied));
  return changed;
}

}  // namespace

Attribute SplitAttribute(std::string_view token) {
  Attribute attribute{token, {}};
  const size_t equals = token.find('=');
  if (equals != std::string_view::npos) {
    std::string_view value = token.substr(equals + 1);
    attribute.Name = token.substr(0, equals);
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    attribute.Value = value;
  }
  return attribute;
}

void RewriteImgTag(std::string_view tagText, const RetagContext& context, std::string& out) {
  Scratch scratch;
  RewriteImgTagWith(tagText, context, out, scratch);
}

bool RetagLine(std::string_view line, const RetagContext& context, std::string& rewritten) {
  Scratch scratch;
  return RetagLineWith(line, context, rewritten, scratch);
}

void RetagDocument(Document& document, const Options& options, PictureMeasure& measure) {
  const RetagContext context{options.RetagAll, options.AltFromName, measure, document.ImageBytes};
  std::string rewritten;
  Scratch scratch;
  for (std::string& line : document.Lines) {
    if (RetagLineWith(line, context, rewritten, scratch) && rewritten != line) {
      line.swap(rewritten);
      document.Changed = true;
    }
  }
}

}  // namespace ostrabel
