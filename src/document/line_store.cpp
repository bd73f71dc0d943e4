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
  DocumentText text = SplitText(ReadDocumentFile(fileName));
  state.Lines = std::move(text.lines);
  state.TextTail = std::move(text.tail);
}

void SaveDocument(const std::string& fileName, const RunState& state) {
  ReplaceDocumentFile(fileName, JoinText(state.Lines, state.TextTail));
}

}  // namespace ostrabel
