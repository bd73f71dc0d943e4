#include "document/line_store.h"

#include <algorithm>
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

void SplitText(std::string bytes, Document& document, EditLog::SpillOpener spill) {
  document.Bytes = std::move(bytes);
  document.Edits.Clear(std::move(spill));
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

void AddEdit(Document& document, uint64_t start, uint64_t oldLength, std::string_view text) {
  document.SavedBytes = document.SavedBytes - oldLength + text.size();
  document.Edits.Add(start, oldLength, text);
  document.Changed = true;
}

void DocumentContent::Rewind() {
  walk_ = LineWalk(TextOf(document_));
  edits_.emplace(document_.Edits);
  haveEdit_ = false;
  editSpent_ = true;
  inLine_ = false;
  cursor_ = lineEnd_ = 0;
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
      // No more room than the whole content needs: most documents are much smaller than a piece.
      if (piece_.capacity() < kPieceBytes) {
        piece_.reserve(static_cast<size_t>(std::min<uint64_t>(kPieceBytes, document_.SavedBytes)));
      }
      piece_.append(pending_);
      pending_ = {};
    }
    if (lineEndDue_) {
      pending_ = kLineEnd;
      lineEndDue_ = false;
      continue;
    }
    if (stage_ == Stage::Lines) {
      const std::string_view text = TextOf(document_);
      if (inLine_) {
        // The text of the edit given last has been taken (copied, or handed out by the call
        // before), so the next one may be read over it.
        if (editSpent_) {
          haveEdit_ = edits_->Next(edit_);
          editSpent_ = false;
        }
        // An edit lies within its line; one that starts at the line's end inserts there.
        if (haveEdit_ && edit_.Start <= lineEnd_) {
          if (cursor_ < edit_.Start) {
            pending_ = text.substr(cursor_, edit_.Start - cursor_);
            cursor_ = edit_.Start;
          } else {
            pending_ = edit_.Text;
            cursor_ = edit_.Start + edit_.OldLength;
            editSpent_ = true;
          }
          continue;
        }
        pending_ = text.substr(cursor_, lineEnd_ - cursor_);
        lineEndDue_ = true;
        inLine_ = false;
        continue;
      }
      size_t start;
      std::string_view line;
      if (walk_.Next(start, line)) {
        cursor_ = start;
        lineEnd_ = start + line.size();
        inLine_ = true;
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
  // Every line is saved with CR LF after it, and no line holds a CR of its own.
  std::string text = JoinText(document);
  text.resize(text.size() - TailOf(document).size());
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find(kLineEnd, at);
    lines.emplace_back(text.substr(at, end - at));
    at = end + kLineEnd.size();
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
  SplitText(file.TakeContent(), document, [&file] { return file.OpenSpill(); });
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
