// WebP as Chromium's demuxer takes it: the RIFF header, then either one image chunk (the simple
// file) or a VP8X chunk with its canvas followed by the image or the animation frames. Only chunk
// headers and the first bytes of each image bitstream are read; payloads are skipped.
#include "imaging/webp_reader.h"

#include <cstdint>

#include "common/byte_order.h"
#include "imaging/browser_limit.h"
#include "imaging/forward_reader.h"

namespace ostrabel {
namespace {

constexpr uint32_t FourCc(const char (&name)[5]) {
  return static_cast<uint32_t>(static_cast<unsigned char>(name[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(name[2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(name[3])) << 24;
}

constexpr uint32_t kVp8 = FourCc("VP8 ");
constexpr uint32_t kVp8l = FourCc("VP8L");
constexpr uint32_t kVp8x = FourCc("VP8X");
constexpr uint32_t kAlph = FourCc("ALPH");
constexpr uint32_t kAnim = FourCc("ANIM");
constexpr uint32_t kAnmf = FourCc("ANMF");

constexpr int64_t kRiffHeaderBytes = 12;  // "RIFF", size, "WEBP"
constexpr int64_t kChunkHeaderBytes = 8;  // fourcc, size
constexpr uint32_t kMaxChunkPayload = ~0u - kChunkHeaderBytes - 1;
constexpr uint32_t kVp8xPayload = 10;
constexpr uint32_t kAnimPayload = 6;
constexpr uint32_t kAnmfHeader = 16;
constexpr size_t kVp8FrameHeader = 10;
constexpr size_t kVp8lFrameHeader = 5;
constexpr unsigned char kVp8lSignature = 0x2F;
constexpr uint64_t kMaxImageArea = uint64_t{1} << 32;
// The VP8X flags a file may set (alpha, animation, Exif, ICC, XMP); any other makes it invalid.
constexpr uint8_t kValidFlags = 0x3E;
constexpr uint8_t kAnimationFlag = 0x02;
// Chunks looked at, at most: an animation longer than this is taken on the frames seen.
constexpr int kMaxChunks = 4096;

uint32_t Le24(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16;
}

struct Size64 {
  uint64_t width = 0;
  uint64_t height = 0;
};

enum class Step { kOk, kError, kMore };  // kMore: the file ends before what is needed

struct Chunk {
  uint32_t fourcc = 0;
  uint32_t size = 0;
  int64_t payload = 0;  // offset of the payload
  uint64_t padded = 0;  // size rounded up to an even count
};

class WebpWalk {
 public:
  explicit WebpWalk(ForwardReader& reader) : reader_(reader) {}
  std::optional<PictureSize> Run();

 private:
  Step ReadChunk(int64_t at, Chunk& chunk);
  Step ImageHeader(const Chunk& chunk, Size64& size);
  // One frame's chunks from `at`: an optional ALPH, then VP8 or VP8L. `end` is where the frame's
  // bytes must stop (its ANMF payload, or the RIFF end).
  Step Frame(int64_t& at, int64_t end, Size64& size, bool& found);
  std::optional<PictureSize> Extended(const Chunk& vp8x);

  // What the chunks after VP8X have shown so far.
  struct Extension {
    Size64 canvas;
    bool animation = false;  // the VP8X flag
    bool anim = false;       // an ANIM chunk seen
    int frames = 0;
  };
  // A still picture's frame at `at`, which moves past it: one frame, at the top level, exactly
  // the canvas.
  Step StillFrame(int64_t& at, Extension& extension);
  // An ANMF chunk's frame, inside the canvas; `at` moves to the bytes after the frame's image,
  // which are read as chunks of their own.
  Step AnimationFrame(const Chunk& chunk, int64_t next, Extension& extension, int64_t& at);

  ForwardReader& reader_;
  int64_t riffEnd_ = 0;  // where the RIFF chunk says the file ends
  int64_t dataEnd_ = 0;  // where the bytes at hand end: the RIFF end or the file's, the nearer
};

Step WebpWalk::ReadChunk(int64_t at, Chunk& chunk) {
  unsigned char header[kChunkHeaderBytes];
  if (dataEnd_ - at < kChunkHeaderBytes || !reader_.MoveTo(at) ||
      !reader_.Read(header, sizeof header)) {
    return Step::kMore;
  }
  chunk.fourcc = LittleEndian32(header);
  chunk.size = LittleEndian32(header + 4);
  chunk.payload = at + kChunkHeaderBytes;
  if (chunk.size > kMaxChunkPayload) return Step::kError;
  chunk.padded = uint64_t{chunk.size} + (chunk.size & 1);
  // A chunk must end inside the RIFF chunk, whether or not the file holds it all.
  if (chunk.padded > static_cast<uint64_t>(riffEnd_ - chunk.payload)) return Step::kError;
  return Step::kOk;
}

Step WebpWalk::ImageHeader(const Chunk& chunk, Size64& size) {
  unsigned char header[kVp8FrameHeader];
  const size_t need = chunk.fourcc == kVp8 ? kVp8FrameHeader : kVp8lFrameHeader;
  if (dataEnd_ - chunk.payload < static_cast<int64_t>(need) || chunk.size < need) {
    return dataEnd_ - chunk.payload < static_cast<int64_t>(chunk.padded) ? Step::kMore
                                                                         : Step::kError;
  }
  if (!reader_.MoveTo(chunk.payload) || !reader_.Read(header, need)) return Step::kMore;
  if (chunk.fourcc == kVp8) {
    // Frame tag: key frame bit (0 for a key frame), version, show bit, first partition's length;
    // then the start code and the 14-bit width and height (the top two bits scale, unused).
    const uint32_t tag = Le24(header);
    const bool keyFrame = (tag & 1) == 0;
    const uint32_t profile = (tag >> 1) & 7;
    const bool shown = ((tag >> 4) & 1) != 0;
    const uint32_t partition = tag >> 5;
    if (!keyFrame || profile > 3 || !shown || partition >= chunk.size) return Step::kError;
    if (header[3] != 0x9D || header[4] != 0x01 || header[5] != 0x2A) return Step::kError;
    size.width = LittleEndian16(header + 6) & 0x3FFF;
    size.height = LittleEndian16(header + 8) & 0x3FFF;
    if (size.width == 0 || size.height == 0) return Step::kError;
    return Step::kOk;
  }
  // Lossless: the signature, then 14 bits of width - 1, 14 of height - 1, the alpha bit and a
  // version of 3 bits that must be 0.
  if (header[0] != kVp8lSignature) return Step::kError;
  const uint32_t bits = LittleEndian32(header + 1);
  if ((bits >> 29) != 0) return Step::kError;
  size.width = (bits & 0x3FFF) + 1;
  size.height = ((bits >> 14) & 0x3FFF) + 1;
  return Step::kOk;
}

Step WebpWalk::Frame(int64_t& at, int64_t end, Size64& size, bool& found) {
  bool alpha = false;
  found = false;
  while (at < end) {
    Chunk chunk;
    if (end - at < kChunkHeaderBytes) return Step::kMore;
    const Step read = ReadChunk(at, chunk);
    if (read != Step::kOk) return read;
    if (chunk.fourcc == kAlph && !alpha) {
      alpha = true;
    } else if ((chunk.fourcc == kVp8 || chunk.fourcc == kVp8l) && !found) {
      // A lossless bitstream carries its own alpha: an ALPH before it is an error.
      if (chunk.fourcc == kVp8l && alpha) return Step::kError;
      const Step header = ImageHeader(chunk, size);
      if (header != Step::kOk) return header;
      found = true;
      at = chunk.payload + static_cast<int64_t>(chunk.padded);
      return dataEnd_ < at ? Step::kMore : Step::kOk;
    } else {
      return Step::kOk;  // the frame ends at the first chunk that is not its own
    }
    at = chunk.payload + static_cast<int64_t>(chunk.padded);
  }
  return at > dataEnd_ ? Step::kMore : Step::kOk;
}

Step WebpWalk::StillFrame(int64_t& at, Extension& extension) {
  if (extension.anim || extension.animation || extension.frames > 0) return Step::kError;
  Size64 size;
  bool found = false;
  const Step step = Frame(at, riffEnd_, size, found);
  if (step == Step::kError) return step;
  if (found && (size.width != extension.canvas.width || size.height != extension.canvas.height)) {
    return Step::kError;
  }
  if (step == Step::kMore) return step;
  if (!found) return Step::kError;
  ++extension.frames;
  return Step::kOk;
}

Step WebpWalk::AnimationFrame(const Chunk& chunk, int64_t next, Extension& extension, int64_t& at) {
  if (!extension.anim || chunk.size < kAnmfHeader) return Step::kError;
  unsigned char header[kAnmfHeader];
  if (dataEnd_ - chunk.payload < static_cast<int64_t>(kAnmfHeader) ||
      !reader_.MoveTo(chunk.payload) || !reader_.Read(header, sizeof header)) {
    return Step::kMore;
  }
  const uint64_t x = uint64_t{Le24(header)} * 2;
  const uint64_t y = uint64_t{Le24(header + 3)} * 2;
  Size64 size{uint64_t{Le24(header + 6)} + 1, uint64_t{Le24(header + 9)} + 1};
  if (size.width * size.height >= kMaxImageArea) return Step::kError;
  int64_t inner = chunk.payload + kAnmfHeader;
  bool found = false;
  const Step step = Frame(inner, next, size, found);
  if (step == Step::kError) return step;
  if (found && extension.animation &&
      (x + size.width > extension.canvas.width || y + size.height > extension.canvas.height)) {
    return Step::kError;
  }
  if (step == Step::kMore) return step;
  if (found && extension.animation) ++extension.frames;
  at = inner;
  return Step::kOk;
}

std::optional<PictureSize> WebpWalk::Extended(const Chunk& vp8x) {
  if (vp8x.size < kVp8xPayload) return std::nullopt;
  unsigned char payload[kVp8xPayload];
  if (dataEnd_ - vp8x.payload < static_cast<int64_t>(vp8x.padded) ||
      !reader_.MoveTo(vp8x.payload) || !reader_.Read(payload, sizeof payload)) {
    return std::nullopt;
  }
  const uint8_t flags = payload[0];
  Extension extension;
  extension.canvas = Size64{uint64_t{Le24(payload + 4)} + 1, uint64_t{Le24(payload + 7)} + 1};
  const Size64& canvas = extension.canvas;
  if (canvas.width * canvas.height >= kMaxImageArea) return std::nullopt;
  if ((flags & ~kValidFlags) != 0) return std::nullopt;
  extension.animation = (flags & kAnimationFlag) != 0;

  bool complete = true;  // false once the file ends before the RIFF chunk does
  int64_t at = vp8x.payload + static_cast<int64_t>(vp8x.padded);
  for (int chunks = 0; at < riffEnd_ && chunks < kMaxChunks; ++chunks) {
    Chunk chunk;
    Step step = ReadChunk(at, chunk);
    if (step == Step::kOk) {
      const int64_t next = chunk.payload + static_cast<int64_t>(chunk.padded);
      if (chunk.fourcc == kVp8x) return std::nullopt;
      if (chunk.fourcc == kAlph || chunk.fourcc == kVp8 || chunk.fourcc == kVp8l) {
        step = StillFrame(at, extension);
      } else if (chunk.fourcc == kAnmf) {
        step = AnimationFrame(chunk, next, extension, at);
      } else {
        if (chunk.fourcc == kAnim) {
          if (chunk.size < kAnimPayload) return std::nullopt;
          extension.anim = true;
        }
        step = next > dataEnd_ ? Step::kMore : Step::kOk;
        at = next;
      }
    }
    if (step == Step::kError) return std::nullopt;
    if (step == Step::kMore) {
      complete = false;
      break;
    }
  }
  // A whole file needs a frame; a cut one is shown on its canvas as far as it goes.
  if (complete && extension.frames == 0) return std::nullopt;
  if (!WithinBrowserPixelLimit(canvas.width, canvas.height)) return std::nullopt;
  return PictureSize{static_cast<int32_t>(canvas.width), static_cast<int32_t>(canvas.height)};
}

std::optional<PictureSize> WebpWalk::Run() {
  unsigned char header[kRiffHeaderBytes];
  if (!reader_.Read(header, sizeof header)) return std::nullopt;
  if (LittleEndian32(header) != FourCc("RIFF") || LittleEndian32(header + 8) != FourCc("WEBP")) {
    return std::nullopt;
  }
  const uint32_t riffSize = LittleEndian32(header + 4);
  if (riffSize < kChunkHeaderBytes || riffSize > kMaxChunkPayload) return std::nullopt;
  riffEnd_ = kChunkHeaderBytes + int64_t{riffSize};
  dataEnd_ = riffEnd_ < reader_.End() ? riffEnd_ : reader_.End();

  Chunk first;
  if (ReadChunk(kRiffHeaderBytes, first) != Step::kOk) return std::nullopt;
  if (first.fourcc == kVp8x) return Extended(first);
  if (first.fourcc != kVp8 && first.fourcc != kVp8l && first.fourcc != kAlph) return std::nullopt;
  // A simple file: its one frame gives the size, even when the file ends inside the bitstream.
  int64_t at = kRiffHeaderBytes;
  Size64 size;
  bool found = false;
  if (Frame(at, riffEnd_, size, found) == Step::kError || !found) return std::nullopt;
  if (!WithinBrowserPixelLimit(size.width, size.height)) return std::nullopt;
  return PictureSize{static_cast<int32_t>(size.width), static_cast<int32_t>(size.height)};
}

}  // namespace

std::optional<PictureSize> ReadWebpSize(ByteSource& source) {
  ForwardReader reader(source);
  return WebpWalk(reader).Run();
}

}  // namespace ostrabel
