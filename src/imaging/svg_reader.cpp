// SVG: a small forward scanner over the prologue and the root element's start tag, then a look at
// the file's last bytes for the root's end tag. It is no XML parser: whatever it cannot be sure
// of makes the picture unmeasured, which leaves the tag as it was.
#include "imaging/svg_reader.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/forward_reader.h"

namespace ostrabel {
namespace {

constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
// Attribute names and kept values longer than this, or more attributes, leave the picture
// unmeasured; no real root comes near.
constexpr size_t kMaxName = 256;
constexpr size_t kMaxValue = 256;
constexpr size_t kMaxAttributes = 256;
constexpr size_t kTailBytes = 4096;
// The largest size Chromium lays out as it is written (its layout unit's range).
constexpr double kMaxSize = 33554432.0;
constexpr double kDefaultWidth = 300;
constexpr double kDefaultHeight = 150;

bool IsSpace(int c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameEnd(int c) {
  return IsSpace(c) || c == '=' || c == '/' || c == '>' || c == '<' || c == '"' || c == '\'';
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

class Scanner {
 public:
  explicit Scanner(ForwardReader& reader) : reader_(reader) {
    limit_ = reader.End() < kSvgScanBytes ? reader.End() : kSvgScanBytes;
  }
  int Next() { return reader_.Position() < limit_ ? reader_.Next() : -1; }
  int Peek() {
    const int64_t at = reader_.Position();
    const int c = Next();
    reader_.MoveTo(at);
    return c;
  }
  // Moves past `text` when it comes next.
  bool Take(std::string_view text) {
    const int64_t at = reader_.Position();
    for (char expected : text) {
      if (Next() != static_cast<unsigned char>(expected)) {
        reader_.MoveTo(at);
        return false;
      }
    }
    return true;
  }
  void SkipSpace() {
    while (IsSpace(Peek())) Next();
  }
  // Moves past the next `end`; false when the scan's bytes run out first.
  bool SkipPast(std::string_view end) {
    size_t matched = 0;
    for (int c; (c = Next()) >= 0;) {
      if (c == static_cast<unsigned char>(end[matched])) {
        if (++matched == end.size()) return true;
      } else {
        matched = c == static_cast<unsigned char>(end[0]) ? 1 : 0;
      }
    }
    return false;
  }

 private:
  ForwardReader& reader_;
  int64_t limit_;
};

// The doctype after "<!DOCTYPE": its external identifier and an internal subset, stepped over.
// An internal subset that declares entities is refused: its values could stand anywhere.
bool SkipDoctype(Scanner& in) {
  for (int c; (c = in.Next()) >= 0;) {
    if (c == '>') return true;
    if (c == '"' || c == '\'') {
      if (!in.SkipPast(std::string_view(c == '"' ? "\"" : "'"))) return false;
    } else if (c == '[') {
      for (int d; (d = in.Next()) != ']';) {
        if (d < 0) return false;
        if (d == '"' || d == '\'') {
          if (!in.SkipPast(std::string_view(d == '"' ? "\"" : "'"))) return false;
        } else if (d == '<') {
          if (in.Take("!--")) {
            if (!in.SkipPast("-->")) return false;
          } else if (in.Take("!ENTITY")) {
            return false;
          }
        }
      }
    }
  }
  return false;
}

// An attribute value with its character references and the five predefined entities replaced;
// false for any other entity, a '<', or the end of the bytes. Values longer than kMaxValue are
// read to their end but not kept (`kept` false).
bool ReadValue(Scanner& in, int quote, std::string& value, bool& kept) {
  kept = true;
  value.clear();
  auto add = [&](char c) {
    if (value.size() == kMaxValue) kept = false;
    if (kept) value.push_back(c);
  };
  for (int c; (c = in.Next()) != quote;) {
    if (c < 0 || c == '<') return false;
    if (c != '&') {
      add(IsSpace(c) ? ' ' : static_cast<char>(c));
      continue;
    }
    std::string reference;
    for (int d; (d = in.Next()) != ';';) {
      if (d < 0 || reference.size() > 10) return false;
      reference.push_back(static_cast<char>(d));
    }
    static constexpr std::pair<std::string_view, char> kPredefined[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    bool known = false;
    for (const auto& [name, character] : kPredefined) {
      if (reference == name) {
        add(character);
        known = true;
      }
    }
    if (known) continue;
    if (reference.size() < 2 || reference[0] != '#') return false;
    const bool hex = reference[1] == 'x';
    uint32_t code = 0;
    for (size_t i = hex ? 2 : 1; i < reference.size(); ++i) {
      const char d = Lower(reference[i]);
      int digit =
          d >= '0' && d <= '9' ? d - '0' : (hex && d >= 'a' && d <= 'f' ? d - 'a' + 10 : -1);
      if (digit < 0 || code > 0x10FFFF) return false;
      code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    }
    if (reference.size() == (hex ? 2u : 1u) || code == 0 || code > 0x10FFFF) return false;
    // Only ASCII matters to the fields read; anything else stands in as a byte no number has.
    add(code < 0x80 ? static_cast<char>(code) : '\x80');
  }
  return true;
}

// A number as CSS and SVG write it: sign, digits with an optional fraction (".5" too; not "5."),
// optional exponent. Moves `at` past it.
bool ReadNumber(std::string_view text, size_t& at, double& value) {
  const size_t start = at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const size_t digits = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  bool any = at > digits;
  if (at < text.size() && text[at] == '.') {
    const size_t fraction = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == fraction) return false;
    any = true;
  }
  if (!any) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    size_t exponent = at + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const size_t exponentDigits = exponent;
    while (exponent < text.size() && text[exponent] >= '0' && text[exponent] <= '9') ++exponent;
    if (exponent > exponentDigits) at = exponent;
  }
  const std::string number(text.substr(start, at - start));
  value = std::strtod(number.c_str(), nullptr);
  return std::isfinite(value);
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (IsSpace(text.front()) || text.front() == '\f')) text.remove_prefix(1);
  while (!text.empty() && (IsSpace(text.back()) || text.back() == '\f')) text.remove_suffix(1);
  return text;
}

enum class Length { kAbsent, kAbsolute, kUnknowable };

// A width or height attribute: an absolute length in px, or absent (missing, invalid or a
// percentage: Chromium then takes what the viewBox or its default gives), or unknowable here.
Length ReadLength(const std::string* attribute, double& pixels) {
  if (attribute == nullptr) return Length::kAbsent;
  const std::string_view text = Trim(*attribute);
  size_t at = 0;
  double number;
  if (!ReadNumber(text, at, number)) {
    // calc() and other functions give a size Chromium works out; not guessed at here.
    return text.find('(') != std::string_view::npos ? Length::kUnknowable : Length::kAbsent;
  }
  const std::string_view unit = text.substr(at);
  static constexpr std::pair<std::string_view, double> kUnits[] = {
      {"", 1},           {"px", 1},         {"in", 96}, {"cm", 96 / 2.54}, {"mm", 96 / 25.4},
      {"q", 96 / 101.6}, {"pt", 96.0 / 72}, {"pc", 16}, {"em", 16},        {"rem", 16}};
  for (const auto& [name, scale] : kUnits) {
    if (EqualsIgnoringCase(unit, name)) {
      pixels = number * scale;
      return Length::kAbsolute;
    }
  }
  if (unit == "%") return Length::kAbsent;
  // Lengths after the font's own measures or the viewport's.
  static constexpr std::string_view kRelative[] = {"ex",  "ch",  "ic",   "lh",   "rlh", "cap",
                                                   "rex", "rch", "ric",  "rcap", "vw",  "vh",
                                                   "vi",  "vb",  "vmin", "vmax"};
  for (std::string_view name : kRelative) {
    if (EqualsIgnoringCase(unit, name)) return Length::kUnknowable;
  }
  return Length::kAbsent;
}

// The viewBox's proportion, width over height; 0 when it has none (not four numbers, or a
// width or height that is not positive: Chromium then leaves it aside).
double ViewBoxRatio(const std::string* attribute) {
  if (attribute == nullptr) return 0;
  const std::string_view text = *attribute;
  double numbers[4];
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    while (at < text.size() && (IsSpace(text[at]) || (i > 0 && text[at] == ','))) {
      if (text[at] == ',') {
        ++at;
        while (at < text.size() && IsSpace(text[at])) ++at;
        break;
      }
      ++at;
    }
    if (!ReadNumber(text, at, numbers[i])) return 0;
  }
  while (at < text.size() && IsSpace(text[at])) ++at;
  if (at != text.size() || numbers[2] <= 0 || numbers[3] <= 0) return 0;
  return numbers[2] / numbers[3];
}

// Whether the file's last bytes close the root: its end tag, then nothing but white space,
// comments and processing instructions.
bool EndsWithEndTag(ForwardReader& reader, std::string_view rootName) {
  if (reader.Cut()) return false;
  const int64_t end = reader.End();
  const int64_t start = end > static_cast<int64_t>(kTailBytes) ? end - kTailBytes : 0;
  std::string tail(static_cast<size_t>(end - start), '\0');
  if (!reader.MoveTo(start) || !reader.Read(tail.data(), tail.size())) return false;
  std::string_view rest = tail;
  for (;;) {
    while (!rest.empty() && IsSpace(rest.back())) rest.remove_suffix(1);
    if (rest.size() >= 3 && rest.substr(rest.size() - 3) == "-->") {
      const size_t open = rest.rfind("<!--", rest.size() - 3);
      if (open == std::string_view::npos) return false;
      rest = rest.substr(0, open);
    } else if (rest.size() >= 2 && rest.substr(rest.size() - 2) == "?>") {
      const size_t open = rest.rfind("<?");
      if (open == std::string_view::npos) return false;
      rest = rest.substr(0, open);
    } else {
      break;
    }
  }
  if (rest.empty() || rest.back() != '>') return false;
  rest.remove_suffix(1);
  while (!rest.empty() && IsSpace(rest.back())) rest.remove_suffix(1);
  const std::string endTag = "</" + std::string(rootName);
  return rest.size() >= endTag.size() && rest.substr(rest.size() - endTag.size()) == endTag;
}

// The prologue up to the root's '<': a byte-order mark, declarations, processing instructions,
// comments, a doctype, white space. False where anything else stands or one of them is cut off.
bool SkipPrologue(Scanner& in) {
  in.Take("\xEF\xBB\xBF");
  for (;;) {
    in.SkipSpace();
    if (in.Take("<?")) {
      if (!in.SkipPast("?>")) return false;
    } else if (in.Take("<!--")) {
      if (!in.SkipPast("-->")) return false;
    } else if (in.Take("<!DOCTYPE")) {
      if (!SkipDoctype(in)) return false;
    } else {
      return in.Take("<");
    }
  }
}

struct Attribute {
  std::string name;
  std::string value;
  bool kept;
};

// The root element's start tag, after its '<'.
struct RootTag {
  std::string name;
  std::string prefix;  // of the name, before a colon
  std::vector<Attribute> attributes;
  bool selfClosed = false;

