#include "imaging/probe.h"

#include <cstring>

#include "common/byte_order.h"
#include "common/text.h"
#include "imaging/loader.h"
#include "imaging/picture_kind.h"

namespace ostrabel {

namespace {
constexpr size_t kGifWidthOffset = 6;
constexpr size_t kGifHeightOffset = 8;
constexpr size_t kPngWidthOffset = 16;
constexpr size_t kPngHeightOffset = 20;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

PictureSize GifHeaderSize(const unsigned char (&header)[kGifHeaderBytes]) {
  return PictureSize{LittleEndian16(header + kGifWidthOffset),
                     LittleEndian16(header + kGifHeightOffset)};
}

PictureSize PngHeaderSize(const unsigned char (&header)[kPngHeaderBytes]) {
  return PictureSize{static_cast<int32_t>(BigEndian32(header + kPngWidthOffset)),
                     static_cast<int32_t>(BigEndian32(header + kPngHeightOffset))};
}

std::string FilePathOfUrl(std::string_view url) {
  url = url.substr(0, url.find('#'));
  url = url.substr(0, url.find('?'));
  std::string path;
  path.reserve(url.size());
  for (size_t i = 0; i < url.size(); ++i) {
    const char c = url[i];
    if (c == '\\') {
      path.push_back('/');
    } else if (c == '%' && i + 2 < url.size() && HexValue(url[i + 1]) >= 0 &&
               HexValue(url[i + 2]) >= 0) {
      path.push_back(static_cast<char>(HexValue(url[i + 1]) * 16 + HexValue(url[i + 2])));
      i += 2;
    } else {
      path.push_back(c);
    }
  }
  return path;
}

const std::optional<ProbingMeasure::Found>& ProbingMeasure::Locate(const std::string& fileName) {
  Look& look = looks_[fileName];
  if (look.document == document_) return look.found;
  look.document = document_;
  look.found.reset();
  if (std::optional<FileIdentity> identity = files_.Identify(fileName)) {
    look.found = Found{fileName, *identity};
    return look.found;
  }
  std::string path = FilePathOfUrl(fileName);
  if (path == fileName) return look.found;
  if (std::optional<FileIdentity> identity = files_.Identify(path)) {
    look.found = Found{std::move(path), *identity};
  }
  return look.found;
}

ProbingMeasure::Picture ProbingMeasure::Measure(const std::string& fileName, const Found& found) {
  Picture picture;
  picture.found = found;
  const std::string notSupported = "  " + fileName + " not supported file type";
  const PictureKind byName = KindOfName(found.path);
  if (byName == PictureKind::kUnsupported) {
    picture.line = notSupported;
    return picture;
  }
  // GIF and PNG headers are read here without a lock; the loader's kinds are opened as a load,
  // whose failures are its own.
  const bool header = byName == PictureKind::kGif || byName == PictureKind::kPng;
  const std::unique_ptr<PictureFile> file =
      files_.OpenPicture(found.path, header ? PictureAccess::kShared : PictureAccess::kForLoad);
  unsigned char head[kContentHeadBytes] = {};
  const size_t got = file->ReadAt(0, head, sizeof head);
  const std::string_view headView(reinterpret_cast<const char*>(head), got);

  std::optional<PictureSize> size;
  switch (ReaderFor(byName, headView)) {
    case PictureKind::kGif:
      if (got >= kGifHeaderBytes) {
        unsigned char gif[kGifHeaderBytes];
        std::memcpy(gif, head, sizeof gif);
        size = GifHeaderSize(gif);
      }
      break;
    case PictureKind::kPng:
      if (got >= kPngHeaderBytes) {
        unsigned char png[kPngHeaderBytes];
        std::memcpy(png, head, sizeof png);
        // A size with its top bit set is no PNG size: a browser refuses the picture.
        if (png[kPngWidthOffset] < 0x80 && png[kPngHeightOffset] < 0x80) size = PngHeaderSize(png);
      }
      break;
    case PictureKind::kJpeg:
    case PictureKind::kBitmap:
    case PictureKind::kMetafile:
      size = LoadPicture(*file, ReaderFor(byName, headView), screenPixelsPerInch_);
      break;
    case PictureKind::kUnsupported:
      break;
  }
  file->Close();
  if (!size) {
    picture.line = notSupported;
    return picture;
  }
  picture.size = MeasuredSize{size->Width, size->Height};
  picture.line =
      "  " + fileName + " (" + DecimalText(size->Width) + " x " + DecimalText(size->Height) + ")";
  return picture;
}

std::optional<MeasuredSize> ProbingMeasure::ProbeImageSize(const std::string& fileName) {
  const std::optional<Found>& found = Locate(fileName);
  if (!found) {
    console_.NameLine("  " + fileName + " not found");
    return std::nullopt;
  }
  auto known = pictures_.find(fileName);
  if (known == pictures_.end() || known->second.found.path != found->path ||
      known->second.found.identity != found->identity) {
    // What was known of this name no longer holds; a failure below leaves nothing behind, so a
    // later tag meets it again.
    if (known != pictures_.end()) pictures_.erase(known);
    Picture picture = Measure(fileName, *found);
    known = pictures_.emplace(fileName, std::move(picture)).first;
  }
  console_.NameLine(known->second.line);
  return known->second.size;
}

int64_t ProbingMeasure::PictureFileBytes(const std::string& fileName) {
  const std::optional<Found>& found = Locate(fileName);
  return found ? found->identity.Bytes : 0;
}

}  // namespace ostrabel
