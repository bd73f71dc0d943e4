#include "document/size_decision.h"

#include <cstdint>
#include <optional>

#include "common/text.h"

namespace ostrabel {

namespace {

// A spacer picture keeps the sizes its tag gives even under /r.
constexpr std::string_view kSpacerFile = "SPACE.GIF";

bool ContainsSpacerFile(std::string_view src) {
  if (src.size() < kSpacerFile.size()) return false;
  for (size_t i = 0; i + kSpacerFile.size() <= src.size(); ++i) {
    size_t j = 0;
    while (j < kSpacerFile.size() && UpperChar(src[i + j]) == kSpacerFile[j]) ++j;
    if (j == kSpacerFile.size()) return true;
  }
  return false;
}

// A value of digits only, as a number; nothing for anything else (a percentage, a unit, a sign,
// blanks, or more than fits in 63 bits).
std::optional<int64_t> WholeNumber(std::string_view value) {
  if (value.empty()) return std::nullopt;
  int64_t number = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    if (number > (INT64_MAX - 9) / 10) return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

// given * other / base rounded half up; nothing when the proportion is not a positive one.
std::optional<int64_t> Proportional(int64_t given, int32_t other, int32_t base) {
  if (other <= 0 || base <= 0) return std::nullopt;
  const __int128 scaled = static_cast<__int128>(given) * other * 2 + base;
  const __int128 result = scaled / (static_cast<__int128>(base) * 2);
  if (result > INT64_MAX) return std::nullopt;
  return static_cast<int64_t>(result);
}

}  // namespace

void DecideSizes(std::string_view givenWidth, std::string_view givenHeight, bool retagAll,
                 std::string_view src, const PictureName* shown, PictureMeasure& measure,
                 std::string& width, std::string& height) {
  width.assign(givenWidth);
  height.assign(givenHeight);
  if (shown == nullptr) return;
  const bool measureAnew = retagAll && !ContainsSpacerFile(src);
  if (!measureAnew && !givenWidth.empty() && !givenHeight.empty()) return;

  const std::optional<PictureSize> measured = measure.ProbeImageSize(*shown);
  if (!measured) return;  // what the tag gave still holds
  if (!measureAnew && (!givenWidth.empty() || !givenHeight.empty())) {
    // One size given: the browser scales the picture to it, keeping its proportions.
    const bool widthGiven = !givenWidth.empty();
    const std::optional<int64_t> given = WholeNumber(widthGiven ? givenWidth : givenHeight);
    if (!given) return;
    const std::optional<int64_t> other =
        widthGiven ? Proportional(*given, measured->Height, measured->Width)
                   : Proportional(*given, measured->Width, measured->Height);
    if (!other) return;
    (widthGiven ? height : width) = DecimalText(*other);
    return;
  }
  width = DecimalText(measured->Width);
  height = DecimalText(measured->Height);
}

}  // namespace ostrabel
