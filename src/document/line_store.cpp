/*
 * Loads a file's bytes into a Document, records edits against them, and streams the edited bytes
 * back for saving. SplitText resets the edit log and marks where the text ends. AddEdit keeps
 * SavedBytes equal to the length a save writes. DocumentContent walks the read bytes and the edits
 * together: NextStretch alternates between untouched spans and edit texts, and Next gathers short
 * stretches into pieces.
 */
#include "document/line_store.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ostrabel {

namespace {
constexpr char kSUB = 26;
// Short stretches are gathered into pieces of this size, so writing costs few system calls.
constexpr size_t kPieceBytes = 64 << 10;
}  // namespace

void SplitText(std::string bytes, Document& document, EditLog::SpillOpener spill) {
  document.Bytes = std::move(bytes);
  document.Edits.Clear(std::move(spill));
  const size_t sub = document.Bytes.find(kSUB);
  // For example, five bytes with SUB third give TextEnd 2. With no SUB, the whole content is text.
  document.TextEnd = sub == std::string::npos ? document.Bytes.size() : sub;
  document.SavedBytes = document.Bytes.size();
  document.Changed = false;
}

void AddEdit(Document& document, uint64_t start, uint64_t oldLength, std::string_view text) {
  // For example, SavedBytes 100, with 5 bytes replaced by 8, becomes 103.
  document.SavedBytes = document.SavedBytes - oldLength + text.size();
  document.Edits.Add(start, oldLength, text);
  document.Changed = true;
}

const Edit* PendingEdits::Peek() {
  // A new edit is read only after the last one was used up, so repeated calls to Peek return the
  // same edit.
  if (usedUp_) {
    have_ = reader_.Next(edit_);
    usedUp_ = false;
  }
  return have_ ? &edit_ : nullptr;
}

void DocumentContent::Rewind() {
  // Restarts the edit reader from the log's beginning, so the content can be read again from its
  // first byte.
  edits_.emplace(document_.Edits);
  cursor_ = 0;
  held_ = {};
  piece_.clear();
}

std::string_view DocumentContent::NextStretch() {
  const std::string_view all = document_.Bytes;
  for (;;) {
    const Edit* edit = edits_->Peek();
    if (edit == nullptr) {
      const size_t from = std::exchange(cursor_, all.size());
      return all.substr(from);
    }
    if (cursor_ < edit->Start) {
      const size_t from = std::exchange(cursor_, edit->Start);
      return all.substr(from, cursor_ - from);
    }
    // Skips the replaced bytes. An edit with empty text gives nothing and the loop goes on, so a
    // stretch is never empty before the end.
    cursor_ = edit->Start + edit->OldLength;
    edits_->UseUp();
    if (!edit->Text.empty()) return edit->Text;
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
    // A stretch that would overflow the piece is held for the next call. For example, with 60 KiB
    // gathered and a 10 KiB stretch, the 60 KiB go out first.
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
  // An unchanged document is not rewritten.
  if (!document.Changed) {
    file.KeepUnchanged();
    return;
  }
  DocumentContent content(document);
  file.Replace(document.Bytes, content);
}

}  // namespace ostrabel
