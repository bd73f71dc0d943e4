// Which reader a picture goes to: by the extension of its name (any case), and then by the first
// bytes of its content, which a browser goes by too.
#pragma once

#include <cstddef>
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

// How many first bytes of a file KindOfContent looks at (the enhanced metafile signature ends at
// offset 44).
inline constexpr size_t kContentHeadBytes = 44;

// The kind the first bytes of a file show (`head`, fewer than kContentHeadBytes when the file is
// shorter), kUnsupported when they show none: GIF87a/GIF89a, the PNG signature, FF D8 FF, "BM",
// the placeable metafile key, a standard metafile header or an enhanced metafile header.
PictureKind KindOfContent(std::string_view head);

// The reader for a file whose name has a supported extension: the content decides where it shows
// a kind; otherwise .jpg, .bmp and .wmf go to their own reader, which refuses what is no picture,
// and a .gif or .png is not measurable (kUnsupported). An unsupported name stays unsupported.
PictureKind ReaderFor(PictureKind byName, std::string_view head);

}  // namespace ostrabel
