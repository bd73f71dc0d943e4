// The line store on arbitrary bytes: splitting, joining and splitting again gives the same lines
// and the same tail, and joining is then stable. Loading the bytes from a document must give what
// splitting gives, and saving must write what joining gives, in pieces of the announced size,
// also with lines replaced and after starting over.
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
  void Replace(ostrabel::ContentSource& content) override {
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

 private:
  std::string content_;
  std::string original_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ostrabel::Document first, second;
  ostrabel::SplitText(std::string(bytes), first);
  const std::vector<std::string> lines = ostrabel::test::LinesOf(first);
  const std::string joined = ostrabel::test::SavedText(first);
  if (joined != ostrabel::test::JoinLines(lines, ostrabel::TailOf(first))) std::abort();
  if (first.SavedBytes != joined.size() || first.Changed != (joined != bytes)) std::abort();
  ostrabel::SplitText(joined, second);
  if (ostrabel::test::LinesOf(second) != lines ||
      ostrabel::TailOf(second) != ostrabel::TailOf(first)) {
    std::abort();
  }
  if (ostrabel::test::SavedText(second) != joined) std::abort();

  BytesDocument file(bytes);
  ostrabel::Document loaded;
  ostrabel::SplitText("left over", loaded);
  ostrabel::LoadDocument(file, loaded);
  if (ostrabel::test::LinesOf(loaded) != lines) std::abort();
  // A small bound, so edits go to the spill file and are read back through a small window.
  loaded.Edits.Clear([&file] { return file.OpenSpill(); }, 256);
  // Every other line replaced by a text derived from it, of another length; some others edited
  // in two places, one edit taking bytes out.
  std::vector<std::string> expected = lines;
  ostrabel::LineWalk walk(ostrabel::TextOf(loaded));
  size_t start, index = 0;
  std::string_view line;
  while (walk.Next(start, line)) {
    if (index % 2 == 1) {
      std::string text = "<" + std::string(line) + std::string(index % 7, '=');
      expected[index] = text;
      ostrabel::AddEdit(loaded, start, line.size(), std::move(text));
    } else if (index % 4 == 2 && line.size() >= 4) {
      expected[index] = std::string(line.substr(0, 1)) + "ab" + std::string(line.substr(2, 1)) +
                        std::string(line.substr(4));
      ostrabel::AddEdit(loaded, start + 1, 1, "ab");
      ostrabel::AddEdit(loaded, start + 3, 1, "");
    }
    ++index;
  }
  ostrabel::SaveDocument(file, loaded);
  if (file.written != ostrabel::test::JoinLines(expected, ostrabel::TailOf(first))) std::abort();
  // Saving leaves the document as it was.
  if (ostrabel::test::LinesOf(loaded) != expected) std::abort();
  return 0;
}
