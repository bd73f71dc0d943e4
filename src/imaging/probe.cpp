#include "imaging/probe.h"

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
}  // namespace

PictureSize GifHeaderSize(const unsigned char (&header)[kGifHeaderBytes]) {
  return PictureSize{LittleEndian16(header + kGifWidthOffset),
                     LittleEndian16(header + kGifHeightOffset)};
}

PictureSize PngHeaderSize(const unsigned char (&header)[kPngHeaderBytes]) {
  return PictureSize{static_cast<int32_t>(BigEndian32(header + kPngWidthOffset)),
                     static_cast<int32_t>(BigEndian32(header + kPngHeightOffset))};
}

// What one probe found out, before anything is printed.
struct ProbingMeasure::ProbeResult {
  std::string line;  // the console line, without its line end
  std::string width, height;
  // The file's size in bytes when the probe learnt it as the tally would (the existence test
  // failed, or the file was opened read-only and sized); -1 when it did not.
  int64_t fileBytes = -1;
};

// Opens the picture read-only, sizes it and reads its first bytes into header; a file shorter
// than the header is not read. Returns whether the header was read.
template <size_t N>
bool ProbingMeasure::ReadHeader(const std::string& fileName, unsigned char (&header)[N],
                                int64_t& fileBytes) {
  const std::unique_ptr<PictureFile> file = files_.OpenPicture(fileName, PictureAccess::kShared);
  fileBytes = file->Size();
  const bool whole = fileBytes >= static_cast<int64_t>(N);
  if (whole) file->ReadExact(0, header, N);
  file->Close();
  return whole;
}

ProbingMeasure::ProbeResult ProbingMeasure::Probe(const std::string& fileName) {
  ProbeResult result;
  if (!files_.FileExists(fileName)) {
    result.line = "  " + fileName + " not found";
    result.fileBytes = 0;
    return result;
  }
  PictureSize size;
  switch (KindOfName(fileName)) {
    case PictureKind::kJpeg:
    case PictureKind::kBitmap:
    case PictureKind::kMetafile:
      size = LoadPicture(files_, fileName, screenPixelsPerInch_);
      break;
    case PictureKind::kGif: {
      unsigned char header[kGifHeaderBytes];
      // A file shorter than its header measures 0 x 0.
      if (ReadHeader(fileName, header, result.fileBytes)) size = GifHeaderSize(header);
      break;
    }
    case PictureKind::kPng: {
      unsigned char header[kPngHeaderBytes];
      if (ReadHeader(fileName, header, result.fileBytes)) size = PngHeaderSize(header);
      break;
    }
    case PictureKind::kUnsupported:
      result.line = "  " + fileName + " not supported file type";
      return result;
  }
  result.width = DecimalText(size.width);
  result.height = DecimalText(size.height);
  result.line = "  " + fileName + " (" + result.width + " x " + result.height + ")";
  return result;
}

void ProbingMeasure::ProbeImageSize(const std::string& fileName, std::string& width,
                                    std::string& height) {
  width.clear();
  height.clear();
  auto found = pictures_.find(fileName);
  if (found == pictures_.end() || !found->second.probed) {
    // A failure leaves nothing behind, so a later tag would meet it again.
    ProbeResult result = Probe(fileName);
    if (found == pictures_.end()) found = pictures_.try_emplace(fileName).first;
    Picture& picture = found->second;
    picture.probed = true;
    picture.line = std::move(result.line);
    picture.width = std::move(result.width);
    picture.height = std::move(result.height);
    if (result.fileBytes >= 0 && !picture.sized) {
      picture.sized = true;
      picture.bytes = result.fileBytes;
    }
  }
  const Picture& picture = found->second;
  width = picture.width;
  height = picture.height;
  console_.NameLine(picture.line);
}

int64_t ProbingMeasure::PictureFileBytes(const std::string& fileName) {
  auto found = pictures_.find(fileName);
  if (found != pictures_.end() && found->second.sized) return found->second.bytes;
  int64_t bytes = 0;
  if (files_.FileExists(fileName)) {
    const std::unique_ptr<PictureFile> file = files_.OpenPicture(fileName, PictureAccess::kShared);
    bytes = file->Size();
    file->Close();
  }
  Picture& picture = found != pictures_.end() ? found->second : pictures_[fileName];
  picture.sized = true;
  picture.bytes = bytes;
  return bytes;
}

}  // namespace ostrabel
