/*
 * Reads the picture-size fields of an Exif TIFF block and applies them to a stored size. Tiff
 * checks the header and sets the byte order, then walks directory entries within the given bytes.
 * ReadExif scans the first directory for orientation, density and the Exif directory's offset,
 * then that directory for the pixel dimensions. ShownSize uses those facts to replace the stored
 * size and to swap its sides.
 */
#include "imaging/exif.h"

#include <cmath>
#include <cstdint>

namespace ostrabel {
namespace {

constexpr uint16_t kOrientation = 0x0112;
constexpr uint16_t kResolutionX = 0x011A;
constexpr uint16_t kResolutionY = 0x011B;
constexpr uint16_t kResolutionUnit = 0x0128;
constexpr uint16_t kExifIfd = 0x8769;
constexpr uint16_t kPixelsX = 0xA002;
constexpr uint16_t kPixelsY = 0xA003;
constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr uint16_t kRational = 5;
constexpr uint16_t kInches = 2;
constexpr double kDefaultDensity = 72;
// IFD entries looked at, at most, in each directory.
constexpr size_t kMaxEntries = 256;

// Valid must run before any read, since it sets the byte order that Read16 and Read32 use.
class Tiff {
 public:
  Tiff(const unsigned char* bytes, size_t length) : bytes_(bytes), length_(length) {}
  bool Valid() {
    if (length_ < 8) return false;
    little_ = bytes_[0] == 'I' && bytes_[1] == 'I';
    if (!little_ && !(bytes_[0] == 'M' && bytes_[1] == 'M')) return false;
    return Read16(2) == 42;
  }
  uint16_t Read16(size_t at) const {
    return little_ ? static_cast<uint16_t>(bytes_[at] | (bytes_[at + 1] << 8))
                   : static_cast<uint16_t>((bytes_[at] << 8) | bytes_[at + 1]);
  }
  // Two 16-bit halves joined, whose order follows the byte order: in "II" files the half at `at`
  // is the low one.
  uint32_t Read32(size_t at) const {
    return little_ ? (uint32_t{Read16(at + 2)} << 16) | Read16(at)
                   : (uint32_t{Read16(at)} << 16) | Read16(at + 2);
  }
  // Written as a subtraction so at + bytes cannot overflow; an offset past the end fails.
  bool Holds(uint64_t at, uint64_t bytes) const { return at <= length_ && length_ - at >= bytes; }
  // Calls visit(tag, type, entry offset) for each entry of the directory at `ifd`.
  template <typename Visit>
  void Directory(uint32_t ifd, Visit visit) const {
    if (!Holds(ifd, 2)) return;
    const size_t entries = Read16(ifd);
    for (size_t i = 0; i < entries && i < kMaxEntries; ++i) {
      // Entries are 12 bytes after a 2-byte count, so with ifd 8 entry 1 starts at 8 + 2 + 12 =
      // 22.
      const uint64_t entry = uint64_t{ifd} + 2 + 12 * i;
      if (!Holds(entry, 12)) return;
      visit(Read16(entry), Read16(entry + 2), static_cast<size_t>(entry));
    }
  }
  // A SHORT or LONG entry's value.
  uint32_t Number(uint16_t type, size_t entry) const {
    // The value field is the entry's last 4 bytes; a SHORT uses its first two, and any other type
    // gives 0.
    if (type == kShort) return Read16(entry + 8);
    if (type == kLong) return Read32(entry + 8);
    return 0;
  }
  double Rational(uint16_t type, size_t entry) const {
    if (type != kRational) return 0;
    // A RATIONAL's value field is an offset to two LONGs, numerator then denominator; an offset
    // outside the bytes or a zero denominator gives 0, which ShownSize takes as absent.
    const uint32_t at = Read32(entry + 8);
    if (!Holds(at, 8)) return 0;
    const uint32_t denominator = Read32(at + 4);
    return denominator == 0 ? 0 : static_cast<double>(Read32(at)) / denominator;
  }

 private:
  const unsigned char* bytes_;
  size_t length_;
  bool little_ = false;
};

}  // namespace

ExifFacts ReadExif(const unsigned char* bytes, size_t length) {
  ExifFacts facts;
  Tiff tiff(bytes, length);
  if (!tiff.Valid()) return facts;
  uint32_t exifIfd = 0;
  bool orientationSeen = false;
  // The first directory's offset is the LONG at byte 4.
  tiff.Directory(tiff.Read32(4), [&](uint16_t tag, uint16_t type, size_t entry) {
    // Only the first orientation entry counts; if it is not a SHORT, the orientation stays 0 and
    // any later entry is ignored.
    if (tag == kOrientation && !orientationSeen) {
      orientationSeen = true;
      if (type == kShort) facts.Orientation = tiff.Read16(entry + 8);
    } else if (tag == kResolutionUnit && type == kShort) {
      facts.ResolutionUnit = tiff.Read16(entry + 8);
    } else if (tag == kResolutionX) {
      facts.ResolutionX = tiff.Rational(type, entry);
    } else if (tag == kResolutionY) {
      facts.ResolutionY = tiff.Rational(type, entry);
    } else if (tag == kExifIfd) {
      exifIfd = tiff.Number(type, entry);
    }
  });
  // An offset of 0 means no Exif directory was found.
  if (exifIfd != 0) {
    tiff.Directory(exifIfd, [&](uint16_t tag, uint16_t type, size_t entry) {
      if (tag == kPixelsX) facts.PixelsX = tiff.Number(type, entry);
      if (tag == kPixelsY) facts.PixelsY = tiff.Number(type, entry);
    });
  }
  return facts;
}

PictureSize ShownSize(PictureSize stored, const ExifFacts& exif, bool applyDensity) {
  PictureSize size = stored;
  if (applyDensity && exif.ResolutionUnit == kInches && exif.ResolutionX > 0 &&
      exif.ResolutionY > 0 && exif.PixelsX > 0 && exif.PixelsY > 0 && exif.PixelsX <= INT32_MAX &&
      exif.PixelsY <= INT32_MAX) {
    // For example, 1000 x 800 stored at 144 per inch scales to 500 x 400, which is kept only when
    // the Exif pixel sizes are exactly 500 and 400.
    const double width = std::round(stored.Width * kDefaultDensity / exif.ResolutionX);
    const double height = std::round(stored.Height * kDefaultDensity / exif.ResolutionY);
    if (width == exif.PixelsX && height == exif.PixelsY) {
      size = PictureSize{static_cast<int32_t>(exif.PixelsX), static_cast<int32_t>(exif.PixelsY)};
    }
  }
  // Applied after the density, so orientation 6 turns that 500 x 400 into 400 x 500.
  if (exif.Orientation >= 5 && exif.Orientation <= 8) return PictureSize{size.Height, size.Width};
  return size;
}

}  // namespace ostrabel
