#include "document/line_store.h"

#include <cstring>

namespace ostrabel {

namespace {
constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr char kSUB = 26;
constexpr std::string_view kLineEnd = "\r\n";
// Short lines are gathered into pieces of this size, so writing costs few system calls.
constexpr size_t kPieceBytes = 64 << 10;
}  // namespace

bool LineWalk::Next(size_t& start, std::string_view& line) {
  const size_t end = text_.size();
  if (position_ >= end) return false;
  const char* data = text_.data();
  const void* found = std::memchr(data + position_, kCR, end - position_);
  const size_t lineEnd = found ? static_cast<size_t>(static_cast<const char*>(found) - data) : end;
  start = position_;
  line = text_.substr(position_, lineEnd - position_);
  position_ = lineEnd;
  if (position_ < end) {  // a CR, and the LF right after it
    ++position_;
    if (position_ < end && data[position_] == kLF) ++position_;
  }
  return true;
}

void SplitText(std::string bytes, Document& document) {
  document.Bytes = std::move(bytes);
  // The room of a document that changed on many lines is given back, not kept for the run.
  if (document.Replacements.capacity() > 4096) {
    std::vector<LineReplacement>().swap(document.Replacements);
  }
  document.Replacements.clear();
  const std::string_view all = document.Bytes;
  const size_t sub = all.find(kSUB);
  document.TextEnd = sub == std::string_view::npos ? all.size() : sub;
  const std::string_view text = TextOf(document);

  // Every line is written back with CR LF: a lone CR, or none at the end, changes the bytes.
  // Counting the CRs alone gives the saved size: each CR that has no LF after it gains one, and
  // a last line without a line end gains two.
  uint64_t saved = all.size();
  bool changed = false;
  const char* data = text.data();
  const size_t end = text.size();
  for (size_t at = 0; at < end;) {
    const void* found = std::memchr(data + at, kCR, end - at);
    if (found == nullptr) {
      saved += kLineEnd.size();
      changed = true;
      break;
    }
    at = static_cast<size_t>(static_cast<const char*>(found) - data) + 1;
    if (at < end && data[at] == kLF) {
      ++at;
    } else {
      ++saved;
      changed = true;
    }
  }
  document.SavedBytes = saved;
  document.Changed = changed;
}

void ReplaceLine(Document& document, size_t start, size_t oldLength, std::string text) {
  document.SavedBytes = document.SavedBytes - oldLength + text.size();
  document.Replacements.push_back(LineReplacement{start, oldLength, std::move(text)});
  document.Changed = true;
}

void DocumentContent::Rewind() {
  walk_ = LineWalk(TextOf(document_));
  replacement_ = 0;
  stage_ = Stage::Lines;
  pending_ = {};
  lineEndDue_ = false;
  piece_.clear();
}

std::string_view DocumentContent::Next() {
  piece_.clear();
  for (;;) {
    if (!pending_.empty()) {
      if (pending_.size() >= kPieceBytes) {
        // A long stretch goes out whole, after what is gathered so far.
        if (!piece_.empty()) return piece_;
        const std::string_view whole = pending_;
        pending_ = {};
        return whole;
      }
      if (piece_.size() + pending_.size() > kPieceBytes) return piece_;
      if (piece_.capacity() < kPieceBytes) piece_.reserve(kPieceBytes);
      piece_.append(pending_);
      pending_ = {};
    }
    if (lineEndDue_) {
      pending_ = kLineEnd;
      lineEndDue_ = false;
      continue;
    }
    if (stage_ == Stage::Lines) {
      size_t start;
      std::string_view line;
      if (walk_.Next(start, line)) {
        const auto& replacements = document_.Replacements;
        if (replacement_ < replacements.size() && replacements[replacement_].Start == start) {
          line = replacements[replacement_++].Text;
        }
        pending_ = line;
        lineEndDue_ = true;
      } else {
        pending_ = TailOf(document_);
        stage_ = Stage::Tail;
      }
      continue;
    }
    stage_ = Stage::Done;
    return piece_;
  }
}

std::vector<std::string> LinesOf(const Document& document) {
  std::vector<std::string> lines;
  LineWalk walk(TextOf(document));
  size_t start, replacement = 0;
  std::string_view line;
  while (walk.Next(start, line)) {
    if (replacement < document.Replacements.size() &&
        document.Replacements[replacement].Start == start) {
      line = document.Replacements[replacement++].Text;
    }
    lines.emplace_back(line);
  }
  return lines;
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

std::string JoinText(const Document& document) {
  DocumentContent content(document);
  std::string bytes;
  for (std::string_view piece = content.Next(); !piece.empty(); piece = content.Next()) {
    bytes.append(piece);
  }
  return bytes;
}

void LoadDocument(DocumentFile& file, Document& document) {
  SplitText(file.TakeContent(), document);
}

void SaveDocument(DocumentFile& file, const Document& document) {
  if (!document.Changed) {
    file.KeepUnchanged();
    return;
  }
  DocumentContent content(document);
  file.Replace(content);
}

}  // namespace ostrabel
