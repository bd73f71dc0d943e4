// The new text of one IMG tag: src, width, height, alt and border first, in that order, always
// quoted, followed by the tag's other attributes as they were.
#pragma once

#include <string>
#include <string_view>

#include "common/picture_measure.h"
#include "document/tokenizer.h"

namespace ostrabel {

// What rewriting a document's tags needs: the two rules the command line sets, and the
// measuring of pictures.
struct RetagContext {
  bool RetagAll = false;
  bool AltFromName = false;
  PictureMeasure& Measure;
};

// One attribute of a tag as a browser cuts it: its name as written and its value freed of the
// white space around the equals sign and of one enclosing pair of like quotes, both views into
// the token. A leading equals sign belongs to the name.
struct Attribute {
  std::string_view Name;
  std::string_view Value;
};
Attribute SplitAttribute(std::string_view token);

// Rewrites the IMG tags of one document, measuring their pictures where the sizes call for it,
// and adds up the sizes of the picture files they name.
class ImgTagRewriter final : public ImgTagHandler {
 public:
  explicit ImgTagRewriter(const RetagContext& context) : context_(context) {}
  // The attributes are cut as a browser cuts them; of each of the five names the first counts,
  // as there; a closing slash stays last.
  std::string_view Rewrite(std::string_view tagText) override;
  // The sizes of the picture files that the tags rewritten so far name, each tag counting its
  // picture once.
  ByteTotal PictureBytes() const { return pictureBytes_; }

 private:
  const RetagContext& context_;
  ByteTotal pictureBytes_ = 0;
  // Reused from tag to tag, so a page of many tags costs no allocation per tag once they grew.
  std::string written_;
  std::string rest_;
  std::string src_;
  std::string width_;
  std::string height_;
};

}  // namespace ostrabel
