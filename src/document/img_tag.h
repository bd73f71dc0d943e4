// The new text of one IMG tag: src, width, height, alt and border first, in that order, always
// quoted, followed by the tag's other attributes as they were.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/picture_measure.h"
#include "document/shown_picture.h"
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

// Rewrites the IMG tags of one document, measuring the pictures the browser shows where the sizes
// call for it, and adds up the sizes of the picture files they name.
class ImgTagRewriter final : public TagHandler {
 public:
  // `firstBaseHref` is the page's first <base href> as FirstBaseHref finds it: the tags before it
  // may be read against either folder, so their sizes are kept.
  ImgTagRewriter(const RetagContext& context, std::optional<std::string_view> firstBaseHref);
  // The attributes are cut as a browser cuts them; of each of the five names the first counts,
  // as there; a closing slash stays last. In a comment, a tag whose new text would end the
  // comment keeps its bytes, and is neither measured nor counted.
  std::string_view ImgTag(std::string_view tagText, const ImgTagPlace& place) override;
  // The names of the tags after it are taken from the base's folder.
  void BaseHref(std::string_view href) override;
  // The sizes of the picture files that the tags rewritten so far name, each tag counting its
  // picture once.
  ByteTotal PictureBytes() const { return pictureBytes_; }

 private:
  const RetagContext& context_;
  PictureBase base_;
  ByteTotal pictureBytes_ = 0;
  // Reused from tag to tag, so a page of many tags costs no allocation per tag once they grew.
  std::string written_;
  std::string rest_;
  std::string decodedSrc_;
  std::string decodedSrcset_;
  ShownPicture shown_;
  std::string width_;
  std::string height_;
};

}  // namespace ostrabel
