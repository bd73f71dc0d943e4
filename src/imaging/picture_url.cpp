/*
 * Reads a picture name as a relative URL and returns the file path it names, decoding %XX escapes
 * with HexValue in one forward pass.
 */
#include "imaging/picture_url.h"

namespace ostrabel {

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string FilePathOfUrl(std::string_view url) {
  // The fragment is cut first, so a '?' inside it does not cut the path.
  url = url.substr(0, url.find('#'));
  url = url.substr(0, url.find('?'));
  std::string path;
  path.reserve(url.size());
  for (size_t i = 0; i < url.size(); ++i) {
    const char c = url[i];
    if (c == '\\') {
      path.push_back('/');
    } else if (c == '%' && i + 2 < url.size() && HexValue(url[i + 1]) >= 0 &&
               HexValue(url[i + 2]) >= 0) {
      // For example, "%41" gives 4 * 16 + 1 = 65, which is 'A'.
      path.push_back(static_cast<char>(HexValue(url[i + 1]) * 16 + HexValue(url[i + 2])));
      i += 2;
    } else {
      path.push_back(c);
    }
  }
  return path;
}

}  // namespace ostrabel
