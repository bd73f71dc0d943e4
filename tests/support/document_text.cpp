/*
 * Gathers a document's saved bytes by draining DocumentContent until it yields an empty piece, and
 * cuts or joins those bytes as CR LF lines around the tail.
 */
#include "support/document_text.h"

#include "document/line_store.h"

namespace ostrabel::test {

std::string SavedText(const Document& document) {
  DocumentContent content(document);
  std::string bytes;
  for (std::string_view piece = content.Next(); !piece.empty(); piece = content.Next()) {
    bytes.append(piece);
  }
  return bytes;
}

std::vector<std::string> LinesOf(const Document& document) {
  std::string text = SavedText(document);
  // The tail is cut off first so it never becomes a line.
  text.resize(text.size() - TailOf(document).size());
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    // Text after the last CR LF is a final line, while text ending in CR LF adds no empty one, so
    // "a\r\nb" and "a\r\nb\r\n" both give a and b.
    if (end == std::string::npos) {
      lines.emplace_back(text.substr(at));
      break;
    }
    lines.emplace_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines, std::string_view tail) {
  std::string bytes;
  for (const auto& line : lines) {
    bytes.append(line);
    bytes.append("\r\n");
  }
  bytes.append(tail);
  return bytes;
}

}  // namespace ostrabel::test
