#include "document/line_store.h"

#include <cstring>

namespace ostrabel {

namespace {
constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr char kSUB = 26;
constexpr std::string_view kLineEnd = "\r\n";
}  // namespace

void SplitText(std::string bytes, Document& document) {
  document.Lines.clear();
  document.Changed = false;
  size_t end = bytes.find(kSUB);
  if (end == std::string::npos) end = bytes.size();
  document.TextTail.assign(bytes, end);

  const char* data = bytes.data();
  size_t position = 0;
  while (position < end) {
    const void* found = std::memchr(data + position, kCR, end - position);
    const size_t lineEnd =
        found ? static_cast<size_t>(static_cast<const char*>(found) - data) : end;
    size_t next = lineEnd;
    bool endsWithCrLf = false;
    if (next < end) {  // a CR, and the LF right after it
      ++next;
      if (next < end && data[next] == kLF) {
        ++next;
        endsWithCrLf = true;
      }
    }
    // Every line is written back with CR LF: a lone CR, or none at the end, changes the bytes.
    if (!endsWithCrLf) document.Changed = true;
    if (position == 0 && next == end) {
      // The only line: it keeps the buffer it was read into.
      bytes.resize(lineEnd);
      document.Lines.push_back(std::move(bytes));
      return;
    }
    document.Lines.emplace_back(data + position, lineEnd - position);
    position = next;
  }
}

std::string JoinText(const std::vector<std::string>& lines, std::string_view tail) {
  size_t total = tail.size();
  for (const auto& line : lines) total += line.size() + kLineEnd.size();
  std::string bytes;
  bytes.reserve(total);
  for (const auto& line : lines) {
    bytes.append(line);
    bytes.append(kLineEnd);
  }
  bytes.append(tail);
  return bytes;
}

void LoadDocument(DocumentFile& file, Document& document) {
  SplitText(file.TakeContent(), document);
}

void SaveDocument(DocumentFile& file, Document& document) {
  if (!document.Changed) {
    file.KeepUnchanged();
    return;
  }
  if (document.Lines.size() == 1) {
    // One line: its CR LF and the tail go on the end of it for the write, and come off again
    // afterwards, so a huge line is not copied once more.
    std::string& line = document.Lines.front();
    struct Restore {
      std::string& line;
      size_t length;
      ~Restore() { line.resize(length); }
    } restore{line, line.size()};
    line.append(kLineEnd).append(document.TextTail);
    file.Replace(line);
    return;
  }
  file.Replace(JoinText(document.Lines, document.TextTail));
}

}  // namespace ostrabel
