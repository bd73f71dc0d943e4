// Which reader a picture goes to, by the extension of its name (any case).
#pragma once

#include <string_view>

namespace ostrabel {

enum class PictureKind {
  kGif,       // .gif: measured from its header here
  kPng,       // .png, .ping: measured from its header here
  kJpeg,      // .jpg, .jpeg: the picture loader
  kBitmap,    // .bmp: the picture loader
  kMetafile,  // .wmf: the picture loader
  kUnsupported,
};

PictureKind KindOfName(std::string_view fileName);

}  // namespace ostrabel
