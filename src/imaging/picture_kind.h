// Which reader a picture goes to, in one place: by its first bytes, as a browser takes a picture
// whatever its name; by its name where the bytes show no kind, and for SVG, which a browser
// knows by its type (the .svg name) alone.
#pragma once

#include <cstddef>
#include <string_view>

namespace ostrabel {

enum class PictureKind {
  kGif,       // .gif
  kPng,       // .png, .ping
  kJpeg,      // .jpg, .jpeg: raises its failures
  kBitmap,    // .bmp: raises its failures
  kMetafile,  // .wmf: raises its failures
  kWebp,      // "RIFF" size "WEBP"
  kAvif,      // ISO BMFF ("ftyp" at offset 4); the reader refuses brands that are not AVIF
  kJxl,       // FF 0A, or the JPEG XL container
  kIcon,      // ICO and CUR: 00 00 01 00 or 00 00 02 00
  kSvg,       // .svg
  kUnsupported,
};

// The kind a name's extension (any case) gives: the seven extensions measured from the start,
// and .svg.
PictureKind KindOfName(std::string_view fileName);

// How many first bytes of a file KindOfContent looks at (the enhanced metafile signature ends at
// offset 44).
inline constexpr size_t kContentHeadBytes = 44;

// The kind the first bytes of a file show (`head`, fewer than kContentHeadBytes when the file is
// shorter), kUnsupported when they show none.
PictureKind KindOfContent(std::string_view head);

// The reader for a picture of this name and these first bytes:
// - a .svg name goes to the SVG reader whatever it holds, and no other name does;
// - otherwise the content decides where it shows a kind, except that a metafile, which no
//   browser shows, is read only under the seven extensions measured from the start;
// - where it shows none, .jpg, .jpeg, .bmp and .wmf go to their own reader, which refuses what
//   is no picture with its failure, and every other name is not supported. (The probe also
//   hands them to their own reader when a newer kind's reader finds no picture in them.)
PictureKind ReaderFor(std::string_view fileName, std::string_view head);

// Whether a name is one of the seven the tool has always measured (.gif, .png, .ping, .jpg, .jpeg,
// .bmp, .wmf): under them a picture the JPEG or bitmap reader refuses raises its failure.
bool AlwaysMeasuredName(std::string_view fileName);

// Whether a kind is one the tool has always read (GIF, PNG, JPEG, bitmap, metafile), not one of
// the newer kinds or kUnsupported.
bool AlwaysReadKind(PictureKind kind);

// Whether the picture is opened as a load, with the loader's narrower sharing and its failure
// when another program writes it: the names of the readers that raise their failures.
bool OpensAsLoad(std::string_view fileName);

}  // namespace ostrabel
