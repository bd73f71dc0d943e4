#include "document/retag.h"

#include "document/line_store.h"
#include "document/tokenizer.h"

namespace ostrabel {

namespace {

// Adds the edits of the page to the document.
class DocumentEdits final : public EditSink {
 public:
  explicit DocumentEdits(Document& document) : document_(document) {}
  void Edit(size_t start, size_t oldLength, std::string_view text) override {
    // A tag that is already as the rewrite writes it is no edit: a finished page is not written.
    if (text == std::string_view(document_.Bytes).substr(start, oldLength)) return;
    AddEdit(document_, start, oldLength, text);
  }

 private:
  Document& document_;
};

}  // namespace

ByteTotal RetagDocument(Document& document, const RetagContext& context) {
  const std::string_view text = TextOf(document);
  ImgTagRewriter rewriter(context, FirstBaseHref(text));
  DocumentEdits edits(document);
  ScanPage(text, rewriter, edits);
  return rewriter.PictureBytes();
}

void ForEachChange(const Document& document,
                   const std::function<void(std::string_view, std::string_view)>& visit) {
  EditLog::Reader reader(document.Edits);
  for (Edit edit; reader.Next(edit);) {
    visit(std::string_view(document.Bytes).substr(edit.Start, edit.OldLength), edit.Text);
  }
}

}  // namespace ostrabel
