/*
 * Sets up throwaway file systems of a chosen kind for tests: loop-mounted images formatted with
 * mkfs, tmpfs, overlayfs, or FUSE mounts (sshfs served by a local sshd, bindfs, fusefat). All of
 * this happens inside a private mount namespace that the process enters once. A missing tool or
 * right never fails the test; it comes back as a refusal string. MountedFs's constructor enters
 * the namespace and then calls Mount, which sets path_ (the "site" folder a test writes into) and
 * imageMount_ (where free space is measured and filler is written), and records each mount in
 * mounts_ so the destructor can undo them. Shell and Quoted run the shell commands that all of
 * this relies on.
 */
#include "e2e/file_systems.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

// Declared so that posix_spawn can hand the test process's own environment to sshd.
extern char** environ;

namespace ostrabel::test {

// The switch covers every enumerator, so "?" is returned only for a value outside the enum.
const char* FsName(FsKind kind) {
  switch (kind) {
    case FsKind::kExt4:
      return "ext4";
    case FsKind::kExt4WholeSeconds:
      return "ext4 with whole-second times";
    case FsKind::kExt2:
      return "ext2";
    case FsKind::kXfs:
      return "xfs";
    case FsKind::kBtrfs:
      return "btrfs";
    case FsKind::kTmpfs:
      return "tmpfs";
    case FsKind::kOverlay:
      return "overlayfs";
    case FsKind::kSshfs:
      return "sshfs";
    case FsKind::kBindfs:
      return "bindfs";
    case FsKind::kFusefat:
      return "fusefat";
  }
  return "?";
}

std::vector<FsKind> AllFsKinds() {
  return {
      FsKind::kExt4,  FsKind::kExt4WholeSeconds, FsKind::kExt2,  FsKind::kXfs,    FsKind::kBtrfs,
      FsKind::kTmpfs, FsKind::kOverlay,          FsKind::kSshfs, FsKind::kBindfs, FsKind::kFusefat};
}

// Wraps the word in single quotes; each embedded quote closes the quoting, adds an escaped quote
// and reopens it, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

ShellResult Shell(const std::string& command) {
  ShellResult result;
  // The subshell makes 2>&1 apply to the whole command, including every part of a && chain, so
  // error text from any step lands in output.
  FILE* pipe = popen(("( " + command + " ) 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    result.output.append(buffer, got);
  }
  const int status = pclose(pipe);
  // Follows the shell convention: the exit code, or 128 plus the signal number when the command
  // was killed.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  while (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
  return result;
}

// The lambda runs only on the first call; every later call returns the same string, and an empty
// string means the namespace is ready.
std::string OwnMountNamespace() {
  static const std::string refusal = [] {
    if (unshare(CLONE_NEWNS) != 0) {
      return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    }
    // Mounts made from here on stay in this namespace.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("mount --make-rprivate /: ") + std::strerror(errno);
    }
    return std::string();
  }();
  return refusal;
}

namespace {

bool HasCommand(const std::string& command) {
  return Shell("command -v " + command).status == 0;
}

// A TCP port on 127.0.0.1 that nobody listens on now.
int FreePort() {
  const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Binding to port 0 lets the kernel pick a free port, which getsockname reads back; port stays 0
  // when either call fails.
  int port = 0;
  if (bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(handle);
  return port;
}

// A connect only succeeds once something listens on the port; StartSshd uses this to poll for
// readiness.
bool Accepts(int port) {
  const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(handle);
  return ok;
}

}  // namespace

MountedFs::MountedFs(FsKind kind, int megabytes) : kind_(kind), megabytes_(megabytes) {
  // Opens the scratch folder to other users so that the mounts beneath it can be reached from
  // accounts other than the owner.
  chmod(scratch_.Path().c_str(), 0755);
  refusal_ = OwnMountNamespace();
  // Mount is tried only when the namespace is in place, so refusal_ holds the first reason that
  // stopped the setup.
  if (refusal_.empty()) refusal_ = Mount();
}

MountedFs::~MountedFs() {
  // Unmounts in reverse order, so a mount stacked on an earlier one (sshfs above its ext4 image)
  // goes first; if a mount is busy, a lazy unmount detaches it.
  for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
    Shell("umount " + Quoted(*it) + " || umount -l " + Quoted(*it));
  }
  if (sshd_ > 0) {
    kill(sshd_, SIGTERM);
    waitpid(sshd_, nullptr, 0);
  }
}

// Creates a sparse file of megabytes_ MB, formats it and loop-mounts it at image-root. The options
// string is appended straight after "loop", so it must be empty or begin with a comma. The mount
// is recorded only on success.
std::string MountedFs::MountImage(const std::string& mkfs, const std::string& options) {
  image_ = scratch_ / "image";
  imageMount_ = scratch_ / "image-root";
  mkdir(imageMount_.c_str(), 0755);
  ShellResult made = Shell("truncate -s " + std::to_string(megabytes_) + "M " + Quoted(image_) +
                           " && " + mkfs + " " + Quoted(image_));
  if (made.status != 0) return mkfs + ": " + made.output;
  ShellResult mounted =
      Shell("mount -o loop" + options + " " + Quoted(image_) + " " + Quoted(imageMount_));
  if (mounted.status != 0) return "mount -o loop: " + mounted.output;
  mounts_.push_back(imageMount_);
  chmod(imageMount_.c_str(), 0755);
  return "";
}

std::string MountedFs::StartSshd() {
  for (const char* tool : {"/usr/sbin/sshd", "ssh-keygen", "sshfs", "ssh"}) {
    if (!HasCommand(tool)) return std::string(tool) + " is not installed";
  }
  const std::string keys = scratch_ / "ssh";
  mkdir(keys.c_str(), 0700);
  // Creates a host key and a user key, and the user's public key becomes the only authorized key.
  ShellResult made =
      Shell("ssh-keygen -q -t ed25519 -N '' -f " + Quoted(keys + "/host") +
            " && ssh-keygen -q -t ed25519 -N '' -f " + Quoted(keys + "/user") + " && cp " +
            Quoted(keys + "/user.pub") + " " + Quoted(keys + "/authorized"));
  if (made.status != 0) return "ssh-keygen: " + made.output;
  sshPort_ = FreePort();
  // The daemon listens only on loopback, at the port just chosen, and serves sftp internally,
  // which is what sshfs talks to.
  WriteFileBytes(keys + "/config", "Port " + std::to_string(sshPort_) +
                                       "\nListenAddress 127.0.0.1\nHostKey " + keys +
                                       "/host\nAuthorizedKeysFile " + keys +
                                       "/authorized\nPidFile none\nStrictModes no\nUsePAM no\n"
                                       "PermitRootLogin prohibit-password\n"
                                       "Subsystem sftp internal-sftp\n");
  // sshd insists on its privilege separation folder.
  mkdir("/run/sshd", 0755);
  // -D keeps sshd in the foreground, so sshd_ is the daemon itself, and -e sends its log to
  // stderr.
  std::vector<std::string> argv = {"/usr/sbin/sshd", "-D", "-e", "-f", keys + "/config"};
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string log = keys + "/log";
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // stderr is pointed at the log file opened as stdout, so sshd's -e output ends up in the log.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int rc = posix_spawn(&sshd_, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    sshd_ = -1;
    return std::string("sshd: ") + std::strerror(rc);
  }
  // Polls every 20 ms for up to 10 s; if sshd exits first, its log becomes the refusal.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Accepts(sshPort_)) {
    if (waitpid(sshd_, nullptr, WNOHANG) == sshd_) {
      sshd_ = -1;
      return "sshd ended: " + ReadFileBytes(log);
    }
    if (std::chrono::steady_clock::now() > deadline) return "sshd does not listen";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

std::string MountedFs::Mount() {
  const std::string mountPoint = scratch_ / "mnt";
  mkdir(mountPoint.c_str(), 0755);
  std::string refusal;
  const bool fuse =
      kind_ == FsKind::kSshfs || kind_ == FsKind::kBindfs || kind_ == FsKind::kFusefat;
  // The three FUSE kinds need read-write access to /dev/fuse.
  if (fuse && access("/dev/fuse", R_OK | W_OK) != 0) {
    return std::string("/dev/fuse: ") + std::strerror(errno);
  }
  switch (kind_) {
    case FsKind::kExt4:
      refusal = MountImage("mkfs.ext4 -q -F -m 0", "");
      break;
    case FsKind::kExt4WholeSeconds:
      refusal = MountImage("mkfs.ext4 -q -F -m 0 -I 128", "");
      break;
    case FsKind::kExt2:
      refusal = MountImage("mkfs.ext2 -q -F -m 0", "");
      break;
    case FsKind::kXfs:
      // xfs wants 300 MB at least; the image is sparse.
      if (megabytes_ < 320) megabytes_ = 320;
      refusal = MountImage("mkfs.xfs -q -f", "");
      break;
    case FsKind::kBtrfs:
      if (megabytes_ < 256) megabytes_ = 256;
      refusal = MountImage("mkfs.btrfs -q -f", "");
      break;
    case FsKind::kTmpfs: {
      ShellResult mounted = Shell("mount -t tmpfs -o size=" + std::to_string(megabytes_) +
                                  "m,mode=0755 tmpfs " + Quoted(mountPoint));
      if (mounted.status != 0) return "mount -t tmpfs: " + mounted.output;
      mounts_.push_back(mountPoint);
      imageMount_ = mountPoint;
      break;
    }
    // The site folder exists in the lower layer, so path_ (mnt/site) is a merged folder whose
    // writes land in backing_. imageMount_ is the scratch folder, so free space is measured on the
    // disk beneath. Remount does the mounting and sets refusal_ itself.
    case FsKind::kOverlay:
      lower_ = scratch_ / "lower";
      backing_ = scratch_ / "upper";
      mkdir(lower_.c_str(), 0755);
      mkdir(backing_.c_str(), 0755);
      mkdir((scratch_ / "work").c_str(), 0755);
      path_ = mountPoint + "/site";
      lower_ += "/site";
      mkdir(lower_.c_str(), 0755);
      imageMount_ = scratch_.Path();
      Remount();
      return refusal_;
    // An ext4 image is served back over ssh; the mount point maps backing_ directly, so path_ is
    // the mount point itself rather than a site folder inside it.
    case FsKind::kSshfs: {
      refusal = MountImage("mkfs.ext4 -q -F -m 0", "");
      if (!refusal.empty()) return refusal;
      refusal = StartSshd();
      if (!refusal.empty()) return refusal;
      backing_ = imageMount_ + "/site";
      mkdir(backing_.c_str(), 0755);
      ShellResult mounted = Shell(
          "sshfs -o IdentityFile=" + Quoted(scratch_ / "ssh/user") +
          ",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes,LogLevel=ERROR,"
          "allow_other,default_permissions,port=" +
          std::to_string(sshPort_) + " root@127.0.0.1:" + Quoted(backing_) + " " +
          Quoted(mountPoint));
      if (mounted.status != 0) return "sshfs: " + mounted.output;
      mounts_.push_back(mountPoint);
      path_ = mountPoint;
      return "";
    }
    case FsKind::kBindfs: {
      if (!HasCommand("bindfs")) return "bindfs is not installed";
      // bindfs mirrors backing_, so free space is measured and syncs are made on backing_, while
      // the test writes through mnt/site.
      backing_ = scratch_ / "source";
      mkdir(backing_.c_str(), 0755);
      mkdir((backing_ + "/site").c_str(), 0755);
      ShellResult mounted =
          Shell("bindfs -o allow_other " + Quoted(backing_) + " " + Quoted(mountPoint));
      if (mounted.status != 0) return "bindfs: " + mounted.output;
      mounts_.push_back(mountPoint);
      imageMount_ = backing_;
      break;
    }
    case FsKind::kFusefat: {
      if (!HasCommand("fusefat") || !HasCommand("mkfs.fat")) {
        return "fusefat or mkfs.fat is not installed";
      }
      image_ = scratch_ / "image";
      ShellResult made =
          Shell("mkfs.fat -C " + Quoted(image_) + " " + std::to_string(megabytes_ * 1024));
      if (made.status != 0) return "mkfs.fat: " + made.output;
      ShellResult mounted = Shell("fusefat -o rw+,allow_other " + Quoted(image_) + " " +
                                  Quoted(mountPoint) + " >/dev/null");
      if (mounted.status != 0) return "fusefat: " + mounted.output;
      mounts_.push_back(mountPoint);
      imageMount_ = mountPoint;
      break;
    }
  }
  if (!refusal.empty()) return refusal;
  // The site folder was already made in backing_, so it is not created through the mount.
  if (kind_ == FsKind::kBindfs) {
    path_ = mountPoint + "/site";
    return "";
  }
  // For tmpfs and fusefat, imageMount_ is the mount point; for loop images it is image-root.
  path_ = imageMount_ + "/site";
  if (mkdir(path_.c_str(), 0755) != 0) return "mkdir " + path_ + ": " + std::strerror(errno);
  return "";
}

void MountedFs::Remount() {
  // Only overlayfs can be remounted. A failed mount sets refusal_ and leaves mounts_ empty, so the
  // destructor does not try to unmount it.
  if (kind_ != FsKind::kOverlay || !refusal_.empty()) return;
  const std::string mountPoint = scratch_ / "mnt";
  if (!mounts_.empty()) {
    Shell("umount " + Quoted(mountPoint));
    mounts_.clear();
  }
  ShellResult mounted = Shell("mount -t overlay overlay -o lowerdir=" + Quoted(scratch_ / "lower") +
                              ",upperdir=" + Quoted(backing_) +
                              ",workdir=" + Quoted(scratch_ / "work") + " " + Quoted(mountPoint));
  if (mounted.status != 0) {
    refusal_ = "mount -t overlay: " + mounted.output;
    return;
  }
  mounts_.push_back(mountPoint);
}

uint64_t MountedFs::FreeBytes() const {
  struct statvfs info {};
  if (statvfs(imageMount_.c_str(), &info) != 0) return 0;
  // Counts only the blocks that an unprivileged user may take (f_bavail), in fragment-size units;
  // returns 0 when statvfs fails.
  return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

// Grows a single filler file until at most bytes plus 4096 are free, over at most 8 rounds. For
// example, with 10 MB free and a target of 2 MB, the first round asks for 8 MB; metadata may use
// some of that space, and the next round measures again.
bool MountedFs::FillUntilFree(uint64_t bytes) {
  // Only a file system of the test's own: bindfs and overlayfs lie on the machine's own disk.
  if (imageMount_.empty() || kind_ == FsKind::kBindfs || kind_ == FsKind::kOverlay) return false;
  const std::string filler = imageMount_ + "/filler";
  const int handle = open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (handle < 0) return false;
  // In steps, since metadata takes some of what each step asks for.
  for (int round = 0; round < 8; ++round) {
    Sync();
    const uint64_t free = FreeBytes();
    if (free <= bytes + 4096) break;
    struct stat info {};
    fstat(handle, &info);
    const uint64_t more = free - bytes;
    // When posix_fallocate fails (ext2 has no fallocate, for example), the fallback writes zeros
    // until the disk stops taking them.
    if (posix_fallocate(handle, info.st_size, static_cast<off_t>(more)) != 0) {
      // Where the disk will not take all of it, write what it takes.
      std::string zeros(65536, '\0');
      uint64_t left = more;
      // Positions at the current end so that the zeros extend the file instead of overwriting it.
      lseek(handle, info.st_size, SEEK_SET);
      while (left > 0) {
        const ssize_t put = write(handle, zeros.data(), left < zeros.size() ? left : zeros.size());
        if (put <= 0) break;
        left -= static_cast<uint64_t>(put);
      }
    }
  }
  fsync(handle);
  close(handle);
  Sync();
  // Counts as filled when the free space is within 64 KiB of the target.
  return FreeBytes() <= bytes + 65536;
}

void MountedFs::Sync() const {
  // sync -f flushes the whole file system holding imageMount_, so the free counts that follow
  // reflect pending writes.
  if (!imageMount_.empty()) Shell("sync -f " + Quoted(imageMount_));
}

}  // namespace ostrabel::test
