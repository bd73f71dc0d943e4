// Pictures measured from a table instead of files, for the tests of the tag rewriting.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/picture_measure.h"

namespace ostrabel::test {

class FakeMeasure final : public PictureMeasure {
 public:
  struct Picture {
    int32_t width;
    int32_t height;
    int64_t bytes;
  };
  // The pictures of the worked examples: a.gif 32 x 16 in 600 bytes, b.jpg 640 x 480 in 900
  // bytes, images/space.gif 1 x 1 in 43 bytes; nothing else exists.
  FakeMeasure();
  explicit FakeMeasure(std::map<std::string, Picture> pictures) : pictures(std::move(pictures)) {}

  // Looks the picture up by its path; notes the name as written.
  std::optional<PictureSize> ProbeImageSize(const PictureName& picture) override;
  int64_t PictureFileBytes(const std::string& path) override;

  std::map<std::string, Picture> pictures;  // by path
  // Every name probed, as written, in order, and the path each was looked up by.
  std::vector<std::string> probed;
  std::vector<std::string> probedPaths;
};

}  // namespace ostrabel::test
