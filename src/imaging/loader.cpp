#include "imaging/loader.h"

#include "imaging/bmp_reader.h"
#include "imaging/bounded_source.h"
#include "imaging/gif_reader.h"
#include "imaging/jpeg_reader.h"
#include "imaging/metafile_reader.h"
#include "imaging/png_reader.h"

namespace ostrabel {

std::optional<PictureSize> MeasurePicture(ByteSource& source, PictureKind kind,
                                          int32_t screenPixelsPerInch) {
  BoundedSource bounded(source);
  switch (kind) {
    case PictureKind::kGif:
      return ReadGifSize(bounded);
    case PictureKind::kPng:
      return ReadPngSize(bounded);
    case PictureKind::kJpeg:
      return ReadJpegSize(bounded);
    case PictureKind::kBitmap:
      return ReadBitmapSize(bounded);
    case PictureKind::kMetafile:
      return ReadMetafileSize(bounded, screenPixelsPerInch);
    case PictureKind::kUnsupported:
      break;
  }
  return std::nullopt;
}

}  // namespace ostrabel
