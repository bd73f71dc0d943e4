#include "imaging/loader.h"

#include "imaging/bmp_reader.h"
#include "imaging/jpeg_reader.h"
#include "imaging/metafile_reader.h"

namespace ostrabel {

namespace {

// The file as its readers see it: its true length, but nothing past the bound to read.
class BoundedSource final : public ByteSource {
 public:
  explicit BoundedSource(ByteSource& source) : source_(source) {}
  int64_t Size() const override { return source_.Size(); }
  size_t ReadAt(int64_t offset, void* buffer, size_t n) override {
    if (offset < 0 || offset >= kPictureReadBound) return 0;
    const int64_t left = kPictureReadBound - offset;
    if (static_cast<int64_t>(n) > left) n = static_cast<size_t>(left);
    return source_.ReadAt(offset, buffer, n);
  }

 private:
  ByteSource& source_;
};

}  // namespace

PictureSize LoadPicture(ByteSource& source, PictureKind kind, int32_t screenPixelsPerInch) {
  BoundedSource bounded(source);
  if (kind == PictureKind::kJpeg) return ReadJpegSize(bounded);
  if (kind == PictureKind::kBitmap) return ReadBitmapSize(bounded);
  return ReadMetafileSize(bounded, screenPixelsPerInch);
}

}  // namespace ostrabel
