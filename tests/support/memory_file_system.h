// A file system held in memory, so the run, the probe and the line store are tested without the
// disk. Paths are '/'-separated, relative to the current folder, which starts at the root.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/file_system.h"

namespace ostrabel::test {

class MemoryFileSystem final : public FileSystem {
 public:
  void AddFile(const std::string& path, std::string bytes);
  void AddFolder(const std::string& path);
  void Remove(const std::string& path);
  bool Has(const std::string& path) const;
  // The bytes of a file; throws std::out_of_range when there is none.
  const std::string& Bytes(const std::string& path) const;

  // What was done, for tests that check how often the disk would have been touched.
  int pictureOpens = 0;
  int identityLooks = 0;  // calls of Identify, each a stat on the disk
  int documentReplaces = 0;
  int spillOpens = 0;
  bool lookOnly = false;
  // Every folder listed, in order, by its full path.
  std::vector<std::string> listed;
  bool spillAllowed = true;
  // Replacing a document of this path fails with EInOutError of the given code.
  std::map<std::string, int> replaceFailures;
  // Runs as a picture is about to be opened, with its name: another process at work.
  std::function<void(const std::string&)> beforePictureOpen;

  // A file keeps its inode while AddFile rewrites it, and its times change each time.
  std::optional<FileIdentity> Identify(const std::string& name) override;
  // Nothing where the name no longer holds the file found (another inode).
  std::unique_ptr<PictureFile> OpenPicture(const std::string& name, const FileIdentity& found,
                                           PictureAccess access) override;
  std::unique_ptr<DocumentFile> OpenDocument(const std::string& name) override;
  void LookOnly() override { lookOnly = true; }
  MaskParts SplitMask(const std::string& mask) const override;
  bool EnterFolder(const std::string& folder) override;
  void ReturnToStart() override { current_.clear(); }
  // A missing name, or one that is no folder, raises code 3.
  void EnterSubfolder(const std::string& name) override;
  void LeaveSubfolder() override;
  std::vector<FolderEntry> ListFolder() override;

 private:
  struct Node {
    bool folder = false;
    std::string bytes;
    uint64_t inode = 0;
    int64_t writes = 0;  // stands in for the modification and change times
  };
  // The full path of a name taken relative to the current folder, "." and ".." resolved.
  std::string Resolve(const std::string& name) const;
  std::map<std::string, Node> nodes_;  // by full path without a leading slash; "" is the root
  std::string current_;
  uint64_t lastInode_ = 0;
  std::vector<std::string> parents_;
};

}  // namespace ostrabel::test
