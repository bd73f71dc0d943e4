#include "imaging/probe.h"

#include "common/text.h"
#include "imaging/loader.h"
#include "platform/files.h"

namespace ostrabel {

uint16_t SwapWord(uint16_t value) { return static_cast<uint16_t>((value << 8) | (value >> 8)); }

uint32_t SwapLong(uint32_t value) {
  return (static_cast<uint32_t>(SwapWord(static_cast<uint16_t>(value))) << 16) |
         SwapWord(static_cast<uint16_t>(value >> 16));
}

namespace {

uint32_t LittleEndian32(const unsigned char* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// GIF: logical screen width and height, unsigned little-endian, at offsets 6 and 8.
PictureSize MeasureGif(const std::string& fileName) {
  PictureSize size;
  PictureFile file = PictureFile::OpenShared(fileName);
  if (file.Size() >= 10) {
    unsigned char header[10];
    file.ReadExact(0, header, sizeof header);
    size.width = header[6] | (header[7] << 8);
    size.height = header[8] | (header[9] << 8);
  }
  file.Close();
  return size;
}

// PNG: width and height of the first chunk, big-endian, at offsets 16 and 20, taken as signed.
PictureSize MeasurePng(const std::string& fileName) {
  PictureSize size;
  PictureFile file = PictureFile::OpenShared(fileName);
  if (file.Size() >= 24) {
    unsigned char header[24];
    file.ReadExact(0, header, sizeof header);
    size.width = static_cast<int32_t>(SwapLong(LittleEndian32(header + 16)));
    size.height = static_cast<int32_t>(SwapLong(LittleEndian32(header + 20)));
  }
  file.Close();
  return size;
}

}  // namespace

void ProbeImageSize(const std::string& fileName, std::string& width, std::string& height,
                    Output& console, int32_t screenPixelsPerInch) {
  width.clear();
  height.clear();
  const std::string extension = UpperCase(FileExtension(fileName));
  if (!FileExists(fileName)) {
    console.Line("  " + fileName + " not found");
    return;
  }
  PictureSize size;
  if (extension == ".JPG" || extension == ".JPEG" || extension == ".BMP" || extension == ".WMF") {
    size = LoadPicture(fileName, screenPixelsPerInch);
  } else if (extension == ".GIF") {
    size = MeasureGif(fileName);
  } else if (extension == ".PNG" || extension == ".PING") {
    size = MeasurePng(fileName);
  } else {
    console.Line("  " + fileName + " not supported file type");
    return;
  }
  width = DecimalText(size.width);
  height = DecimalText(size.height);
  console.Line("  " + fileName + " (" + width + " x " + height + ")");
}

int64_t PictureFileBytes(const std::string& fileName) {
  if (!FileExists(fileName)) return 0;
  PictureFile file = PictureFile::OpenShared(fileName);
  int64_t size = file.Size();
  file.Close();
  return size;
}

}  // namespace ostrabel
