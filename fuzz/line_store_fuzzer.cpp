// The line store on arbitrary bytes: with nothing edited every byte comes back as it was and the
// document is not written; with edits (some over line ends, some taking bytes out, some inserting)
// the save writes the read bytes with exactly those edits spliced in, the tail from the first SUB
// on untouched, in pieces of the announced size, also after starting over, from memory or from a
// spill file.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "document/line_store.h"
#include "support/document_text.h"

namespace {

class StringSpill final : public ostrabel::SpillFile {
 public:
  void Append(std::string_view bytes) override { bytes_.append(bytes); }
  void ReadAt(uint64_t offset, char* buffer, size_t n) override {
    if (offset + n > bytes_.size()) std::abort();
    bytes_.copy(buffer, n, offset);
  }

 private:
  std::string bytes_;
};

// A document whose content is the fuzzer's bytes and whose replacement is kept for the check.
class BytesDocument final : public ostrabel::DocumentFile {
 public:
  explicit BytesDocument(std::string_view bytes) : content_(bytes), original_(bytes) {}
  std::string TakeContent() override { return std::move(content_); }
  std::unique_ptr<ostrabel::SpillFile> OpenSpill() override {
    return std::make_unique<StringSpill>();
  }
  void Replace(std::string_view, ostrabel::ContentSource& content) override {
    replaced = true;
    for (int pass = 0; pass < 2; ++pass) {
      content.Rewind();
      written.clear();
      for (std::string_view piece = content.Next(); !piece.empty(); piece = content.Next()) {
        written.append(piece);
      }
    }
    if (written.size() != content.Size()) std::abort();
  }
  void KeepUnchanged() override { written.assign(original_); }
  std::string written;
  bool replaced = false;

 private:
  std::string content_;
  std::string original_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ostrabel::Document first;
  ostrabel::SplitText(std::string(bytes), first);
  if (first.Changed || first.SavedBytes != size) std::abort();
  if (ostrabel::test::SavedText(first) != bytes) std::abort();
  const size_t sub = bytes.find('\x1A');
  if (ostrabel::TextOf(first) != bytes.substr(0, sub)) std::abort();

  BytesDocument unchanged(bytes);
  ostrabel::Document loaded;
  ostrabel::SplitText("left over", loaded);
  ostrabel::LoadDocument(unchanged, loaded);
  ostrabel::SaveDocument(unchanged, loaded);
  if (unchanged.replaced || unchanged.written != bytes) std::abort();

  // Edits placed by the bytes themselves: at every '<' of the text up to the next '>' (line ends
  // inside or not), the tag is replaced by a text derived from it, longer, shorter or empty; at
  // every CR a text is inserted before it.
  BytesDocument file(bytes);
  ostrabel::Document edited;
  ostrabel::LoadDocument(file, edited);
  // A small bound, so edits go to the spill file and are read back through a small window.
  edited.Edits.Clear([&file] { return file.OpenSpill(); }, 256);
  const std::string_view text = ostrabel::TextOf(edited);
  std::string expected;
  size_t copied = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r') {
      const std::string inserted(at % 5, 'i');
      expected.append(text.substr(copied, at - copied)).append(inserted);
      copied = at;
      ostrabel::AddEdit(edited, at, 0, inserted);
    } else if (text[at] == '<') {
      const size_t close = text.find('>', at);
      if (close == std::string_view::npos) break;
      const std::string_view tag = text.substr(at, close + 1 - at);
      const std::string replacement = at % 3 == 0   ? std::string()
                                      : at % 3 == 1 ? "[" + std::string(tag) + "]"
                                                    : std::string(tag.substr(0, 1));
      expected.append(text.substr(copied, at - copied)).append(replacement);
      copied = close + 1;
      ostrabel::AddEdit(edited, at, tag.size(), replacement);
      at = close;
    }
  }
  expected.append(bytes.substr(copied));
  ostrabel::SaveDocument(file, edited);
  if (edited.Changed != !edited.Edits.Empty()) std::abort();
  if (file.written != (edited.Changed ? expected : std::string(bytes))) std::abort();
  if (edited.Changed && (!file.replaced || edited.SavedBytes != expected.size())) std::abort();
  // Saving leaves the document as it was.
  if (edited.Changed && ostrabel::test::SavedText(edited) != expected) std::abort();
  return 0;
}
