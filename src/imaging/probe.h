// Measuring the picture an IMG tag names, with one console line per call.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "common/output.h"
#include "document/retag.h"

namespace ostrabel {

uint16_t SwapWord(uint16_t value);
uint32_t SwapLong(uint32_t value);

// Empties width and height, then sets both to decimal numbers when the picture can be measured.
// Prints the not-found, not-supported or measured line.
void ProbeImageSize(const std::string& fileName, std::string& width, std::string& height,
                    Output& console, int32_t screenPixelsPerInch);

// Size in bytes of a picture file that passes the existence test; 0 for any other name.
int64_t PictureFileBytes(const std::string& fileName);

// The measuring the document rewriting uses in a real run. Make one per document: what it learns
// of a picture is remembered for the rest of that document, so a picture that many tags name is
// measured and sized once, while every probe still prints its line.
class ProbingMeasure final : public PictureMeasure {
 public:
  ProbingMeasure(Output& console, int32_t screenPixelsPerInch)
      : console_(console), screenPixelsPerInch_(screenPixelsPerInch) {}
  void ProbeImageSize(const std::string& fileName, std::string& width,
                      std::string& height) override;
  int64_t PictureFileBytes(const std::string& fileName) override;

 private:
  struct Picture {
    bool probed = false;
    std::string line;  // the probe's console line, line end included
    std::string width, height;
    bool sized = false;
    int64_t bytes = 0;
  };
  Output& console_;
  int32_t screenPixelsPerInch_;
  std::unordered_map<std::string, Picture> pictures_;
};

}  // namespace ostrabel
