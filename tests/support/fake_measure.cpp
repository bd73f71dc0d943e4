/*
 * Answers sizes and byte counts from the map of pictures, looked up by path; an unknown path gives
 * no size and zero bytes.
 */
#include "support/fake_measure.h"

namespace ostrabel::test {

FakeMeasure::FakeMeasure()
    : pictures{
          {"a.gif", {32, 16, 600}}, {"b.jpg", {640, 480, 900}}, {"images/space.gif", {1, 1, 43}}} {}

std::optional<PictureSize> FakeMeasure::ProbeImageSize(const PictureName& picture) {
  // Both names are noted before the lookup, so misses are recorded too.
  probed.emplace_back(picture.Written);
  probedPaths.emplace_back(picture.Path);
  const auto found = pictures.find(std::string(picture.Path));
  if (found == pictures.end()) return std::nullopt;
  return PictureSize{found->second.width, found->second.height};
}

int64_t FakeMeasure::PictureFileBytes(const std::string& path) {
  const auto found = pictures.find(path);
  return found == pictures.end() ? 0 : found->second.bytes;
}

}  // namespace ostrabel::test
