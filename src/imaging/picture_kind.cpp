#include "imaging/picture_kind.h"

#include "common/byte_order.h"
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

namespace {

bool StartsWith(std::string_view head, std::string_view signature) {
  return head.substr(0, signature.size()) == signature;
}

const unsigned char* Bytes(std::string_view head) {
  return reinterpret_cast<const unsigned char*>(head.data());
}

// A standard metafile header: type 1 (memory) or 2 (disk), 9 words long, version 0x100 or 0x300.
bool IsStandardMetafile(std::string_view head) {
  if (head.size() < 6) return false;
  const uint16_t type = LittleEndian16(Bytes(head));
  const uint16_t words = LittleEndian16(Bytes(head) + 2);
  const uint16_t version = LittleEndian16(Bytes(head) + 4);
  return (type == 1 || type == 2) && words == 9 && (version == 0x100 || version == 0x300);
}

// An enhanced metafile header: record type 1 and " EMF" at offset 40.
bool IsEnhancedMetafile(std::string_view head) {
  using namespace std::string_view_literals;
  return head.size() >= 44 && StartsWith(head, "\x01\x00\x00\x00"sv) &&
         head.substr(40, 4) == " EMF"sv;
}

}  // namespace

PictureKind KindOfContent(std::string_view head) {
  using namespace std::string_view_literals;
  if (StartsWith(head, "GIF87a"sv) || StartsWith(head, "GIF89a"sv)) return PictureKind::kGif;
  if (StartsWith(head, "\x89PNG\r\n\x1a\n"sv)) return PictureKind::kPng;
  if (StartsWith(head, "\xFF\xD8\xFF"sv)) return PictureKind::kJpeg;
  if (StartsWith(head, "BM"sv)) return PictureKind::kBitmap;
  if (StartsWith(head, "\xD7\xCD\xC6\x9A"sv) || IsStandardMetafile(head) ||
      IsEnhancedMetafile(head)) {
    return PictureKind::kMetafile;
  }
  return PictureKind::kUnsupported;
}

PictureKind ReaderFor(PictureKind byName, std::string_view head) {
  if (byName == PictureKind::kUnsupported) return byName;
  const PictureKind byContent = KindOfContent(head);
  if (byContent != PictureKind::kUnsupported) return byContent;
  if (byName == PictureKind::kGif || byName == PictureKind::kPng) return PictureKind::kUnsupported;
  return byName;
}

}  // namespace ostrabel
