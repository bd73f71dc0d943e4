#pragma once

#include <cstdint>

#include "common/byte_source.h"
#include "common/picture_size.h"
#include "common/pixels_per_inch.h"

namespace ostrabel {

// A device that metafile sizes are scaled to: its size in pixels and in millimetres.
struct ReferenceDevice {
  int32_t PixelsX;
  int32_t PixelsY;
  int32_t MillimetresX;
  int32_t MillimetresY;
};

// The reference device that a placeable metafile without units per inch is scaled to, on every
// platform (the Windows build asks the screen only for its pixels per inch): 1024 x 768 pixels over
// 271 x 203 whole millimetres, the default pixels per inch to the nearest millimetre.
inline constexpr int32_t kScreenPixelsX = 1024;
inline constexpr int32_t kScreenPixelsY = 768;
inline constexpr int32_t kScreenMillimetresX = 271;
inline constexpr int32_t kScreenMillimetresY = 203;
inline constexpr ReferenceDevice kScreenDevice{kScreenPixelsX, kScreenPixelsY, kScreenMillimetresX,
                                               kScreenMillimetresY};
// 25.4 mm to the inch: pixels * 254 / (pixels per inch * 10), rounded to whole millimetres.
static_assert((kScreenPixelsX * 254 + kDefaultPixelsPerInch * 5) / (kDefaultPixelsPerInch * 10) ==
              kScreenMillimetresX);
static_assert((kScreenPixelsY * 254 + kDefaultPixelsPerInch * 5) / (kDefaultPixelsPerInch * 10) ==
              kScreenMillimetresY);

// Width and height in pixels of a placeable Windows metafile or an enhanced metafile, told apart
// by content. Fails with EInvalidGraphic ("Metadatei ist ungültig") or EReadError.
PictureSize ReadMetafileSize(ByteSource& source, int32_t screenPixelsPerInch);

// The same, with the device that a placeable metafile without units per inch is scaled to given
// by the caller instead of kScreenDevice.
PictureSize ReadMetafileSize(ByteSource& source, int32_t screenPixelsPerInch,
                             const ReferenceDevice& screen);

}  // namespace ostrabel
