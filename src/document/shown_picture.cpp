/*
 * Decides, for one IMG, which picture a browser would show at density 1 and which file that
 * picture is, relative to the page's folder. ReadBase turns the first base href into a PictureBase
 * once per page. ChooseShownPicture then takes each tag's src and srcset and lets ParseSourceSet
 * pick the first density-1 candidate. It resolves the chosen name through PathOf, which puts the
 * base folder before a relative name, drops tabs and line ends, and folds "." and ".." segments by
 * text alone. The returned views point into the caller's strings, so those must outlive the
 * result.
 */
#include "document/shown_picture.h"

#include <charconv>
#include <optional>

#include "common/text.h"

namespace ostrabel {

namespace {

bool IsAsciiWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A URL with a scheme ("http:", "file:", "C:"), or one that starts at a root ('/', '\'): the
// page's folder and its base do not apply.
bool IsAbsolute(std::string_view url) {
  if (url.empty()) return false;
  if (url[0] == '/' || url[0] == '\\') return true;
  // A scheme starts with a letter and runs through letters, digits, '+', '-' or '.' up to its ':'.
  // So "C:\x" counts as absolute, while "a/b:c" does not, because '/' ends the scan first.
  const char lower = static_cast<char>(url[0] | 0x20);
  if (lower < 'a' || lower > 'z') return false;
  for (size_t i = 1; i < url.size(); ++i) {
    const char c = url[i];
    if (c == ':') return true;
    const char l = static_cast<char>(c | 0x20);
    if (!((l >= 'a' && l <= 'z') || IsDigit(c) || c == '+' || c == '-' || c == '.')) return false;
  }
  return false;
}

// "." and ".." segments of a relative path resolved as a URL resolves them, by the text alone
// (a ".." that would leave the page's folder stays); the part from '?' or '#' on is kept.
std::string WithoutDotSegments(std::string_view path) {
  // The query or fragment is set aside untouched, so a ".." after '?' is kept as written.
  const size_t end = FindAnyOf(path, "?#");
  const std::string_view rest =
      end == std::string_view::npos ? std::string_view() : path.substr(end);
  path = path.substr(0, end == std::string_view::npos ? path.size() : end);
  std::string out;
  out.reserve(path.size());
  // `kept` counts the segments in `out` that a later ".." may take away.
  size_t kept = 0;
  size_t at = 0;
  // Example: "a/./b/../c" appends "a/", skips ".", appends "b/", then ".." cuts back to "a/", and
  // "c" ends it as "a/c". In "../x" the ".." has nothing to take away, so the result stays "../x".
  for (;;) {
    const size_t slash = path.find('/', at);
    const bool last = slash == std::string_view::npos;
    const std::string_view segment = path.substr(at, last ? std::string_view::npos : slash - at);
    if (segment == ".") {
      // nothing: a "." at the end leaves the folder
    } else if (segment == "..") {
      if (kept > 0) {
        out.pop_back();  // its '/'
        // After dropping its own '/', the text is cut back to just after the previous '/', or to
        // nothing when the removed segment was the first.
        out.resize(out.rfind('/') == std::string::npos ? 0 : out.rfind('/') + 1);
        --kept;
      } else {
        // A ".." kept this way does not raise `kept`, so a later ".." cannot remove it either.
        out.append(last ? ".." : "../");
      }
    } else {
      out.append(segment);
      if (!last) {
        out.push_back('/');
        ++kept;
      }
    }
    if (last) break;
    at = slash + 1;
  }
  out.append(rest);
  return out;
}

// Whether a relative path holds a "." or ".." segment before its '?' or '#'. One pass: it runs
// for every picture name of every tag.
bool HasDotSegment(std::string_view path) {
  size_t start = 0;  // of the segment being read
  for (size_t i = 0;; ++i) {
    const bool end = i == path.size() || path[i] == '?' || path[i] == '#';
    if (end || path[i] == '/') {
      const size_t length = i - start;
      // A segment of length 1 or 2 that starts and ends with '.' is exactly "." or "..".
      if ((length == 1 || length == 2) && path[start] == '.' && path[i - 1] == '.') return true;
      if (end) return false;
      start = i + 1;
    }
  }
}

// Puts the file a picture name (decoded) stands for, relative to the page's folder, in `path`.
void PathOf(std::string_view decoded, const PictureBase& base, std::string& path) {
  path.clear();
  // Bytes at or below space are trimmed from both ends, as TrimUrl does, before anything is
  // joined.
  while (!decoded.empty() && static_cast<unsigned char>(decoded.front()) <= ' ') {
    decoded.remove_prefix(1);
  }
  while (!decoded.empty() && static_cast<unsigned char>(decoded.back()) <= ' ') {
    decoded.remove_suffix(1);
  }
  if (decoded.empty()) return;
  // Only a relative name under a Folder base gets the folder in front; under Page or Elsewhere the
  // name stays as written.
  const bool joined = !IsAbsolute(decoded) && base.Where == PictureBase::Kind::Folder;
  if (joined) path.append(base.Folder);
  path.append(decoded);
  if (FindAnyOf(decoded, "\t\n\r") != std::string_view::npos) {
    std::erase_if(path, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  }
  // The joined path is folded, so "pics/" and "../a.gif" give "a.gif". The check spares building a
  // second string for names without dot segments.
  if (!IsAbsolute(path) && HasDotSegment(path)) path = WithoutDotSegments(path);
}

// A valid floating-point number followed by nothing, as HTML defines it: an optional '-', digits
// and/or a '.' with digits, an optional exponent.
std::optional<double> ValidFloat(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  const size_t intStart = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  bool digits = i > intStart;
  if (i < text.size() && text[i] == '.') {
    const size_t fraction = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    // "1." has no digits after the point and is refused, while ".5" and "5" pass.
    if (i == fraction) return std::nullopt;
    digits = true;
  }
  if (!digits) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const size_t exponent = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == exponent) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // A number too large or too small for a double keeps only its sign. -1 fails the caller's
  // non-negative test and 2 is not 1, so such a candidate is never taken as density 1.
  if (error == std::errc::result_out_of_range) return text[0] == '-' ? -1.0 : 2.0;
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A valid non-negative integer other than 0.
bool ValidPositiveInteger(std::string_view text) {
  if (text.empty()) return false;
  bool nonZero = false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    // "0" and "000" are refused, while "007" passes.
    nonZero = nonZero || c != '0';
  }
  return nonZero;
}

// One candidate's descriptors, as the srcset parser judges them.
struct Descriptors {
  bool error = false;
  bool width = false;
  bool height = false;
  std::optional<double> density;

  // The last byte of a token is its kind. A repeated w, h or x, an x beside a w or h, or a w or h
  // after an x sets `error`. So "2x 400w", "400w 400w" and "100h 2x" all fail.
  void Add(std::string_view d) {
    if (d.empty()) return;
    const char kind = d.back();
    const std::string_view number = d.substr(0, d.size() - 1);
    if (kind == 'w' && ValidPositiveInteger(number) && !width && !density) {
      width = true;
    } else if (kind == 'x' && !width && !density && !height) {
      const std::optional<double> value = ValidFloat(number);
      if (value && *value >= 0) {
        density = value;
      } else {
        error = true;
      }
    } else if (kind == 'h' && ValidPositiveInteger(number) && !height && !density) {
      height = true;
    } else {
      error = true;
    }
  }
};

}  // namespace

PictureBase ReadBase(std::string_view href) {
  std::string scratch;
  // `scratch` holds the name when tabs or line ends had to be taken out of it, and must live as
  // long as `url` is read.
  std::string_view url = TrimUrl(href, scratch);
  PictureBase base;
  if (url.empty()) return base;
  if (IsAbsolute(url)) {
    base.Where = PictureBase::Kind::Elsewhere;
    return base;
  }
  // Only the part before '?' or '#' can name a folder.
  url = url.substr(0, FindAnyOf(url, "?#"));
  std::string folder(url);
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  const size_t slash = folder.rfind('/');
  // A base with no '/', such as "index.htm", names a file in the page's own folder, so Where stays
  // Page.
  if (slash == std::string::npos) return base;
  // Example: "img/../pics/base.htm" keeps "img/../pics/" and folds it to "pics/". "./x.htm" folds
  // to nothing and stays Page.
  folder = WithoutDotSegments(std::string_view(folder).substr(0, slash + 1));
  if (folder.empty()) return base;
  base.Where = PictureBase::Kind::Folder;
  base.Folder = std::move(folder);
  return base;
}

std::string_view TrimUrl(std::string_view decoded, std::string& scratch) {
  while (!decoded.empty() && static_cast<unsigned char>(decoded.front()) <= ' ') {
    decoded.remove_prefix(1);
  }
  while (!decoded.empty() && static_cast<unsigned char>(decoded.back()) <= ' ') {
    decoded.remove_suffix(1);
  }
  // With no tab or line end inside, the trimmed view of the input is returned and `scratch` is
  // left alone.
  if (FindAnyOf(decoded, "\t\n\r") == std::string_view::npos) return decoded;
  scratch.clear();
  for (char c : decoded) {
    if (c != '\t' && c != '\n' && c != '\r') scratch.push_back(c);
  }
  return scratch;
}

SourceSet ParseSourceSet(std::string_view srcset) {
  SourceSet set;
  size_t i = 0;
  const size_t n = srcset.size();
  for (;;) {
    while (i < n && (IsAsciiWhitespace(srcset[i]) || srcset[i] == ',')) ++i;
    if (i >= n) return set;
    const size_t urlStart = i;
    while (i < n && !IsAsciiWhitespace(srcset[i])) ++i;
    std::string_view url = srcset.substr(urlStart, i - urlStart);
    Descriptors descriptors;
    // A URL that ends in ',' closes its candidate at once: its commas are cut off and it has no
    // descriptors.
    if (url.back() == ',') {
      while (!url.empty() && url.back() == ',') url.remove_suffix(1);
    } else {
      // The descriptors up to a ',' outside parentheses, or the end.
      while (i < n && IsAsciiWhitespace(srcset[i])) ++i;
      size_t start = i;
      bool inParens = false;
      // Whitespace or ',' splits descriptors only outside parentheses, so "(a, b)" stays one
      // token. Add ignores the empty tokens that runs of blanks leave.
      for (; i < n; ++i) {
        const char c = srcset[i];
        if (inParens) {
          if (c == ')') inParens = false;
          continue;
        }
        if (c == '(') {
          inParens = true;
        } else if (c == ',' || IsAsciiWhitespace(c)) {
          descriptors.Add(srcset.substr(start, i - start));
          if (c == ',') {
            ++i;
            break;
          }
          start = i + 1;
        }
      }
      // A last descriptor running to the end of the text is added here.
      if (i >= n && start < n) descriptors.Add(srcset.substr(start));
    }
    // A height without a width beside it drops the candidate.
    if (descriptors.height && !descriptors.width) descriptors.error = true;
    if (descriptors.error || url.empty()) continue;
    set.HasCandidates = true;
    if (descriptors.width) {
      set.ByWidth = true;
    } else if (!set.HasDensity1 && (!descriptors.density || *descriptors.density == 1.0)) {
      set.HasDensity1 = true;
      set.Density1 = url;
    }
  }
}

void ChooseShownPicture(std::string_view srcWritten, std::string_view src, bool hasSrcset,
                        std::string_view srcset, bool inPictureWithSource, const PictureBase& base,
                        ShownPicture& shown) {
  shown.What = ShownPicture::Kind::Measured;
  shown.Written = srcWritten;
  // The src path is filled before any early return, so a Sized picture still has its file for the
  // tally.
  PathOf(src, base, shown.Path);
  if (inPictureWithSource) {
    shown.What = ShownPicture::Kind::Sized;
    return;
  }
  if (hasSrcset) {
    const SourceSet set = ParseSourceSet(srcset);
    if (set.ByWidth) {
      shown.What = ShownPicture::Kind::Sized;
      return;
    }
    // A density-1 candidate replaces src as the name measured. Without one, src is used if it
    // names anything; otherwise the browser sizes the picture.
    if (set.HasDensity1) {
      shown.Written = set.Density1;
      PathOf(set.Density1, base, shown.Path);
    } else if (shown.Path.empty()) {
      shown.What = ShownPicture::Kind::Sized;
      return;
    }
  }
  // Elsewhere can only replace Measured, because every Sized case has returned earlier.
  if (base.Where == PictureBase::Kind::Elsewhere) shown.What = ShownPicture::Kind::Elsewhere;
}

}  // namespace ostrabel
