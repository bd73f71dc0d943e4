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

// What one probe found out, before anything is printed.
struct ProbingMeasure::ProbeResult {
  std::string line;  // the console line, without its line end
  std::optional<MeasuredSize> size;
  // The file's size in bytes when the probe learnt it as the tally would (the existence test
  // failed, or the file was opened and sized); -1 when it did not.
  int64_t fileBytes = -1;
};

std::optional<std::string> ProbingMeasure::Locate(const std::string& fileName) {
  if (files_.FileExists(fileName)) return fileName;
  std::string path = FilePathOfUrl(fileName);
  if (path != fileName && files_.FileExists(path)) return path;
  return std::nullopt;
}

ProbingMeasure::ProbeResult ProbingMeasure::Probe(const std::string& fileName) {
  ProbeResult result;
  const std::optional<std::string> path = Locate(fileName);
  if (!path) {
    result.line = "  " + fileName + " not found";
    result.fileBytes = 0;
    return result;
  }
  const std::string notSupported = "  " + fileName + " not supported file type";
  const PictureKind byName = KindOfName(*path);
  if (byName == PictureKind::kUnsupported) {
    result.line = notSupported;
    return result;
  }
  // GIF and PNG headers are read here without a lock; the loader's kinds are opened as a load,
  // whose failures are its own.
  const bool header = byName == PictureKind::kGif || byName == PictureKind::kPng;
  const std::unique_ptr<PictureFile> file =
      files_.OpenPicture(*path, header ? PictureAccess::kShared : PictureAccess::kForLoad);
  result.fileBytes = file->Size();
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
    result.line = notSupported;
    return result;
  }
  result.size = MeasuredSize{size->width, size->height};
  result.line =
      "  " + fileName + " (" + DecimalText(size->width) + " x " + DecimalText(size->height) + ")";
  return result;
}

std::optional<MeasuredSize> ProbingMeasure::ProbeImageSize(const std::string& fileName) {
  auto found = pictures_.find(fileName);
  if (found == pictures_.end() || !found->second.probed) {
    // A failure leaves nothing behind, so a later tag would meet it again.
    ProbeResult result = Probe(fileName);
    if (found == pictures_.end()) found = pictures_.try_emplace(fileName).first;
    Picture& picture = found->second;
    picture.probed = true;
    picture.line = std::move(result.line);
    picture.size = result.size;
    if (result.fileBytes >= 0 && !picture.sized) {
      picture.sized = true;
      picture.bytes = result.fileBytes;
    }
  }
  const Picture& picture = found->second;
  console_.NameLine(picture.line);
  return picture.size;
}

int64_t ProbingMeasure::PictureFileBytes(const std::string& fileName) {
  auto found = pictures_.find(fileName);
  if (found != pictures_.end() && found->second.sized) return found->second.bytes;
  // Nothing measured: the size as the file system lists it, without opening the file.
  const std::optional<std::string> path = Locate(fileName);
  const int64_t listed = path ? files_.FileBytes(*path) : -1;
  const int64_t bytes = listed < 0 ? 0 : listed;
  Picture& picture = found != pictures_.end() ? found->second : pictures_[fileName];
  picture.sized = true;
  picture.bytes = bytes;
  return bytes;
}

}  // namespace ostrabel