  const Attribute* Find(std::string_view attributeName) const {
    for (const Attribute& attribute : attributes) {
      if (attribute.name == attributeName) return &attribute;
    }
    return nullptr;
  }
  // The value of an attribute read whole; nothing where it is absent.
  const std::string* Value(std::string_view attributeName) const {
    const Attribute* attribute = Find(attributeName);
    return attribute == nullptr ? nullptr : &attribute->value;
  }
};

// Reads the root's name and attributes as well-formed XML has them; false for anything else or a
// root that is no svg element.
bool ReadRootTag(Scanner& in, RootTag& root) {
  while (!IsNameEnd(in.Peek()) && in.Peek() >= 0) {
    if (root.name.size() == kMaxName) return false;
    root.name.push_back(static_cast<char>(in.Next()));
  }
  const size_t colon = root.name.find(':');
  if (colon != std::string::npos) root.prefix = root.name.substr(0, colon);
  if (root.name.substr(colon == std::string::npos ? 0 : colon + 1) != "svg") return false;
  for (;;) {
    const bool spaced = IsSpace(in.Peek());
    in.SkipSpace();
    if (in.Take("/>")) {
      root.selfClosed = true;
      return true;
    }
    if (in.Take(">")) return true;
    // Attributes stand apart from the name and from each other.
    if (!spaced || IsNameEnd(in.Peek()) || root.attributes.size() == kMaxAttributes) return false;
    Attribute attribute;
    while (!IsNameEnd(in.Peek())) {
      if (in.Peek() < 0 || attribute.name.size() == kMaxName) return false;
      attribute.name.push_back(static_cast<char>(in.Next()));
    }
    in.SkipSpace();
    if (!in.Take("=")) return false;
    in.SkipSpace();
    const int quote = in.Next();
    if (quote != '"' && quote != '\'') return false;
    if (!ReadValue(in, quote, attribute.value, attribute.kept)) return false;
    if (root.Find(attribute.name) != nullptr) return false;  // not well-formed XML
    root.attributes.push_back(std::move(attribute));
  }
}

// The size the root's width, height and viewBox give, as Chromium lays the picture out.
std::optional<PictureSize> SizeOfRoot(const RootTag& root) {
  for (std::string_view name : {"width", "height", "viewBox", "preserveAspectRatio"}) {
    const Attribute* attribute = root.Find(name);
    if (attribute != nullptr && !attribute->kept) return std::nullopt;
  }
  double width = 0, height = 0;
  const Length widthGiven = ReadLength(root.Value("width"), width);
  const Length heightGiven = ReadLength(root.Value("height"), height);
  if (widthGiven == Length::kUnknowable || heightGiven == Length::kUnknowable) return std::nullopt;
  const double ratio = ViewBoxRatio(root.Value("viewBox"));
  if (ratio > 0) {
    // Without a proportion to keep, Chromium's sizes here follow rules not worked out for this
    // reader.
    const std::string* aspect = root.Value("preserveAspectRatio");
    if (aspect != nullptr && Trim(*aspect).substr(0, 4) == "none") return std::nullopt;
  }
  const bool haveWidth = widthGiven == Length::kAbsolute;
  const bool haveHeight = heightGiven == Length::kAbsolute;
  if (!haveWidth && !haveHeight) {
    // A viewBox alone: laid out at the width of the container, no size of its own.
    if (ratio > 0) return std::nullopt;
    width = kDefaultWidth;
    height = kDefaultHeight;
  } else if (!haveHeight) {
    height = ratio > 0 ? width / ratio : kDefaultHeight;
  } else if (!haveWidth) {
    width = ratio > 0 ? height * ratio : kDefaultWidth;
  }
  // Chromium rounds half up; a size that rounds to 0 shows no picture.
  const double roundedWidth = std::floor(width + 0.5);
  const double roundedHeight = std::floor(height + 0.5);
  if (!(roundedWidth >= 1 && roundedHeight >= 1 && roundedWidth < kMaxSize &&
        roundedHeight < kMaxSize)) {
    return std::nullopt;
  }
  return PictureSize{static_cast<int32_t>(roundedWidth), static_cast<int32_t>(roundedHeight)};
}

}  // namespace

std::optional<PictureSize> ReadSvgSize(ByteSource& source) {
  ForwardReader reader(source);
  Scanner in(reader);
  RootTag root;
  if (!SkipPrologue(in) || !ReadRootTag(in, root)) return std::nullopt;
  const Attribute* ns = root.Find(root.prefix.empty() ? "xmlns" : "xmlns:" + root.prefix);
  if (ns == nullptr || !ns->kept || ns->value != kSvgNamespace) return std::nullopt;
  if (!root.selfClosed && !EndsWithEndTag(reader, root.name)) return std::nullopt;
  return SizeOfRoot(root);
}

}  // namespace ostrabel
