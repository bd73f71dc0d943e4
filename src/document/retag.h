// Rebuilding IMG tags: src, width, height, alt and border first, in that order, always quoted,
// followed by the tag's other attributes unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/options.h"
#include "common/picture_measure.h"
#include "common/text.h"
#include "document/document.h"

namespace ostrabel {

struct RetagContext {
  bool RetagAll = false;
  bool AltFromName = false;
  PictureMeasure& Measure;
  ByteTotal& ImageBytes;
};

// One token of a tag: its name as written and its value freed of one enclosing pair of like
// quotes, both views into the token.
struct Attribute {
  std::string_view Name;
  std::string_view Value;
};
Attribute SplitAttribute(std::string_view token);

// Appends the new text of one IMG tag (the text between < and >, starting with the three
// letters) to `out`, measuring its picture where needed and adding the picture's size to
// context.ImageBytes.
void RewriteImgTag(std::string_view tagText, const RetagContext& context, std::string& out);

// The line with each IMG tag that lies within it rewritten. Returns false, leaving `rewritten`
// alone, when the line holds no IMG tag, so unchanged lines are never copied.
bool RetagLine(std::string_view line, const RetagContext& context, std::string& rewritten);

// Rewrites every line of the document in place and adds the named pictures' sizes to its
// ImageBytes.
void RetagDocument(Document& document, const Options& options, PictureMeasure& measure);

}  // namespace ostrabel
