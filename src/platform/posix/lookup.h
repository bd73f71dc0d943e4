// Finding the file a name leads to without opening anything but that file: the name is looked
// up with O_PATH (which opens nothing, not even a device), every symbolic link on the way is
// checked against the owner rule, and only a regular file is then opened for reading, through
// the descriptor the lookup found it by.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/descriptors.h"

namespace ostrabel::posix {

// What a name led to: an O_PATH descriptor of it and what fstat says of it; where the lookup went
// step by step, also the folder of the last step and the name taken there.
struct Found {
  HandleGuard path;
  struct stat info {};
  HandleGuard parent;
  std::string last;
};

// Looks the name up relative to the current folder, into a fresh `found`. False (nothing found,
// nothing opened) where it leads to no regular file, where a link on the way belongs to neither the
// user running the tool nor the owner of the file it finally leads to, or where more links follow
// in a row than the kernel would follow.
bool FindRegularFile(const std::string& name, Found& found);

// Opens what was found under `name` for reading, without blocking and, where the user may,
// without moving its access time; -1 with errno set where it cannot be opened (ESTALE: the name
// no longer holds that file). The descriptor is checked to be the file found.
int OpenFound(const std::string& name, const Found& found);

// The folders that picture names of the current folder go through ("images" of
// "images/a.gif"), each looked up once while the folder is current, without following any link
// (RESOLVE_NO_SYMLINKS), and held as an O_PATH descriptor: a name in it then costs one fstatat
// with AT_SYMLINK_NOFOLLOW, and nothing is ever followed that the owner rule did not pass.
class PictureFolders {
 public:
  // Another current folder: relative names mean other folders.
  void Clear() { folders_.clear(); }
  // The folder's descriptor; kNoFolder where there is none (every name in it fails the
  // existence test); kLookUp where it cannot be had this way (a link on the way, no openat2),
  // and the name takes the full lookup.
  static constexpr int kNoFolder = -2;
  static constexpr int kLookUp = -1;
  int Find(std::string_view folder);

 private:
  struct Held {
    std::string folder;
    HandleGuard handle;  // not held: no such folder
  };
  std::vector<Held> folders_;
};

}  // namespace ostrabel::posix
