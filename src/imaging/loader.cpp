/*
 * Measures a picture by handing the source, wrapped once in a BoundedSource, to the size reader
 * that `kind` selects and returning that reader's result. Only the JPEG and bitmap readers receive
 * `refusals`, and only the metafile reader receives the screen's pixels per inch.
 */
#include "imaging/loader.h"

#include "imaging/avif_reader.h"
#include "imaging/bmp_reader.h"
#include "imaging/bounded_source.h"
#include "imaging/gif_reader.h"
#include "imaging/ico_reader.h"
#include "imaging/jpeg_reader.h"
#include "imaging/jxl_reader.h"
#include "imaging/metafile_reader.h"
#include "imaging/png_reader.h"
#include "imaging/svg_reader.h"
#include "imaging/webp_reader.h"

namespace ostrabel {

std::optional<PictureSize> MeasurePicture(ByteSource& source, PictureKind kind,
                                          int32_t screenPixelsPerInch, Refusals refusals) {
  BoundedSource bounded(source);
  switch (kind) {
    case PictureKind::kGif:
      return ReadGifSize(bounded);
    case PictureKind::kPng:
      return ReadPngSize(bounded);
    case PictureKind::kJpeg:
      return ReadJpegSize(bounded, refusals);
    case PictureKind::kBitmap:
      return ReadBitmapSize(bounded, refusals);
    case PictureKind::kMetafile:
      // The metafile reader returns a plain size and fails by throwing, so when it returns, the
      // optional here always holds a value.
      return ReadMetafileSize(bounded, screenPixelsPerInch);
    case PictureKind::kWebp:
      return ReadWebpSize(bounded);
    case PictureKind::kAvif:
      return ReadAvifSize(bounded);
    case PictureKind::kJxl:
      return ReadJxlSize(bounded);
    case PictureKind::kIcon:
      return ReadIcoSize(bounded);
    case PictureKind::kSvg:
      return ReadSvgSize(bounded);
    // kUnsupported, like any value the switch does not name, reaches the empty result below.
    case PictureKind::kUnsupported:
      break;
  }
  return std::nullopt;
}

}  // namespace ostrabel
