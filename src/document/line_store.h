// A document's bytes, and back: every byte is written back as it was read but the tags a rewrite
// changed. Line ends (CR LF, a lone CR, LF) are kept as they stand, a last line keeps having no
// end, and the tail from the first SUB on stays as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/file_system.h"
#include "document/document.h"

namespace ostrabel {

// Makes `bytes` the document's content, unchanged: SUB ends the text (it and all after it become
// the tail), every other byte (CR, LF, NUL) is text. `spill` gives the file where edits go that
// memory does not hold.
void SplitText(std::string bytes, Document& document, EditLog::SpillOpener spill = nullptr);

// The text of a document (before its tail), which the tags are read from.
inline std::string_view TextOf(const Document& document) {
  return std::string_view(document.Bytes).substr(0, document.TextEnd);
}
inline std::string_view TailOf(const Document& document) {
  return std::string_view(document.Bytes).substr(document.TextEnd);
}

// Replaces the `oldLength` bytes of the text at `start` by `text`, line ends among them or not.
// Edits are added in the order of their starts and do not overlap.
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

// The bytes a save writes, in pieces of at most 64 KiB each, except that a stretch of read bytes
// longer than that comes as one piece straight from the document, uncopied. The document must
// outlive the source and stay unchanged while it is read.
class DocumentContent final : public ContentSource {
 public:
  explicit DocumentContent(const Document& document) : document_(document) { Rewind(); }
  uint64_t Size() const override { return document_.SavedBytes; }
  void Rewind() override;
  std::string_view Next() override;

 private:
  // The next stretch of the saved bytes, never empty but after the last: read bytes up to an
  // edit, an edit's text, the read bytes after the last edit (the tail with them).
  std::string_view NextStretch();

  const Document& document_;
  std::optional<PendingEdits> edits_;
  size_t cursor_ = 0;  // the first read byte not yet given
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
