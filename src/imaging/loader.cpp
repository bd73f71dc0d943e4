#include "imaging/loader.h"

#include "common/errors.h"
#include "common/text.h"
#include "imaging/bmp_reader.h"
#include "imaging/jpeg_reader.h"
#include "imaging/metafile_reader.h"
#include "platform/files.h"

namespace ostrabel {

namespace {

enum class Reader { kJpeg, kBitmap, kMetafile };

Reader ChooseReader(const std::string& fileName) {
  std::string_view extension = FileExtension(fileName);
  if (!extension.empty()) extension.remove_prefix(1);
  const std::string upper = UpperCase(extension);
  if (upper == "JPG" || upper == "JPEG") return Reader::kJpeg;
  if (upper == "BMP") return Reader::kBitmap;
  if (upper == "WMF") return Reader::kMetafile;
  throw EInvalidGraphic(EInvalidGraphic::UnknownExtension(std::string(extension)), RaiseSite());
}

}  // namespace

PictureSize LoadPicture(const std::string& fileName, int32_t screenPixelsPerInch) {
  const Reader reader = ChooseReader(fileName);
  // The file closes when `file` goes, on success and failure alike.
  PictureFile file = PictureFile::OpenForLoad(fileName);
  PictureSize size;
  switch (reader) {
    case Reader::kJpeg:
      size = ReadJpegSize(file);
      break;
    case Reader::kBitmap:
      size = ReadBitmapSize(file);
      break;
    case Reader::kMetafile:
      size = ReadMetafileSize(file, screenPixelsPerInch);
      break;
  }
  file.Close();
  return size;
}

}  // namespace ostrabel
