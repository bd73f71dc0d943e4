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

// The measuring the document rewriting uses in a real run. Make one for the whole run: what it
// learns of a picture is remembered under the picture's name together with the file's identity,
// and used again only while the name still leads to a file of that identity. So a picture that
// many tags or documents name is measured once, a picture that changes during the run (or the
// same name in another folder) is measured again, and every probe still prints its line. A
// failure is never remembered.
//
// A name that fails the existence test is tried once more as a URL (FilePathOfUrl); the lines
// always show the name as written. A name costs one look at the file's identity (two for a name
// found only as a URL) per document: every later tag of the same document that names it, probe
// and tally alike, takes that look, so one document sees each of its pictures in one state.
class ProbingMeasure final : public PictureMeasure {
 public:
  ProbingMeasure(FileSystem& files, Output& console, int32_t screenPixelsPerInch)
      : files_(files), console_(console), screenPixelsPerInch_(screenPixelsPerInch) {}
  // Prints the not-found, not-supported or measured line.
  std::optional<MeasuredSize> ProbeImageSize(const std::string& fileName) override;
  int64_t PictureFileBytes(const std::string& fileName) override;
  // The next tags belong to another document: every name is looked at anew.
  void NewDocument() { ++document_; }

 private:
  struct Found {
    std::string path;  // the name as written, or as a URL
    FileIdentity identity;
  };
  struct Picture {
    Found found;
    std::string line;  // the probe's console line, without its line end
    std::optional<MeasuredSize> size;
  };
  // What a name led to when the document in hand first named it.
  struct Look {
    uint64_t document = 0;
    std::optional<Found> found;
  };
  Picture Measure(const std::string& fileName, const Found& found);
  // Where the picture is found and what file it is, as this document first saw it; nothing when
  // neither the name nor its URL reading passes the existence test.
  const std::optional<Found>& Locate(const std::string& fileName);

  FileSystem& files_;
  Output& console_;
  int32_t screenPixelsPerInch_;
  std::unordered_map<std::string, Picture> pictures_;
  std::unordered_map<std::string, Look> looks_;
  uint64_t document_ = 1;
};

}  // namespace ostrabel
