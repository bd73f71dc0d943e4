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
// that many tags or documents name is measured once, a picture that changes during the run (from
// the next folder visit on) or the same name in another folder is measured again, and every probe
// still reports its line. A failure is never remembered.
//
// A path that fails the existence test is tried once more as a URL (FilePathOfUrl); the lines
// always show the name as the tag writes it (PictureName::Written). A path costs one look at the
// file's identity (two for a name found only as a URL) per visit of a folder: every later tag of
// the folder's documents that names it, probe and tally alike, takes that look, so the documents
// of one folder see each of their pictures in one state. (Pages of a folder name the same
// pictures; a look per document cost as much system time as reading the pages.)
class ProbingMeasure final : public PictureMeasure {
 public:
  ProbingMeasure(FileSystem& files, Report& report, int32_t screenPixelsPerInch)
      : files_(files), report_(report), screenPixelsPerInch_(screenPixelsPerInch) {}
  // Reports the not-found, not-supported or measured line.
  std::optional<PictureSize> ProbeImageSize(const PictureName& picture) override;
  int64_t PictureFileBytes(const std::string& path) override;
  // The next tags belong to the documents of another folder, or of the same one visited again:
  // every name is looked at anew.
  void NewFolder() { ++folder_; }

 private:
  struct Found {
    std::string path;  // the path as given, or read as a URL
    FileIdentity identity;
  };
  struct Picture {
    Found found;
    std::optional<PictureSize> size;  // nothing: not supported
  };
  // What a name led to when a document of the folder visit in hand first named it.
  struct Look {
    uint64_t folder = 0;
    std::optional<Found> found;
  };
  // The picture's size, nothing where it is not supported; false where the name no longer led to
  // the file found when it was opened.
  bool Measure(const Found& found, std::optional<PictureSize>& size);
  // Where the picture is found and what file it is, as this folder visit first saw it; nothing when
  // neither the name nor its URL reading passes the existence test.
  const std::optional<Found>& Locate(const std::string& fileName);

  FileSystem& files_;
  Report& report_;
  int32_t screenPixelsPerInch_;
  std::unordered_map<std::string, Picture> pictures_;
  std::unordered_map<std::string, Look> looks_;
  uint64_t folder_ = 1;
};

}  // namespace ostrabel
