// Every line a run prints about its documents and their pictures, in the words and the form
// users and their scripts read. The run and the probe hand it facts; the banner, the help text
// and the failure report are the entry point's (app/help, app/failure_report).
#pragma once

#include <string>
#include <string_view>

#include "common/output.h"
#include "common/picture_measure.h"
#include "common/picture_size.h"

namespace ostrabel {

class Report {
 public:
  explicit Report(Output& console) : console_(console) {}

  // " name": the document about to be worked on, by its path from the starting folder.
  void DocumentName(std::string_view shownName);
  // One line per probe of a picture, its name as the tag wrote it.
  void PictureNotFound(std::string_view name);
  void PictureNotSupported(std::string_view name);
  void PictureMeasured(std::string_view name, PictureSize size);
  // A tag that would change (/n), before and after, each without its angle brackets.
  void TagChange(std::string_view before, std::string_view after);
  // The separator, the kB figure of the pictures the document names, and an empty line.
  void DocumentTotal(ByteTotal pictureBytes);

 private:
  Output& console_;
};

// Bytes as kilobytes with two decimals, the third decimal rounding half up (towards plus
// infinity): 128 gives "0.13", -1000 gives "-0.98". Exact for every value.
std::string KbFigure(ByteTotal bytes);

}  // namespace ostrabel
