/*
 * Works out which size reader a picture gets, from its file name and its first bytes. KindOfName
 * matches the upper-cased extension exactly against a fixed table. KindOfContent tries fixed
 * signatures first, then metafile headers, WebP and ISO media. ReaderFor weighs the two: an SVG
 * name always wins, and metafile content counts only under a name from the table. Otherwise
 * recognised content wins, and a JPEG, bitmap or metafile name is the last fallback.
 */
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
      {".WMF", PictureKind::kMetafile}, {".SVG", PictureKind::kSvg},
  };
  // Upper-casing makes the match case-insensitive, so "a.jpg" and "A.JPG" both give kJpeg; an
  // extension not in the table gives kUnsupported.
  const std::string extension = UpperCase(FileExtension(fileName));
  for (const Entry& entry : kTable) {
    if (extension == entry.extension) return entry.kind;
  }
  return PictureKind::kUnsupported;
}

namespace {

bool StartsWith(std::string_view head, std::string_view signature) {
  // substr clamps to the head's length, so a head shorter than the signature compares unequal
  // instead of reading past its end.
  return head.substr(0, signature.size()) == signature;
}

const unsigned char* Bytes(std::string_view head) {
  return reinterpret_cast<const unsigned char*>(head.data());
}

// A standard metafile header: type 1 (memory) or 2 (disk), 9 words long, version 0x100 or 0x300.
bool IsStandardMetafile(std::string_view head) {
  // Six bytes cover the three words read; a shorter head is never a standard metafile.
  if (head.size() < 6) return false;
  const uint16_t type = LittleEndian16(Bytes(head));
  const uint16_t words = LittleEndian16(Bytes(head) + 2);
  const uint16_t version = LittleEndian16(Bytes(head) + 4);
  return (type == 1 || type == 2) && words == 9 && (version == 0x100 || version == 0x300);
}

// An enhanced metafile header: record type 1 and " EMF" at offset 40.
bool IsEnhancedMetafile(std::string_view head) {
  using namespace std::string_view_literals;
  // 44 bytes reach the end of the four-byte signature at offset 40.
  return head.size() >= 44 && StartsWith(head, "\x01\x00\x00\x00"sv) &&
         head.substr(40, 4) == " EMF"sv;
}

bool IsWebp(std::string_view head) {
  return head.size() >= 12 && StartsWith(head, "RIFF") && head.substr(8, 4) == "WEBP";
}

bool IsIsoMediaFile(std::string_view head) {
  // Any head with "ftyp" at offset 4 is taken for AVIF; the brand after it is not looked at.
  return head.size() >= 8 && head.substr(4, 4) == "ftyp";
}

}  // namespace

PictureKind KindOfContent(std::string_view head) {
  using namespace std::string_view_literals;
  struct Signature {
    std::string_view bytes;
    PictureKind kind;
  };
  // The sv literals keep embedded zero bytes, so "\x00\x00\x01\x00" is four bytes, not empty. The
  // metafile entry is the placeable key in little-endian byte order. The first match wins.
  static constexpr Signature kSignatures[] = {
      {"GIF87a"sv, PictureKind::kGif},
      {"GIF89a"sv, PictureKind::kGif},
      {"\x89PNG\r\n\x1a\n"sv, PictureKind::kPng},
      {"\xFF\xD8\xFF"sv, PictureKind::kJpeg},
      {"BM"sv, PictureKind::kBitmap},
      {"\xD7\xCD\xC6\x9A"sv, PictureKind::kMetafile},
      {"\xFF\x0A"sv, PictureKind::kJxl},
      {"\x00\x00\x00\x0CJXL \x0D\x0A\x87\x0A"sv, PictureKind::kJxl},
      {"\x00\x00\x01\x00"sv, PictureKind::kIcon},
      {"\x00\x00\x02\x00"sv, PictureKind::kIcon},
  };
  for (const Signature& signature : kSignatures) {
    if (StartsWith(head, signature.bytes)) return signature.kind;
  }
  // These header tests run only after every fixed signature misses; a head 01 00 09 00 00 03 gives
  // kMetafile.
  if (IsStandardMetafile(head) || IsEnhancedMetafile(head)) return PictureKind::kMetafile;
  if (IsWebp(head)) return PictureKind::kWebp;
  if (IsIsoMediaFile(head)) return PictureKind::kAvif;
  return PictureKind::kUnsupported;
}

PictureKind ReaderFor(std::string_view fileName, std::string_view head) {
  const PictureKind byName = KindOfName(fileName);
  if (byName == PictureKind::kSvg) return byName;
  const PictureKind byContent = KindOfContent(head);
  // A metafile under "x.png" is still measured as kMetafile, while under "x.txt" it gets
  // kUnsupported.
  if (byContent == PictureKind::kMetafile) {
    return AlwaysMeasuredName(fileName) ? byContent : PictureKind::kUnsupported;
  }
  if (byContent != PictureKind::kUnsupported) return byContent;
  // With unrecognised content, only JPEG, bitmap and metafile names fall back to their kind;
  // "x.gif" holding unknown bytes gives kUnsupported.
  if (OpensAsLoad(fileName)) return byName;
  return PictureKind::kUnsupported;
}

bool AlwaysMeasuredName(std::string_view fileName) {
  const PictureKind byName = KindOfName(fileName);
  return byName != PictureKind::kUnsupported && byName != PictureKind::kSvg;
}

// True for exactly the kinds the name table gives, apart from SVG.
bool AlwaysReadKind(PictureKind kind) {
  return kind == PictureKind::kGif || kind == PictureKind::kPng || kind == PictureKind::kJpeg ||
         kind == PictureKind::kBitmap || kind == PictureKind::kMetafile;
}

bool OpensAsLoad(std::string_view fileName) {
  const PictureKind byName = KindOfName(fileName);
  return byName == PictureKind::kJpeg || byName == PictureKind::kBitmap ||
         byName == PictureKind::kMetafile;
}

}  // namespace ostrabel
