// Rebuilding IMG tags: src, width, height, alt and border first, in that order, always quoted,
// followed by the tag's other attributes unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/run_state.h"

namespace ostrabel {

// What rewriting needs to know of pictures; the program measures real files, tests pass fakes.
class PictureMeasure {
 public:
  virtual ~PictureMeasure() = default;
  // Empties width and height, then fills both with decimal numbers if the picture can be
  // measured; reports the outcome on the console.
  virtual void ProbeImageSize(const std::string& fileName, std::string& width,
                              std::string& height) = 0;
  // The size in bytes of the picture file, or 0 when the name fails the existence test.
  virtual int64_t PictureFileBytes(const std::string& fileName) = 0;
};

struct RetagContext {
  bool retagAll = false;
  bool altFromName = false;
  PictureMeasure& measure;
  int64_t& imageBytes;
};

struct Attribute {
  std::string name;  // upper-cased
  std::string value;
};

// Name (upper-cased) and value (freed of one enclosing pair of like quotes) of one token.
Attribute SplitAttribute(std::string_view token);

// The new text of one IMG tag (the text between < and >, starting with the three letters).
std::string RewriteImgTag(std::string_view tagText, const RetagContext& context);

// The line with each IMG tag that lies within it rewritten. Returns false, leaving `rewritten`
// alone, when the line holds no IMG tag, so unchanged lines are never copied.
bool RetagLine(std::string_view line, const RetagContext& context, std::string& rewritten);

// Rewrites every line of state.Lines in place and adds the named pictures' sizes to
// state.ImageBytes.
void RetagDocument(RunState& state, PictureMeasure& measure);

}  // namespace ostrabel
