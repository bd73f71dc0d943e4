/*
 * Rewrites one text's IMG tags through the document tokenizer: RetagLine runs ScanPage with an
 * ImgTagRewriter, and LineBuilder splices the edits that reach it into a copy of the line.
 */
#include "support/retag_line.h"

#include "document/tokenizer.h"

namespace ostrabel::test {

namespace {

// Builds the rewritten line from the edits.
class LineBuilder final : public EditSink {
 public:
  LineBuilder(std::string_view line, std::string& rewritten) : line_(line), rewritten_(rewritten) {}
  // Edits must come in increasing, non-overlapping order, and `rewritten` is cleared only at the
  // first one. On "ab<x>cd", Edit(2, 3, "Y") gives "abY", and Finish then adds "cd".
  void Edit(size_t start, size_t oldLength, std::string_view text) override {
    if (!changed_) {
      rewritten_.clear();
      changed_ = true;
    }
    rewritten_.append(line_.substr(copied_, start - copied_));
    rewritten_.append(text);
    copied_ = start + oldLength;
  }
  bool Finish() {
    if (changed_) rewritten_.append(line_.substr(copied_));
    return changed_;
  }

 private:
  std::string_view line_;
  std::string& rewritten_;
  bool changed_ = false;
  size_t copied_ = 0;
};

}  // namespace

bool RetagLine(std::string_view line, const RetagContext& context, std::string& rewritten,
               ByteTotal& pictureBytes) {
  ImgTagRewriter rewriter(context, FirstBaseHref(line));
  LineBuilder builder(line, rewritten);
  ScanPage(line, rewriter, builder);
  pictureBytes += rewriter.PictureBytes();
  return builder.Finish();
}

}  // namespace ostrabel::test
