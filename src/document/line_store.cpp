#include "document/line_store.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

const Edit* PendingEdits::Peek() {
  if (usedUp_) {
    have_ = reader_.Next(edit_);
    usedUp_ = false;
  }
  return have_ ? &edit_ : nullptr;
}

void DocumentContent::Rewind() {
  lines_ = LineWalk(TextOf(document_));
  edits_.emplace(document_.Edits);
  inLine_ = false;
  cursor_ = lineEnd_ = 0;
  lineEndDue_ = false;
  tailGiven_ = false;
  held_ = {};
  piece_.clear();
}

std::string_view DocumentContent::NextStretch() {
  const std::string_view text = TextOf(document_);
  for (;;) {
    if (lineEndDue_) {
      lineEndDue_ = false;
      return kLineEnd;
    }
    if (inLine_) {
      // An edit lies within its line; one that starts at the line's end inserts there.
      const Edit* edit = edits_->Peek();
      if (edit != nullptr && edit->Start <= lineEnd_) {
        if (cursor_ < edit->Start) {
          const size_t from = std::exchange(cursor_, edit->Start);
          return text.substr(from, cursor_ - from);
        }
        cursor_ = edit->Start + edit->OldLength;
        edits_->UseUp();
        if (!edit->Text.empty()) return edit->Text;
        continue;
      }
      inLine_ = false;
      lineEndDue_ = true;
      const size_t from = std::exchange(cursor_, lineEnd_);
      if (from < lineEnd_) return text.substr(from, lineEnd_ - from);
      continue;
    }
    std::string_view line;
    if (lines_.Next(cursor_, line)) {
      lineEnd_ = cursor_ + line.size();
      inLine_ = true;
      continue;
    }
    if (std::exchange(tailGiven_, true)) return {};
    return TailOf(document_);
  }
}

std::string_view DocumentContent::Next() {
  piece_.clear();
  for (;;) {
    if (held_.empty()) held_ = NextStretch();
    if (held_.empty()) return piece_;  // every byte given
    if (held_.size() >= kPieceBytes) {
      // A long stretch goes out whole, after what is gathered so far.
      if (!piece_.empty()) return piece_;
      return std::exchange(held_, {});
    }
    if (piece_.size() + held_.size() > kPieceBytes) return piece_;
    // No more room than the whole content needs: most documents are much smaller than a piece.
    if (piece_.capacity() < kPieceBytes) {
      piece_.reserve(static_cast<size_t>(std::min<uint64_t>(kPieceBytes, document_.SavedBytes)));
    }
    piece_.append(held_);
    held_ = {};
  }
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
