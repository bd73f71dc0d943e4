// Rewriting the IMG tags of one arbitrary line, with a stand-in for measuring pictures.
// Beside crashes and sanitizer reports it checks what must hold for any line: an unchanged line
// leaves the output alone, no '<' or '>' is added or lost, and the rewritten line holds exactly
// as many IMG tags as the rewriting met.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "document/retag.h"

namespace {

// Measures every named picture from its name alone, so runs are repeatable; an empty name is
// "not found" and leaves the numbers empty.
class StandInMeasure final : public ostrabel::PictureMeasure {
 public:
  std::optional<ostrabel::MeasuredSize> ProbeImageSize(const std::string& fileName) override {
    if (fileName.empty()) return std::nullopt;
    return ostrabel::MeasuredSize{static_cast<int32_t>(fileName.size()),
                                  static_cast<unsigned char>(fileName.back())};
  }
  int64_t PictureFileBytes(const std::string& fileName) override {
    ++tags;
    return static_cast<int64_t>(fileName.size()) * 1021;
  }
  int tags = 0;
};

size_t Count(std::string_view text, char c) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the options, the rest is the line.
  const bool retagAll = data[0] & 1;
  const bool altFromName = data[0] & 2;
  const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);

  StandInMeasure measure;
  ostrabel::ByteTotal imageBytes = 0;
  ostrabel::RetagContext context{retagAll, altFromName, measure, imageBytes};
  std::string rewritten = "untouched";
  const bool changed = ostrabel::RetagLine(line, context, rewritten);
  if (!changed) {
    if (rewritten != "untouched" || imageBytes != 0 || measure.tags != 0) std::abort();
    return 0;
  }
  if (measure.tags == 0) std::abort();
  if (Count(rewritten, '<') != Count(line, '<') || Count(rewritten, '>') != Count(line, '>')) {
    std::abort();
  }
  // A rewritten tag is an IMG tag again, and no new one appears.
  StandInMeasure again;
  ostrabel::ByteTotal againBytes = 0;
  ostrabel::RetagContext againContext{retagAll, altFromName, again, againBytes};
  std::string twice;
  if (!ostrabel::RetagLine(rewritten, againContext, twice) || again.tags != measure.tags) {
    std::abort();
  }
  return 0;
}
