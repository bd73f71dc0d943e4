/*
 * Keeps an in-memory tree of files and folders, keyed by slash-joined paths from the root, and
 * hands out picture, document and spill files that read from or write back into it. Every name is
 * resolved against the current folder, which EnterSubfolder and LeaveSubfolder move as a stack. A
 * document file holds a reference to its node's bytes, so a Replace changes what later opens and
 * Bytes see. Fields on the file system such as spillAllowed, replaceFailures, beforePictureOpen
 * and the open and look counters let tests inject failures and count calls.
 */
#include "support/memory_file_system.h"

#include <algorithm>
#include <stdexcept>

#include "common/error_codes.h"
#include "common/errors.h"

namespace ostrabel::test {

namespace {

// Holds its own copy of the node's bytes taken at open, so later writes to the node do not reach
// it.
class MemoryPictureFile final : public PictureFile {
 public:
  explicit MemoryPictureFile(std::string bytes) : bytes_(std::move(bytes)) {}
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  size_t ReadAt(int64_t offset, void* buffer, size_t n) override {
    // A negative offset, or one at or past the end, reads nothing; otherwise the read stops at the
    // last byte.
    if (offset < 0 || static_cast<uint64_t>(offset) >= bytes_.size()) return 0;
    const size_t count = std::min(n, bytes_.size() - static_cast<size_t>(offset));
    bytes_.copy(static_cast<char*>(buffer), count, static_cast<size_t>(offset));
    return count;
  }
  void Close() override {}

 private:
  std::string bytes_;
};

class MemorySpillFile final : public SpillFile {
 public:
  void Append(std::string_view bytes) override { bytes_.append(bytes); }
  void ReadAt(uint64_t offset, char* buffer, size_t n) override {
    // A read reaching beyond what was appended throws, as a spill read past its end.
    if (offset + n > bytes_.size()) throw EInOutError(kReadPastEnd, RaiseSite());
    bytes_.copy(buffer, n, static_cast<size_t>(offset));
  }

 private:
  std::string bytes_;
};

// content_ is the bytes at open, handed out once by TakeContent; stored_ is the node's own bytes,
// which Replace overwrites.
class MemoryDocumentFile final : public DocumentFile {
 public:
  MemoryDocumentFile(MemoryFileSystem& files, std::string path, std::string content,
                     std::string& stored)
      : files_(files), path_(std::move(path)), content_(std::move(content)), stored_(stored) {}
  std::string TakeContent() override { return std::move(content_); }
  std::unique_ptr<SpillFile> OpenSpill() override {
    if (!files_.spillAllowed) return nullptr;
    ++files_.spillOpens;
    return std::make_unique<MemorySpillFile>();
  }
  void Replace(std::string_view asRead, ContentSource& content) override {
    auto failure = files_.replaceFailures.find(path_);
    if (failure != files_.replaceFailures.end()) throw EInOutError(failure->second, RaiseSite());
    // Another writer since the read: its work is kept, as on the disk.
    if (stored_ != asRead) throw EInOutError(kSharingViolation, RaiseSite());
    ++files_.documentReplaces;
    // Read twice, as a save that starts over does, and checked against the size it announces.
    std::string bytes;
    // Both passes rewind first, so a source that cannot restart from its first piece is caught;
    // only the second pass's bytes are kept.
    for (int pass = 0; pass < 2; ++pass) {
      content.Rewind();
      bytes.clear();
      for (std::string_view piece = content.Next(); !piece.empty(); piece = content.Next()) {
        bytes.append(piece);
      }
    }
    if (bytes.size() != content.Size()) throw std::logic_error("content size announced wrongly");
    stored_ = std::move(bytes);
  }
  void KeepUnchanged() override {
    auto failure = files_.replaceFailures.find(path_);
    if (failure != files_.replaceFailures.end()) throw EInOutError(failure->second, RaiseSite());
  }

