#include "imaging/probe.h"

#include "common/little_endian.h"
#include "common/text.h"
#include "imaging/loader.h"
#include "platform/files.h"

namespace ostrabel {

uint16_t SwapWord(uint16_t value) {
  return static_cast<uint16_t>((value << 8) | (value >> 8));
}

uint32_t SwapLong(uint32_t value) {
  return (static_cast<uint32_t>(SwapWord(static_cast<uint16_t>(value))) << 16) |
         SwapWord(static_cast<uint16_t>(value >> 16));
}

namespace {

// Opens the picture read-only, sizes it and reads its first n bytes into header; a file shorter
// than the header is not read. Returns whether the header was read.
bool ReadPictureHeader(const std::string& fileName, unsigned char* header, size_t n,
                       int64_t& fileBytes) {
  PictureFile file = PictureFile::OpenShared(fileName);
  fileBytes = file.Size();
  const bool whole = fileBytes >= static_cast<int64_t>(n);
  if (whole) file.ReadExact(0, header, n);
  file.Close();
  return whole;
}

// GIF: logical screen width and height, unsigned little-endian, at offsets 6 and 8.
PictureSize MeasureGif(const std::string& fileName, int64_t& fileBytes) {
  PictureSize size;
  unsigned char header[10];
  if (ReadPictureHeader(fileName, header, sizeof header, fileBytes)) {
    size.width = LittleEndian16(header + 6);
    size.height = LittleEndian16(header + 8);
  }
  return size;
}

// PNG: width and height of the first chunk, big-endian, at offsets 16 and 20, taken as signed.
PictureSize MeasurePng(const std::string& fileName, int64_t& fileBytes) {
  PictureSize size;
  unsigned char header[24];
  if (ReadPictureHeader(fileName, header, sizeof header, fileBytes)) {
    size.width = static_cast<int32_t>(SwapLong(LittleEndian32(header + 16)));
    size.height = static_cast<int32_t>(SwapLong(LittleEndian32(header + 20)));
  }
  return size;
}

// What one probe found out, before anything is printed.
struct ProbeResult {
  std::string line;  // the console line, without its line end
  std::string width, height;
  // The file's size in bytes when the probe learnt it as the tally would (the existence test
  // failed, or the file was opened read-only and sized); -1 when it did not.
  int64_t fileBytes = -1;
};

ProbeResult Probe(const std::string& fileName, int32_t screenPixelsPerInch) {
  ProbeResult result;
  const std::string extension = UpperCase(FileExtension(fileName));
  if (!FileExists(fileName)) {
    result.line = "  " + fileName + " not found";
    result.fileBytes = 0;
    return result;
  }
  PictureSize size;
  if (extension == ".JPG" || extension == ".JPEG" || extension == ".BMP" || extension == ".WMF") {
    size = LoadPicture(fileName, screenPixelsPerInch);
  } else if (extension == ".GIF") {
    size = MeasureGif(fileName, result.fileBytes);
  } else if (extension == ".PNG" || extension == ".PING") {
    size = MeasurePng(fileName, result.fileBytes);
  } else {
    result.line = "  " + fileName + " not supported file type";
    return result;
  }
  result.width = DecimalText(size.width);
  result.height = DecimalText(size.height);
  result.line = "  " + fileName + " (" + result.width + " x " + result.height + ")";
  return result;
}

}  // namespace

void ProbeImageSize(const std::string& fileName, std::string& width, std::string& height,
                    Output& console, int32_t screenPixelsPerInch) {
  width.clear();
  height.clear();
  ProbeResult result = Probe(fileName, screenPixelsPerInch);
  width = std::move(result.width);
  height = std::move(result.height);
  console.Line(result.line);
}

int64_t PictureFileBytes(const std::string& fileName) {
  if (!FileExists(fileName)) return 0;
  PictureFile file = PictureFile::OpenShared(fileName);
  int64_t size = file.Size();
  file.Close();
  return size;
}

void ProbingMeasure::ProbeImageSize(const std::string& fileName, std::string& width,
                                    std::string& height) {
  width.clear();
  height.clear();
  auto found = pictures_.find(fileName);
  if (found == pictures_.end() || !found->second.probed) {
    // A failure leaves nothing behind, so a later tag would meet it again.
    ProbeResult result = Probe(fileName, screenPixelsPerInch_);
    if (found == pictures_.end()) found = pictures_.try_emplace(fileName).first;
    Picture& picture = found->second;
    picture.probed = true;
    picture.line = std::move(result.line);
    picture.line.append("\r\n");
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
  // The whole line in one write, as Output::Line does it.
  console_.Write(picture.line);
}

int64_t ProbingMeasure::PictureFileBytes(const std::string& fileName) {
  auto found = pictures_.find(fileName);
  if (found != pictures_.end() && found->second.sized) return found->second.bytes;
  const int64_t bytes = ostrabel::PictureFileBytes(fileName);
  Picture& picture = found != pictures_.end() ? found->second : pictures_[fileName];
  picture.sized = true;
  picture.bytes = bytes;
  return bytes;
}

}  // namespace ostrabel
