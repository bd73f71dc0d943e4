// A document held from its read to its save: the folder it lies in and its name there (for a
// symbolic link, those of the file it points to), the open file, locked shared, and what the file
// was when read. Every step of the save goes through these descriptors, never through a path
// looked up again, so nobody can swap a name or a folder for a link in between.
//
// document_file.cpp opens, reads and checks; document_save.cpp writes the new content.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "platform/posix/descriptors.h"

namespace ostrabel::posix {

class PosixDocumentFile final : public DocumentFile {
 public:
  // `currentFolder`: the current folder's descriptor, held by the file system, for a name without
  // a folder of its own; -1 to open the folder here. `lookOnly`: the run only looks (/n).
  PosixDocumentFile(const std::string& name, int currentFolder, bool lookOnly);

  std::string TakeContent() override { return std::move(content_); }
  std::unique_ptr<SpillFile> OpenSpill() override;
  void Replace(std::string_view asRead, ContentSource& content) override;
  void KeepUnchanged() override;

 private:
  // Opening, reading and the checks before a save (document_file.cpp).
  // Follows symbolic links from the name to what they lead to, keeping the folder and name of
  // that, and the owner of each link; gives what the name finally holds.
  struct stat FollowLinks(std::vector<uid_t>& linkOwners);
  void Open();
  void Read();
  // Whether the user may write the file: a write bit, and the system's own answer for this user
  // (rights, ACLs, a read-only mount), found without opening it for writing.
  bool MayWrite() const;
  void PrepareToSave();
  void CheckUnchangedSinceRead() const;
  // The bytes on disk, read through `handle`, must still be the bytes read: code 32 otherwise.
  static void CheckSameBytes(int handle, std::string_view asRead);

  // The ways of writing the new content (document_save.cpp).
  bool CanReplaceAtomically() const;
  bool ReplaceAtomically(std::string_view asRead, ContentSource& content);
  HandleGuard CreateTemporary(bool anonymous, std::string& name) const;
  bool FillTemporary(int temporary, ContentSource& content) const;
  bool CopyAttributes(int temporary) const;
  bool LinkAnonymous(int temporary, std::string& name) const;
  HandleGuard OpenForWriting() const;
  void ReplaceInPlace(std::string_view asRead, ContentSource& content);
  // Back to the state as read after a failed reservation or write: the old bytes where they
  // were overwritten, the old length, the old times. False where that failed too.
  bool GiveBack(int writer, std::string_view oldBytes) const;

  // The folder the name is taken in: owned, or the file system's, which outlives the document.
  int folder_ = -1;
  HandleGuard ownedFolder_;
  std::string name_;
  HandleGuard linkFolder_;  // the folder of the document's own name, where that is a link
  std::string linkName_;
  struct stat link_ {};
  HandleGuard file_;  // opened for reading only
  bool lookOnly_ = false;
  struct stat read_ {};
  std::string content_;
};

}  // namespace ostrabel::posix
