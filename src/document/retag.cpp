#include "document/retag.h"

#include <cstring>

#include "common/text.h"

namespace ostrabel {

namespace {

bool IsQuote(char c) { return c == '"' || c == '\''; }

bool HasImgName(std::string_view tagText) {
  return tagText.size() > 3 && UpperChar(tagText[0]) == 'I' && UpperChar(tagText[1]) == 'M' &&
         UpperChar(tagText[2]) == 'G';
}

void AppendQuoted(std::string& out, std::string_view name, std::string_view value) {
  out.append(name);
  out.append("=\"");
  out.append(value);
  out.push_back('"');
}

// The alt text made from a picture's name: no extension, no folders, SPACE gives nothing.
std::string AltFromPictureName(const std::string& src) {
  std::string_view alt = src;
  alt.remove_suffix(FileExtension(src).size());
  size_t slash = alt.rfind('/');
  if (slash != std::string_view::npos) alt.remove_prefix(slash + 1);
  if (UpperCase(alt) == "SPACE") return {};
  return std::string(alt);
}

}  // namespace

Attribute SplitAttribute(std::string_view token) {
  Attribute attribute;
  size_t equals = token.find('=');
  if (equals != std::string_view::npos) {
    std::string_view value = token.substr(equals + 1);
    token = token.substr(0, equals);
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    attribute.value.assign(value);
  }
  attribute.name = UpperCase(token);
  return attribute;
}

std::string RewriteImgTag(std::string_view tagText, const RetagContext& context) {
  std::string_view t = tagText.substr(tagText.size() < 3 ? tagText.size() : 3);
  std::string width, height, alt, src, rest, border;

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

    Attribute attribute = SplitAttribute(token);
    if (attribute.name == "WIDTH") {
      width = std::move(attribute.value);
    } else if (attribute.name == "HEIGHT") {
      height = std::move(attribute.value);
    } else if (attribute.name == "ALT") {
      alt = std::move(attribute.value);
    } else if (attribute.name == "BORDER") {
      border = std::move(attribute.value);
    } else if (attribute.name == "SRC") {
      src = std::move(attribute.value);
    } else {
      rest.push_back(' ');
      rest.append(token);
    }
  }

  if (context.retagAll && UpperCase(src).find("SPACE.GIF") == std::string::npos) width.clear();
  if (context.altFromName && alt.empty()) alt = AltFromPictureName(src);
  if (width.empty() || height.empty()) context.measure.ProbeImageSize(src, width, height);
  if (border.empty()) border.push_back('0');

  std::string out;
  out.reserve(4 + 48 + src.size() + width.size() + height.size() + alt.size() + border.size() +
              rest.size());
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
  while (out.back() == ' ') out.pop_back();

  context.imageBytes += context.measure.PictureFileBytes(src);
  return out;
}

bool RetagLine(std::string_view line, const RetagContext& context, std::string& rewritten) {
  // One pass over the line: untouched stretches are copied in bulk, each IMG tag text is
  // replaced by its new text, and what was inserted is never scanned again.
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
        rewritten.append(RewriteImgTag(tagText, context));
        copied = next;
      }
      collecting = false;
    }
    position = next + 1;
  }
  if (changed) rewritten.append(line.substr(copied));
  return changed;
}

void RetagDocument(RunState& state, PictureMeasure& measure) {
  RetagContext context{state.RetagAll, state.AltFromName, measure, state.ImageBytes};
  std::string rewritten;
  const size_t count = state.Lines.size();
  for (size_t i = 0; i < count; ++i) {
    if (RetagLine(state.Lines[i], context, rewritten)) state.Lines[i].swap(rewritten);
  }
}

}  // namespace ostrabel
