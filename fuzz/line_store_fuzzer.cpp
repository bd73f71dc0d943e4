// The line store on arbitrary bytes: splitting, joining and splitting again gives the same lines
// and the same tail, and joining is then stable. Loading the bytes from a document must give what
// splitting gives, and saving must write what joining gives, whatever shortcut either takes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "document/line_store.h"

namespace {

// A document whose content is the fuzzer's bytes and whose replacement is kept for the check.
class BytesDocument final : public ostrabel::DocumentFile {
 public:
  explicit BytesDocument(std::string_view bytes) : content_(bytes), original_(bytes) {}
  std::string TakeContent() override { return std::move(content_); }
  void Replace(std::string_view content) override { written.assign(content); }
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
  const std::string joined = ostrabel::JoinText(first.Lines, first.TextTail);
  ostrabel::SplitText(joined, second);
  if (second.Lines != first.Lines || second.TextTail != first.TextTail) std::abort();
  if (ostrabel::JoinText(second.Lines, second.TextTail) != joined) std::abort();

  BytesDocument file(bytes);
  ostrabel::Document loaded;
  loaded.Lines = {"left over"};
  ostrabel::LoadDocument(file, loaded);
  if (loaded.Lines != first.Lines || loaded.TextTail != first.TextTail) std::abort();
  ostrabel::SaveDocument(file, loaded);
  if (file.written != joined) std::abort();
  // Saving leaves the document as it was.
  if (loaded.Lines != first.Lines || loaded.TextTail != first.TextTail) std::abort();
  return 0;
}
