#include "imaging/probe.h"

#include <cstring>

#include "imaging/loader.h"
#include "imaging/picture_kind.h"
#include "imaging/picture_url.h"

namespace ostrabel {

namespace {

// A picture file whose first bytes are read once, for its kind, and served again from memory to
// the reader that then reads its header.
class HeadFirst final : public ByteSource {
 public:
  explicit HeadFirst(ByteSource& file) : file_(file) {
    headBytes_ = file_.ReadAt(0, head_, sizeof head_);
  }
  std::string_view Head() const { return {head_, headBytes_}; }
  int64_t Size() const override { return file_.Size(); }
  size_t ReadAt(int64_t offset, void* buffer, size_t n) override {
    if (offset < 0 || static_cast<uint64_t>(offset) + n > headBytes_) {
      return file_.ReadAt(offset, buffer, n);
    }
    std::memcpy(buffer, head_ + offset, n);
    return n;
  }

 private:
  ByteSource& file_;
  char head_[kContentHeadBytes];
  size_t headBytes_ = 0;
};

}  // namespace

const std::optional<ProbingMeasure::Found>& ProbingMeasure::Locate(const std::string& fileName) {
  Look& look = looks_[fileName];
  if (look.folder == folder_) return look.found;
  look.folder = folder_;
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

bool ProbingMeasure::Measure(const Found& found, std::optional<PictureSize>& size) {
  // Every picture is looked at, whatever its name: its first bytes decide. Names of the readers
  // that raise their failures are opened as a load, whose failures are their own; the others
  // are read without a lock.
  const std::unique_ptr<PictureFile> file = files_.OpenPicture(
      found.path, found.identity,
      OpensAsLoad(found.path) ? PictureAccess::kForLoad : PictureAccess::kShared);
  if (!file) return false;
  HeadFirst source(*file);
  const PictureKind kind = ReaderFor(found.path, source.Head());
  size = MeasurePicture(source, kind, screenPixelsPerInch_,
                        AlwaysMeasuredName(found.path) ? Refusals::kRaise : Refusals::kQuiet);
  // A .jpg, .bmp or .wmf that holds no picture of the newer kinds goes to its own reader, which
  // refuses what is no picture with the failure it always gave.
  if (!size && OpensAsLoad(found.path) && !AlwaysReadKind(kind)) {
    size = MeasurePicture(source, KindOfName(found.path), screenPixelsPerInch_);
  }
  file->Close();
  return true;
}

std::optional<PictureSize> ProbingMeasure::ProbeImageSize(const PictureName& picture) {
  const std::string fileName(picture.Path);
  const std::optional<Found>& found = Locate(fileName);
  if (!found) {
    report_.PictureNotFound(picture.Written);
    return std::nullopt;
  }
  auto known = pictures_.find(fileName);
  if (known == pictures_.end() || known->second.found.path != found->path ||
      known->second.found.identity != found->identity) {
    // What was known of this name no longer holds; a failure below leaves nothing behind, so a
    // later tag meets it again.
    if (known != pictures_.end()) pictures_.erase(known);
    Picture measured{*found, std::nullopt};
    if (!Measure(*found, measured.size)) {
      // The name led elsewhere by the time it was opened (another file, a device, a link of
      // another user): not found, and nothing of it tallied for this document.
      looks_[fileName].found.reset();
      report_.PictureNotFound(picture.Written);
      return std::nullopt;
    }
    known = pictures_.emplace(fileName, std::move(measured)).first;
  }
  const std::optional<PictureSize>& size = known->second.size;
  if (size) {
    report_.PictureMeasured(picture.Written, *size);
  } else {
    report_.PictureNotSupported(picture.Written);
  }
  return size;
}

int64_t ProbingMeasure::PictureFileBytes(const std::string& path) {
  const std::optional<Found>& found = Locate(path);
  return found ? found->identity.Bytes : 0;
}

}  // namespace ostrabel
