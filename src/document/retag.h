// Rebuilding IMG tags: src, width, height, alt and border first, in that order, always quoted,
// followed by the tag's other attributes unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// One attribute of a tag as a browser cuts it: its name as written and its value freed of the
// white space around the equals sign and of one enclosing pair of like quotes, both views into
// the token. A leading equals sign belongs to the name.
struct Attribute {
  std::string_view Name;
  std::string_view Value;
};
Attribute SplitAttribute(std::string_view token);

// Appends the new text of one IMG tag (the text between < and >, starting with the three
// letters) to `out`, measuring its picture where needed and adding the picture's size to
// context.ImageBytes. Of each of the five names the first counts; a closing slash stays last.
void RewriteImgTag(std::string_view tagText, const RetagContext& context, std::string& out);

// The line with each IMG tag that lies within it rewritten, read as the start of a document:
// tags, quotes, comments and raw-text elements as a browser reads them, cut-off tags left alone.
// Returns false, leaving `rewritten` alone, when the line holds no IMG tag to rewrite, so
// unchanged lines are never copied.
bool RetagLine(std::string_view line, const RetagContext& context, std::string& rewritten);

// Rewrites every IMG tag of the document, keeping each changed one as an edit of its bytes, and
// adds the named pictures' sizes to its ImageBytes. A tag, comment or raw-text element open at a
// line's end goes on in the next line.
void RetagDocument(Document& document, const Options& options, PictureMeasure& measure);

// Each tag the rewrite changed, in order: its text before and after, both without their angle
// brackets.
void ForEachChange(const Document& document,
                   const std::function<void(std::string_view, std::string_view)>& visit);

}  // namespace ostrabel
