#include "platform/posix/document_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "common/error_codes.h"
#include "common/errors.h"
#include "platform/posix/spill_file.h"
#include "platform/system_errors.h"

namespace ostrabel::posix {
namespace {

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
// As many symbolic links in a row as the kernel follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

// Test hook: with OSTRABEL_TEST_PAUSE_BEFORE_SAVE naming a FIFO, every save first waits until a
// test has opened that FIFO for writing and closed it again, so the test can act between the read
// and the save of a document. Unset, it costs one getenv per document.
void PauseBeforeSaving() {
  const char* fifo = getenv("OSTRABEL_TEST_PAUSE_BEFORE_SAVE");
  if (fifo == nullptr || *fifo == '\0') return;
  const int handle = open(fifo, O_RDONLY | O_CLOEXEC);
  if (handle < 0) return;
  char byte;
  for (;;) {
    const ssize_t got = read(handle, &byte, 1);
    if (got == 0 || (got < 0 && errno != EINTR)) break;
  }
  close(handle);
}

}  // namespace

PosixDocumentFile::PosixDocumentFile(const std::string& name, int currentFolder, bool lookOnly)
    : lookOnly_(lookOnly) {
  if (!NameIsUsable(name)) RaiseCode(kFileNotFound, RaiseSite());
  const PathParts parts = SplitPath(name);
  // A name the folder listed that is missing when looked up: another program replaced the page
  // at that instant, which a FUSE file system (sshfs) does not show as one step. Looked up
  // again a few times, a millisecond apart, before it counts as gone.
  for (int attempt = 1;; ++attempt) {
    if (parts.folder.empty() && currentFolder >= 0) {
      folder_ = currentFolder;
    } else {
      ownedFolder_ = OpenFolder(AT_FDCWD, parts.folder);
      folder_ = ownedFolder_.Get();
    }
    name_ = parts.name;
    linkFolder_ = HandleGuard();
    try {
      Open();
      break;
    } catch (const EInOutError& failure) {
      if (failure.Code() != kFileNotFound || attempt == 4) throw;
    }
    const struct timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
  }
  Read();
}

std::unique_ptr<SpillFile> PosixDocumentFile::OpenSpill() {
  // A look leaves the site's disk alone: not even an anonymous file goes there.
  return OpenSpillIn(lookOnly_ ? -1 : folder_);
}

struct stat PosixDocumentFile::FollowLinks(std::vector<uid_t>& linkOwners) {
  struct stat info;
  for (int links = 0;; ++links) {
    if (fstatat(folder_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      RaiseLastError(RaiseSite());
    }
    if (!S_ISLNK(info.st_mode)) return info;
    if (links == kMaxLinks) RaiseCode(kPathNotFound, RaiseSite());
    if (links == 0) {
      linkFolder_ = HandleGuard(fcntl(folder_, F_DUPFD_CLOEXEC, 0));
      if (!linkFolder_.Held()) RaiseLastError(RaiseSite());
      linkName_ = name_;
      link_ = info;
    }
    linkOwners.push_back(info.st_uid);
    std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t length = readlinkat(folder_, name_.c_str(), target.data(), target.size());
    if (length < 0) RaiseLastError(RaiseSite());
    // A link that grew since its size was taken is no longer the link we looked at.
    if (static_cast<size_t>(length) == target.size()) RaiseCode(kSharingViolation, RaiseSite());
    target.resize(static_cast<size_t>(length));
    const PathParts parts = SplitPath(target);
    ownedFolder_ = OpenFolder(folder_, parts.folder);
    folder_ = ownedFolder_.Get();
    name_ = parts.name.empty() ? "." : parts.name;
  }
}

// Finds the file, following symbolic links only where their owner is to be trusted, and opens
// it for reading only: a save opens it for writing when it writes (overlayfs copies a page up
// on such an open, and watchers see every page opened for writing as changed).
void PosixDocumentFile::Open() {
  std::vector<uid_t> linkOwners;
  const struct stat info = FollowLinks(linkOwners);
  // A folder, FIFO, device or socket is no document; none of them is even opened.
  if (!S_ISREG(info.st_mode)) RaiseCode(kAccessDenied, RaiseSite());
  // A link is followed only when its owner is us or the owner of the file it points to, as the
  // kernel does in sticky folders: so nobody can point the run at a file they cannot write.
  for (const uid_t owner : linkOwners) {
    if (owner != Runner() && owner != info.st_uid) RaiseCode(kAccessDenied, RaiseSite());
  }
  // Reading moves the access time unless the owner (or root) asks it not to.
  const bool mayKeepTime = Runner() == 0 || Runner() == info.st_uid;
  const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  const int handle = OpenQuietly(folder_, name_.c_str(), flags, mayKeepTime);
  if (handle < 0) RaiseLastError(RaiseSite());
  file_ = HandleGuard(handle);
  if (!TryLock(handle, LOCK_SH)) RaiseLastError(RaiseSite());
  // The state under the lock, which the save compares with: a change from here on, during the
  // read too, keeps the document from being saved.
  if (fstat(handle, &read_) != 0) RaiseLastError(RaiseSite());
  // Swapped between the look and the open: what was checked is not what was opened.
  if (!S_ISREG(read_.st_mode)) RaiseCode(kAccessDenied, RaiseSite());
  if (!SameFile(read_, info)) RaiseCode(kSharingViolation, RaiseSite());
}

void PosixDocumentFile::Read() {
  // One byte beyond the size the file had: reading into it tells a file that grew meanwhile
  // from one that ended, without enlarging (and copying) the buffer for every document.
  content_.resize(static_cast<size_t>(read_.st_size) + 1);
  size_t total = 0;
  for (;;) {
    if (total == content_.size()) content_.resize(total + 65536);  // the file may have grown
    const ssize_t got = read(file_.Get(), content_.data() + total, content_.size() - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      // sshfs answers so for a file another program replaced since it was opened.
      if (errno == ENOENT || errno == ESTALE) RaiseCode(kSharingViolation, RaiseSite());
      RaiseLastError(RaiseSite());
    }
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  content_.resize(total);
  // Another size than the file had: it changed while it was read, and what was read is what
  // the save must find.
  if (total != static_cast<size_t>(read_.st_size) && fstat(file_.Get(), &read_) != 0) {
    RaiseLastError(RaiseSite());
  }
}

bool PosixDocumentFile::MayWrite() const {
  // Without any write bit a document is refused for saving, also for root.
  return (read_.st_mode & kAnyWriteBit) != 0 &&
         faccessat(folder_, name_.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

void PosixDocumentFile::KeepUnchanged() {
  // A look meets the refusal a run would meet, without a lock or an open for writing.
  if (lookOnly_) {
    if (!MayWrite()) RaiseCode(kAccessDenied, RaiseSite());
    return;
  }
  PrepareToSave();
}

// What every save checks before it writes anything, also when nothing is to be written: the
// right to write, the exclusive lock, and that the name still holds the file as it was read.
void PosixDocumentFile::PrepareToSave() {
  PauseBeforeSaving();
  if (lookOnly_ || !MayWrite()) RaiseCode(kAccessDenied, RaiseSite());
  if (!TryLock(file_.Get(), LOCK_EX)) RaiseLastError(RaiseSite());
  CheckUnchangedSinceRead();
}

void PosixDocumentFile::CheckSameBytes(int handle, std::string_view asRead) {
  if (!HoldsExactly(handle, asRead)) RaiseCode(kSharingViolation, RaiseSite());
}

// Another process that wrote to the file, or put something else under its name (or under the
// link's), since it was read: its work is kept and the run ends with code 32.
void PosixDocumentFile::CheckUnchangedSinceRead() const {
  struct stat now;
  if (fstat(file_.Get(), &now) != 0) {
    // sshfs answers so for a file another program replaced since it was opened.
    if (errno == ENOENT || errno == ESTALE) RaiseCode(kSharingViolation, RaiseSite());
    RaiseLastError(RaiseSite());
  }
  struct stat named;
  const bool same =
      now.st_size == read_.st_size && now.st_ctim.tv_sec == read_.st_ctim.tv_sec &&
      now.st_ctim.tv_nsec == read_.st_ctim.tv_nsec &&
      fstatat(folder_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, now) &&
      (!linkFolder_.Held() ||
       (fstatat(linkFolder_.Get(), linkName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(named, link_)));
  if (!same) RaiseCode(kSharingViolation, RaiseSite());
}

}  // namespace ostrabel::posix
