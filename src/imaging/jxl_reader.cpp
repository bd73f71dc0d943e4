// JPEG XL: the codestream's first bytes are gathered (from the container's boxes where there is
// one) and its headers read bit by bit: SizeHeader, then the image metadata to its end, since
// Chromium shows nothing before that end is there. Only the fields that decide the size are kept;
// the others are read to be stepped over and checked as the decoder checks them.
#include "imaging/jxl_reader.h"

#include <cstdint>
#include <cstring>

#include "common/byte_order.h"
#include "imaging/browser_limit.h"
#include "imaging/forward_reader.h"

namespace ostrabel {
namespace {

// The image headers take a few dozen bytes; extension fields could make them longer, but past
// this the codestream is taken to be no picture Chromium shows.
constexpr size_t kHeaderBytes = 4096;
constexpr uint32_t kMaxBoxes = 4096;
constexpr unsigned char kContainerSignature[12] = {0,   0,   0,    12,   'J',  'X',
                                                   'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};

// Bits read least significant first. A read past the bytes at hand sets `failed`, and every
// later read gives 0, so a header cut short is caught once, at the end.
class BitReader {
 public:
  BitReader(const unsigned char* bytes, size_t size) : bytes_(bytes), bits_(size * 8) {}
  uint64_t Bits(unsigned count) {
    uint64_t value = 0;
    for (unsigned i = 0; i < count; ++i) {
      if (position_ >= bits_) {
        failed = true;
        return 0;
      }
      value |= uint64_t{(bytes_[position_ / 8] >> (position_ % 8)) & 1u} << i;
      ++position_;
    }
    return value;
  }
  bool Bool() { return Bits(1) != 0; }
  // U32 with four distributions, each a constant (bits 0) or `bits` bits plus an offset.
  struct Distribution {
    unsigned bits;
    uint32_t offset;
  };
  uint64_t U32(Distribution d0, Distribution d1, Distribution d2, Distribution d3) {
    const Distribution d[4] = {d0, d1, d2, d3};
    const Distribution& chosen = d[Bits(2)];
    return Bits(chosen.bits) + chosen.offset;
  }
  uint64_t U64() {
    switch (Bits(2)) {
      case 0:
        return 0;
      case 1:
        return 1 + Bits(4);
      case 2:
        return 17 + Bits(8);
      default: {
        uint64_t value = Bits(12);
        for (unsigned shift = 12; Bool();) {
          if (shift == 60) {
            value |= Bits(4) << 60;
            break;
          }
          value |= Bits(8) << shift;
          shift += 8;
        }
        return value;
      }
    }
  }
  uint64_t Enum() { return U32({0, 0}, {0, 1}, {4, 2}, {6, 18}); }
  // A 16-bit float: NaN and infinity are refused, as the decoder refuses them.
  void F16() {
    if (((Bits(16) >> 10) & 31) == 31) invalid = true;
  }
  void Skip(uint64_t count) {
    if (count > bits_ - position_) {
      failed = true;
      position_ = bits_;
      return;
    }
    position_ += static_cast<size_t>(count);
  }

  bool failed = false;   // the bytes ran out
  bool invalid = false;  // a value the decoder refuses

 private:
  const unsigned char* bytes_;
  size_t bits_;
  size_t position_ = 0;
};

using D = BitReader::Distribution;

void ReadBitDepth(BitReader& in) {
  if (!in.Bool()) {
    const uint64_t bits = in.U32({0, 8}, {0, 10}, {0, 12}, {6, 1});
    if (bits > 31) in.invalid = true;
  } else {
    const uint64_t bits = in.U32({0, 32}, {0, 16}, {0, 24}, {6, 1});
    const uint64_t exponent = in.Bits(4) + 1;
    if (exponent < 2 || exponent > 8 || bits < 3 || bits > 32 || bits - exponent < 2) {
      in.invalid = true;
    }
  }
}

// SizeHeader, and the PreviewHeader of the same shape: the height, a ratio, the width.
void ReadSize(BitReader& in, bool preview, uint64_t& width, uint64_t& height) {
  const bool small = in.Bool();
  if (preview) {
    height = small ? 8 * in.U32({0, 16}, {0, 32}, {5, 1}, {9, 33})
                   : in.U32({6, 1}, {8, 65}, {10, 321}, {12, 1345});
  } else {
    height = small ? 8 * (in.Bits(5) + 1) : in.U32({9, 1}, {13, 1}, {18, 1}, {30, 1});
  }
  const uint64_t ratio = in.Bits(3);
  if (ratio == 0) {
    if (preview) {
      width = small ? 8 * in.U32({0, 16}, {0, 32}, {5, 1}, {9, 33})
                    : in.U32({6, 1}, {8, 65}, {10, 321}, {12, 1345});
    } else {
      width = small ? 8 * (in.Bits(5) + 1) : in.U32({9, 1}, {13, 1}, {18, 1}, {30, 1});
    }
    return;
  }
  // The fixed aspect ratios, width over height.
  static constexpr uint64_t kRatio[8][2] = {{0, 1}, {1, 1},  {12, 10}, {4, 3},
                                            {3, 2}, {16, 9}, {5, 4},   {2, 1}};
  width = height * kRatio[ratio][0] / kRatio[ratio][1];
}

void ReadCustomXy(BitReader& in) {
  for (int i = 0; i < 2; ++i) in.U32({19, 0}, {19, 524288}, {20, 1048576}, {21, 2097152});
}

void ReadColourEncoding(BitReader& in) {
  if (in.Bool()) return;  // all default: sRGB
  const bool wantIcc = in.Bool();
  const uint64_t space = in.Enum();
  constexpr uint64_t kGrey = 1, kXyb = 2;
  if (space > 3) in.invalid = true;
  if (wantIcc) return;
  if (space != kXyb) {
    const uint64_t white = in.Enum();
    if (white != 1 && white != 2 && white != 10 && white != 11) in.invalid = true;
    if (white == 2) ReadCustomXy(in);
    if (space != kGrey) {
      const uint64_t primaries = in.Enum();
      if (primaries != 1 && primaries != 2 && primaries != 9 && primaries != 11) {
        in.invalid = true;
      }
      if (primaries == 2) {
        for (int i = 0; i < 3; ++i) ReadCustomXy(in);
      }
    }
    if (in.Bool()) {
      in.Bits(24);  // gamma
    } else {
      const uint64_t transfer = in.Enum();
      if (transfer != 1 && transfer != 2 && transfer != 8 && transfer != 13 && transfer != 16 &&
          transfer != 17 && transfer != 18) {
        in.invalid = true;
      }
    }
  }
  if (in.Enum() > 3) in.invalid = true;  // rendering intent
}

void ReadExtensions(BitReader& in) {
  const uint64_t extensions = in.U64();
  uint64_t total = 0;
  for (int bit = 0; bit < 64; ++bit) {
    if ((extensions >> bit & 1) == 0) continue;
    const uint64_t length = in.U64();
    if (length > (uint64_t{1} << 40) || total + length < total) in.invalid = true;
    total += length;
  }
  in.Skip(total);
}

void ReadExtraChannel(BitReader& in) {
  if (in.Bool()) return;  // an alpha channel by default
  const uint64_t type = in.Enum();
  if (type > 16) in.invalid = true;
  ReadBitDepth(in);
  in.U32({0, 0}, {0, 3}, {0, 4}, {3, 1});  // dim_shift
  const uint64_t nameLength = in.U32({0, 0}, {4, 0}, {5, 16}, {10, 48});
  in.Skip(nameLength * 8);
  constexpr uint64_t kAlpha = 0, kSpot = 2, kCfa = 5;
  if (type == kAlpha) in.Bool();
  if (type == kSpot) {
    for (int i = 0; i < 4; ++i) in.F16();
  }
  if (type == kCfa) in.U32({0, 1}, {2, 0}, {4, 3}, {8, 19});
}

struct Header {
  uint64_t width = 0;
  uint64_t height = 0;
  uint64_t orientation = 1;
};

// The codestream's headers up to the end of the image metadata and the transform data that
// follows it; nothing when they are cut short or hold a value the decoder refuses.
std::optional<Header> ReadHeader(const unsigned char* bytes, size_t size) {
  if (size < 2 || bytes[0] != 0xFF || bytes[1] != 0x0A) return std::nullopt;
  BitReader in(bytes + 2, size - 2);
  Header header;
  ReadSize(in, false, header.width, header.height);
  bool xyb = true;
  if (!in.Bool()) {  // not all default
    const bool extraFields = in.Bool();
    if (extraFields) {
      header.orientation = in.Bits(3) + 1;
      if (in.Bool()) {
        uint64_t width, height;
        ReadSize(in, false, width, height);  // the intrinsic size, which Chromium leaves aside
      }
      if (in.Bool()) {
        uint64_t width, height;
        ReadSize(in, true, width, height);
      }
      if (in.Bool()) {
        in.U32({0, 100}, {0, 1000}, {10, 1}, {30, 1});
        in.U32({0, 1}, {0, 1001}, {8, 1}, {10, 1});
        in.U32({0, 0}, {3, 0}, {16, 0}, {32, 0});
        in.Bool();
      }
    }
    ReadBitDepth(in);
    in.Bool();  // 16-bit buffers suffice
    const uint64_t extraChannels = in.U32({0, 0}, {0, 1}, {4, 2}, {12, 1});
    for (uint64_t i = 0; i < extraChannels && !in.failed; ++i) ReadExtraChannel(in);
    xyb = in.Bool();
    ReadColourEncoding(in);
    if (extraFields && !in.Bool()) {  // tone mapping, unless all default
      in.F16();
      in.F16();
      in.Bool();
      in.F16();
    }
    ReadExtensions(in);
  }
  // Transform data: all default, or an opsin matrix (for XYB) and upsampling weights.
  if (!in.Bool()) {
    if (xyb && !in.Bool()) {
      for (int i = 0; i < 9 + 3 + 4; ++i) in.F16();
    }
    const uint64_t weights = in.Bits(3);
    constexpr int kWeightCounts[3] = {15, 55, 210};
    for (int i = 0; i < 3; ++i) {
      if ((weights >> i & 1) == 0) continue;
      for (int w = 0; w < kWeightCounts[i]; ++w) in.F16();
    }
  }
  if (in.failed || in.invalid) return std::nullopt;
  return header;
}

// Gathers the first bytes of the codestream: the file itself, or the jxlc box, or the jxlp parts
// in order. Returns the count gathered.
size_t Gather(ForwardReader& reader, unsigned char* out) {
  unsigned char head[12];
  const size_t got = reader.Read(head, 2) ? 2 : 0;
  if (got == 2 && head[0] == 0xFF && head[1] == 0x0A) {
    std::memcpy(out, head, 2);
    const int64_t left = reader.Left();
    const size_t more = left < static_cast<int64_t>(kHeaderBytes - 2) ? static_cast<size_t>(left)
                                                                      : kHeaderBytes - 2;
    return reader.Read(out + 2, more) ? 2 + more : 2;
  }
  if (got != 2 || !reader.Read(head + 2, 10) ||
      std::memcmp(head, kContainerSignature, sizeof head) != 0) {
    return 0;
  }
  size_t gathered = 0;
  const int64_t end = reader.End();
  int64_t at = sizeof kContainerSignature;
  for (uint32_t n = 0; at < end && n < kMaxBoxes && gathered < kHeaderBytes; ++n) {
    unsigned char header[16];
    if (end - at < 8 || !reader.MoveTo(at) || !reader.Read(header, 8)) break;
    uint64_t size = BigEndian32(header);
    const uint32_t type = BigEndian32(header + 4);
    int64_t payload = at + 8;
    if (size == 1) {
      if (!reader.Read(header + 8, 8)) break;
      size = 0;
      for (int i = 8; i < 16; ++i) size = size << 8 | header[i];
      payload += 8;
      if (size < 16) return 0;
    } else if (size != 0 && size < 8) {
      return 0;
    }
    // Size 0: the box runs to the end of the file; a box longer than the file is cut short.
    const int64_t boxEnd =
        size == 0 || size > static_cast<uint64_t>(end - at) ? end : at + static_cast<int64_t>(size);
    const bool whole = type == 0x6A786C63;  // "jxlc"
    const bool part = type == 0x6A786C70;   // "jxlp"
    if (whole || part) {
      int64_t from = payload;
      if (part) {
        unsigned char index[4];
        if (!reader.Read(index, 4)) break;
        from += 4;
      }
      int64_t take = boxEnd - from;
      if (take > static_cast<int64_t>(kHeaderBytes - gathered)) {
        take = static_cast<int64_t>(kHeaderBytes - gathered);
      }
      if (take > 0) {
        if (!reader.MoveTo(from) || !reader.Read(out + gathered, static_cast<size_t>(take))) break;
        gathered += static_cast<size_t>(take);
      }
      if (whole) break;
    }
    at = boxEnd;
  }
  return gathered;
}

}  // namespace

std::optional<PictureSize> ReadJxlSize(ByteSource& source) {
  ForwardReader reader(source);
  unsigned char bytes[kHeaderBytes];
  const size_t size = Gather(reader, bytes);
  const std::optional<Header> header = ReadHeader(bytes, size);
  if (!header || header->orientation > 8) return std::nullopt;
  if (!WithinBrowserPixelLimit(header->width, header->height)) return std::nullopt;
  const auto width = static_cast<int32_t>(header->width);
  const auto height = static_cast<int32_t>(header->height);
  if (header->orientation >= 5) return PictureSize{height, width};
  return PictureSize{width, height};
}

}  // namespace ostrabel