 private:
  MemoryFileSystem& files_;
  std::string path_;
  std::string content_;
  std::string& stored_;
};

}  // namespace

// Drops empty and '.' parts of the name joined to the current folder and lets '..' drop the last
// part, never above the root; with current folder site, ../a/./b.gif resolves to a/b.gif, and the
// root is the empty path.
std::string MemoryFileSystem::Resolve(const std::string& name) const {
  std::vector<std::string> parts;
  std::string start = name.starts_with('/') ? name.substr(1) : current_ + "/" + name;
  size_t at = 0;
  while (at <= start.size()) {
    size_t slash = start.find('/', at);
    if (slash == std::string::npos) slash = start.size();
    const std::string part = start.substr(at, slash - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

void MemoryFileSystem::AddFile(const std::string& path, std::string bytes) {
  Node& node = nodes_[Resolve("/" + path)];
  // A new node or a former folder gets a fresh inode; rewriting a file keeps its inode and only
  // bumps writes, which Identify reports.
  if (node.inode == 0 || node.folder) node.inode = ++lastInode_;
  node.folder = false;
  node.bytes = std::move(bytes);
  ++node.writes;
}

void MemoryFileSystem::AddFolder(const std::string& path) {
  nodes_[Resolve("/" + path)] = Node{true, {}};
}

void MemoryFileSystem::Remove(const std::string& path) {
  nodes_.erase(Resolve("/" + path));
}

bool MemoryFileSystem::Has(const std::string& path) const {
  return nodes_.count(Resolve("/" + path)) != 0;
}

const std::string& MemoryFileSystem::Bytes(const std::string& path) const {
  return nodes_.at(Resolve("/" + path)).bytes;
}

// Every call counts, even with an empty name; the first field is always 1 and the write count
// fills the last two, so any rewrite changes the identity.
std::optional<FileIdentity> MemoryFileSystem::Identify(const std::string& name) {
  ++identityLooks;
  if (name.empty()) return std::nullopt;
  auto found = nodes_.find(Resolve(name));
  if (found == nodes_.end() || found->second.folder) return std::nullopt;
  const Node& node = found->second;
  return FileIdentity{1, node.inode, static_cast<int64_t>(node.bytes.size()), node.writes,
                      node.writes};
}

std::unique_ptr<PictureFile> MemoryFileSystem::OpenPicture(const std::string& name,
                                                           const FileIdentity& found,
                                                           PictureAccess) {
  // The hook runs before the lookup, so a test can swap or remove the file between Identify and
  // the open.
  if (beforePictureOpen) beforePictureOpen(name);
  auto node = nodes_.find(Resolve(name));
  // An inode other than the one identified means another file now has the name, and nothing is
  // opened; a file rewritten in place keeps its inode and opens with the new bytes.
  if (node == nodes_.end() || node->second.folder || node->second.inode != found.Inode) {
    return nullptr;
  }
  ++pictureOpens;
  return std::make_unique<MemoryPictureFile>(node->second.bytes);
}

std::unique_ptr<DocumentFile> MemoryFileSystem::OpenDocument(const std::string& name) {
  const std::string path = Resolve(name);
  auto found = nodes_.find(path);
  if (found == nodes_.end()) throw EInOutError(kFileNotFound, RaiseSite());
  if (found->second.folder) throw EInOutError(kAccessDenied, RaiseSite());
  // The node's bytes go in twice: copied as the content to read, and referenced as the stored
  // bytes a save replaces.
  return std::make_unique<MemoryDocumentFile>(*this, path, found->second.bytes,
                                              found->second.bytes);
}

MaskParts MemoryFileSystem::SplitMask(const std::string& mask) const {
  const size_t slash = mask.rfind('/');
  if (slash == std::string::npos) return {"", mask};
  return {slash == 0 ? "/" : mask.substr(0, slash), mask.substr(slash + 1)};
}

bool MemoryFileSystem::EnterFolder(const std::string& folder) {
  const std::string path = Resolve(folder);
  auto found = nodes_.find(path);
  // The empty path is the root and can always be entered; anything else must be an existing
  // folder.
  if (!path.empty() && (found == nodes_.end() || !found->second.folder)) return false;
  current_ = path;
  return true;
}

void MemoryFileSystem::EnterSubfolder(const std::string& name) {
  const std::string previous = current_;
  // Names holding a slash are refused, and the previous folder is pushed only once entering
  // succeeded.
  if (name.find('/') != std::string::npos || !EnterFolder(name)) {
    throw EInOutError(kPathNotFound, RaiseSite());
  }
  parents_.push_back(previous);
}

void MemoryFileSystem::LeaveSubfolder() {
  // Must pair with a successful EnterSubfolder.
  current_ = parents_.back();
  parents_.pop_back();
}

std::vector<FolderEntry> MemoryFileSystem::ListFolder() {
  listed.push_back(current_);
  std::vector<FolderEntry> entries;
  const std::string prefix = current_.empty() ? "" : current_ + "/";
  for (const auto& [path, node] : nodes_) {
    if (path.empty() || !path.starts_with(prefix)) continue;
    const std::string rest = path.substr(prefix.size());
    // Only direct children are listed: with current folder site, site/a is listed as a but
    // site/a/b.gif is skipped, and the prefix's slash keeps sitex out.
    if (rest.find('/') == std::string::npos) entries.push_back(FolderEntry{rest, {}, node.folder});
  }
  return entries;
}

}  // namespace ostrabel::test
