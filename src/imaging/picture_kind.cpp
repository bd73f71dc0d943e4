#include "imaging/picture_kind.h"

#include "common/text.h"

namespace ostrabel {

PictureKind KindOfName(std::string_view fileName) {
  struct Entry {
    std::string_view extension;  // upper case, dot included
    PictureKind kind;
  };
  static constexpr Entry kTable[] = {
      {".GIF", PictureKind::kGif},      {".PNG", PictureKind::kPng},
      {".PING", PictureKind::kPng},     {".JPG", PictureKind::kJpeg},
      {".JPEG", PictureKind::kJpeg},    {".BMP", PictureKind::kBitmap},
      {".WMF", PictureKind::kMetafile},
  };
  const std::string extension = UpperCase(FileExtension(fileName));
  for (const Entry& entry : kTable) {
    if (extension == entry.extension) return entry.kind;
  }
  return PictureKind::kUnsupported;
}

}  // namespace ostrabel
