#include "document/line_store.h"

#include <cstring>

#include "platform/files.h"

namespace ostrabel {

namespace {
constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr char kSUB = 26;
}  // namespace

DocumentText SplitText(std::string_view bytes) {
  DocumentText text;
  size_t end = bytes.find(kSUB);
  if (end == std::string_view::npos) end = bytes.size();
  text.tail.assign(bytes.substr(end));

  const char* data = bytes.data();
  size_t position = 0;
  while (position < end) {
    const void* found = std::memchr(data + position, kCR, end - position);
    size_t lineEnd = found ? static_cast<size_t>(static_cast<const char*>(found) - data) : end;
    text.lines.emplace_back(data + position, lineEnd - position);
    position = lineEnd;
    if (position < end) {  // a CR, and the LF right after it
      ++position;
      if (position < end && data[position] == kLF) ++position;
    }
  }
  return text;
}

std::string JoinText(const std::vector<std::string>& lines, std::string_view tail) {
  size_t total = tail.size();
  for (const auto& line : lines) total += line.size() + 2;
  std::string bytes;
  bytes.reserve(total);
  for (const auto& line : lines) {
    bytes.append(line);
    bytes.push_back(kCR);
    bytes.push_back(kLF);
  }
  bytes.append(tail);
  return bytes;
}

void LoadDocument(const std::string& fileName, RunState& state) {
  state.Lines.clear();
  state.TextTail.clear();
  std::string bytes = ReadDocumentFile(fileName);
  // A document of one line (a whole site on one line, or LF line ends) keeps the buffer it was
  // read into instead of being copied: the same lines as SplitText gives, one copy fewer.
  size_t end = bytes.find(kSUB);
  if (end == std::string::npos) end = bytes.size();
  const size_t lineEnd = bytes.find(kCR);
  const size_t afterLineEnd =
      lineEnd >= end ? end
                     : (lineEnd + 1 < end && bytes[lineEnd + 1] == kLF ? lineEnd + 2 : lineEnd + 1);
  if (end > 0 && afterLineEnd == end) {
    state.TextTail.assign(bytes, end);
    bytes.resize(lineEnd < end ? lineEnd : end);
    state.Lines.push_back(std::move(bytes));
    return;
  }
  DocumentText text = SplitText(bytes);
  state.Lines = std::move(text.lines);
  state.TextTail = std::move(text.tail);
}

void SaveDocument(const std::string& fileName, RunState& state) {
  if (state.Lines.size() == 1) {
    // One line: its CR LF and the tail go on the end of it for the write, and come off again
    // afterwards, so a huge line is not copied once more.
    std::string& line = state.Lines.front();
    struct Restore {
      std::string& line;
      size_t length;
      ~Restore() { line.resize(length); }
    } restore{line, line.size()};
    line.append("\r\n").append(state.TextTail);
    ReplaceDocumentFile(fileName, line);
    return;
  }
  ReplaceDocumentFile(fileName, JoinText(state.Lines, state.TextTail));
}

}  // namespace ostrabel
