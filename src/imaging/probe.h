// Measuring the picture an IMG tag names, with one report line per probe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "common/file_system.h"
#include "common/picture_measure.h"
#include "common/report.h"

namespace ostrabel {

// The measuring the document rewriting uses in a real run. Make one for the whole run: what it
// learns of a picture is remembered under its path (PictureName::Path) together with the file's
// identity, and used again only while the path still leads to a file of that identity. So a picture
// that many tags or documents name is measured once, a picture that changes during the run (or the
// same name in another folder) is measured again, and every probe still reports its line. A
// failure is never remembered.
//
// A path that fails the existence test is tried once more as a URL (FilePathOfUrl); the lines
// always show the name as the tag writes it (PictureName::Written). A path costs one look at the
// file's identity (two for a name found only as a URL) per document: every later tag of the same
// document that names it, probe and tally alike, takes that look, so one document sees each of its
// pictures in one state.
class ProbingMeasure final : public PictureMeasure {
 public:
  ProbingMeasure(FileSystem& files, Report& report, int32_t screenPixelsPerInch)
      : files_(files), report_(report), screenPixelsPerInch_(screenPixelsPerInch) {}
  // Reports the not-found, not-supported or measured line.
  std::optional<PictureSize> ProbeImageSize(const PictureName& picture) override;
  int64_t PictureFileBytes(const std::string& path) override;
  // The next tags belong to another document: every name is looked at anew.
  void NewDocument() { ++document_; }

 private:
  struct Found {
    std::string path;  // the path as given, or read as a URL
    FileIdentity identity;
  };
  struct Picture {
    Found found;
    std::optional<PictureSize> size;  // nothing: not supported
  };
  // What a name led to when the document in hand first named it.
  struct Look {
    uint64_t document = 0;
    std::optional<Found> found;
  };
  // The picture's size, nothing where it is not supported; false where the name no longer led to
  // the file found when it was opened.
  bool Measure(const Found& found, std::optional<PictureSize>& size);
  // Where the picture is found and what file it is, as this document first saw it; nothing when
  // neither the name nor its URL reading passes the existence test.
  const std::optional<Found>& Locate(const std::string& fileName);

  FileSystem& files_;
  Report& report_;
  int32_t screenPixelsPerInch_;
  std::unordered_map<std::string, Picture> pictures_;
  std::unordered_map<std::string, Look> looks_;
  uint64_t document_ = 1;
};

}  // namespace ostrabel
