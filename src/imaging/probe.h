// Measuring the picture an IMG tag names, with one console line per probe.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "common/file_system.h"
#include "common/output.h"
#include "common/picture_measure.h"
#include "imaging/picture_size.h"

namespace ostrabel {

// GIF: the logical screen's width and height, unsigned little-endian, at offsets 6 and 8.
inline constexpr size_t kGifHeaderBytes = 10;
PictureSize GifHeaderSize(const unsigned char (&header)[kGifHeaderBytes]);

// PNG: the width and height of the first chunk, big-endian, at offsets 16 and 20, taken as
// signed numbers.
inline constexpr size_t kPngHeaderBytes = 24;
PictureSize PngHeaderSize(const unsigned char (&header)[kPngHeaderBytes]);

// The measuring the document rewriting uses in a real run. Make one per document: what it learns
// of a picture is remembered for the rest of that document, so a picture that many tags name is
// measured and sized once, while every probe still prints its line. A failure is never
// remembered.
class ProbingMeasure final : public PictureMeasure {
 public:
  ProbingMeasure(FileSystem& files, Output& console, int32_t screenPixelsPerInch)
      : files_(files), console_(console), screenPixelsPerInch_(screenPixelsPerInch) {}
  // Prints the not-found, not-supported or measured line.
  void ProbeImageSize(const std::string& fileName, std::string& width,
                      std::string& height) override;
  int64_t PictureFileBytes(const std::string& fileName) override;

 private:
  struct Picture {
    bool probed = false;
    std::string line;  // the probe's console line, without its line end
    std::string width, height;
    bool sized = false;
    int64_t bytes = 0;
  };
  struct ProbeResult;
  ProbeResult Probe(const std::string& fileName);
  template <size_t N>
  bool ReadHeader(const std::string& fileName, unsigned char (&header)[N], int64_t& fileBytes);

  FileSystem& files_;
  Output& console_;
  int32_t screenPixelsPerInch_;
  std::unordered_map<std::string, Picture> pictures_;
};

}  // namespace ostrabel
