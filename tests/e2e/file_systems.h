// Real file systems for the end-to-end tests: loop images (ext4, ext4 with whole-second times,
// ext2, xfs, btrfs), tmpfs, overlayfs, and FUSE (sshfs over SFTP to a throw-away sshd on
// 127.0.0.1, bindfs, fusefat). Each is mounted in a mount namespace of the test process's own,
// so nothing outside sees it and nothing outlives the process. Where the system refuses a step
// (no CAP_SYS_ADMIN, no /dev/fuse, a tool missing) the object says why, and the test skips with
// that reason.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace ostrabel::test {

enum class FsKind {
  kExt4,
  kExt4WholeSeconds,  // 128-byte inodes: times without nanoseconds
  kExt2,              // no fallocate, no O_TMPFILE... (O_TMPFILE works; fallocate does not)
  kXfs,
  kBtrfs,
  kTmpfs,
  kOverlay,  // the site in the lower layer, seen through the merged folder
  kSshfs,    // the served folder on an ext4 image
  kBindfs,   // a FUSE passthrough of a plain folder
  kFusefat,  // a FAT image through FUSE: no owners, no links, fixed permissions
};

const char* FsName(FsKind kind);

// A shell command's exit status and everything it printed (standard output and errors).
struct ShellResult {
  int status = -1;
  std::string output;
};
ShellResult Shell(const std::string& command);
// Quotes a word for a shell.
std::string Quoted(const std::string& word);

// Makes the test process's mounts its own (once per process). Empty, or the refusal quoted.
std::string OwnMountNamespace();

class MountedFs {
 public:
  // Mounts a file system of `kind` of about `megabytes` (images and tmpfs; FUSE kinds over a
  // plain folder take no size unless `megabytes` asks for an image behind them).
  explicit MountedFs(FsKind kind, int megabytes = 64);
  ~MountedFs();
  MountedFs(const MountedFs&) = delete;
  MountedFs& operator=(const MountedFs&) = delete;

  // Empty when mounted; else why not, quoting the system's refusal.
  const std::string& Refusal() const { return refusal_; }
  FsKind Kind() const { return kind_; }
  // The folder to work in (for overlayfs the merged view).
  const std::string& Path() const { return path_; }
  // Behind the mount: the served folder (sshfs), the source (bindfs), the upper layer (overlay).
  const std::string& Backing() const { return backing_; }
  // The lower layer (overlay), where a site is put before it is mounted: see Remount.
  const std::string& Lower() const { return lower_; }
  // The folder where files are laid out before a test: Lower() for overlay, else Path().
  const std::string& Stage() const { return lower_.empty() ? path_ : lower_; }
  // Overlay: mounts again, so what was put into the lower layer shows; others: nothing.
  void Remount();
  // Bytes free for an ordinary user (of the served image for sshfs).
  uint64_t FreeBytes() const;
  // Fills the file system (the served image for sshfs) with a file outside the site folder until
  // about `bytes` stay free; false where it cannot.
  bool FillUntilFree(uint64_t bytes);
  // Flushes caches that could hide what is on the disk (FUSE attribute caches excepted).
  void Sync() const;

 private:
  std::string Mount();
  std::string MountImage(const std::string& mkfs, const std::string& options);
  std::string StartSshd();

  FsKind kind_;
  int megabytes_;
  TempDir scratch_;
  std::string refusal_;
  std::string path_, backing_, lower_, image_, imageMount_;
  std::vector<std::string> mounts_;  // unmounted last first
  pid_t sshd_ = -1;
  int sshPort_ = 0;
};

// Every kind, for tables.
std::vector<FsKind> AllFsKinds();

}  // namespace ostrabel::test
