// Measuring the picture an IMG tag names, with one console line per probe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// The file a browser reads for a picture name taken as a relative URL: without its ?query and
// #fragment, backslashes read as slashes, %XX decoded (a % without two hex digits stays).
std::string FilePathOfUrl(std::string_view url);

// The measuring the document rewriting uses in a real run. Make one per document: what it learns
// of a picture is remembered for the rest of that document, so a picture that many tags name is
// measured and sized once, while every probe still prints its line. A failure is never
// remembered.
//
// A name that fails the existence test is tried once more as a URL (FilePathOfUrl); the lines
// always show the name as written. A picture is opened once per document at most: the tally takes
// its size from the probe's own opening, or from the file system's size of the name where
// nothing was measured.
class ProbingMeasure final : public PictureMeasure {
 public:
  ProbingMeasure(FileSystem& files, Output& console, int32_t screenPixelsPerInch)
      : files_(files), console_(console), screenPixelsPerInch_(screenPixelsPerInch) {}
  // Prints the not-found, not-supported or measured line.
  std::optional<MeasuredSize> ProbeImageSize(const std::string& fileName) override;
  int64_t PictureFileBytes(const std::string& fileName) override;

 private:
  struct Picture {
    bool probed = false;
    std::string line;  // the probe's console line, without its line end
    std::optional<MeasuredSize> size;
    bool sized = false;
    int64_t bytes = 0;
  };
  struct ProbeResult;
  ProbeResult Probe(const std::string& fileName);
  // The name under which the picture is found: as written, or else as a URL; nothing when
  // neither passes the existence test.
  std::optional<std::string> Locate(const std::string& fileName);

  FileSystem& files_;
  Output& console_;
  int32_t screenPixelsPerInch_;
  std::unordered_map<std::string, Picture> pictures_;
};

}  // namespace ostrabel
