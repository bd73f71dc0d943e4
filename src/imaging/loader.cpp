#include "imaging/loader.h"

#include "common/errors.h"
#include "common/text.h"
#include "imaging/bmp_reader.h"
#include "imaging/jpeg_reader.h"
#include "imaging/metafile_reader.h"
#include "imaging/picture_kind.h"

namespace ostrabel {

PictureSize LoadPicture(FileSystem& files, const std::string& fileName,
                        int32_t screenPixelsPerInch) {
  const PictureKind kind = KindOfName(fileName);
  if (kind != PictureKind::kJpeg && kind != PictureKind::kBitmap &&
      kind != PictureKind::kMetafile) {
    std::string_view extension = FileExtension(fileName);
    if (!extension.empty()) extension.remove_prefix(1);
    throw EInvalidGraphic(EInvalidGraphic::UnknownExtension(extension), RaiseSite());
  }
  // The file closes when `file` goes, on success and failure alike.
  const std::unique_ptr<PictureFile> file = files.OpenPicture(fileName, PictureAccess::kForLoad);
  PictureSize size;
  if (kind == PictureKind::kJpeg) {
    size = ReadJpegSize(*file);
  } else if (kind == PictureKind::kBitmap) {
    size = ReadBitmapSize(*file);
  } else {
    size = ReadMetafileSize(*file, screenPixelsPerInch);
  }
  file->Close();
  return size;
}

}  // namespace ostrabel
