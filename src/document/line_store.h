// A document as lines of bytes, and back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "document/document.h"

namespace ostrabel {

// Makes `bytes` the document's content, with no line changed: CR LF and a lone CR end a line, LF
// is line content, SUB ends the text (it and all after it become the tail), NUL is content.
// `spill` gives the file where edits go that memory does not hold.
void SplitText(std::string bytes, Document& document, EditLog::SpillOpener spill = nullptr);

// The lines of a text in order, each as its start offset and its bytes without the line end;
// nothing is stored per line.
class LineWalk {
 public:
  explicit LineWalk(std::string_view text) : text_(text) {}
  // The next line; false after the last.
  bool Next(size_t& start, std::string_view& line);

 private:
  std::string_view text_;
  size_t position_ = 0;
};

// The text of a document (before its tail), to walk.
inline std::string_view TextOf(const Document& document) {
  return std::string_view(document.Bytes).substr(0, document.TextEnd);
}
inline std::string_view TailOf(const Document& document) {
  return std::string_view(document.Bytes).substr(document.TextEnd);
}

// Replaces the `oldLength` bytes at `start`, which lie within one line, by `text`. Edits are added
// in the order of their starts and do not overlap.
void AddEdit(Document& document, uint64_t start, uint64_t oldLength, std::string_view text);

// The edits of a document in order, each read only once the one before has been used up, since
// reading the next may reuse the room of the last one's text.
class PendingEdits {
 public:
  explicit PendingEdits(const EditLog& log) : reader_(log) {}
  // The next edit not yet used up; nothing after the last.
  const Edit* Peek();
  // The edit Peek gave is used up once its text has been taken.
  void UseUp() { usedUp_ = true; }

 private:
  EditLog::Reader reader_;
  Edit edit_;
  bool have_ = false;
  bool usedUp_ = true;
};

// The bytes a save writes, in pieces of at most 64 KiB each, except that a line or tail longer
// than that comes as one piece straight from the document, uncopied. The document must outlive
// the source and stay unchanged while it is read.
class DocumentContent final : public ContentSource {
 public:
  explicit DocumentContent(const Document& document) : document_(document), lines_({}) { Rewind(); }
  uint64_t Size() const override { return document_.SavedBytes; }
  void Rewind() override;
  std::string_view Next() override;

 private:
  // The next stretch of the saved bytes, never empty but after the last: read bytes up to an
  // edit or a line's end, an edit's text, a line end, the tail.
  std::string_view NextStretch();

  const Document& document_;
  LineWalk lines_;
  std::optional<PendingEdits> edits_;
  // The line being given: its first byte not yet given, and where its bytes end.
  bool inLine_ = false;
  size_t cursor_ = 0;
  size_t lineEnd_ = 0;
  bool lineEndDue_ = false;
  bool tailGiven_ = false;
  // A stretch taken but not yet given, since it did not fit into the piece before.
  std::string_view held_;
  std::string piece_;
};

// Fills the document from the opened file's content.
void LoadDocument(DocumentFile& file, Document& document);

// Writes the document back over the file, in pieces, safely (the old content survives any
// failure). A document whose bytes would not change is not written, only checked as a write
// would check it. The document is left as it was.
void SaveDocument(DocumentFile& file, const Document& document);

}  // namespace ostrabel
