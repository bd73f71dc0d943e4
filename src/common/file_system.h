// The file system as a run needs it, and nothing more. The program hands the system's own in;
// tests hand in one held in memory. Every failure is raised at once as a failure kind with a code
// from common/error_codes.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_source.h"

namespace ostrabel {

// A picture file opened read-only, as plain bytes.
class PictureFile : public ByteSource {
 public:
  // Closes now, raising a failure to close; destroying the object closes quietly.
  virtual void Close() = 0;
};

enum class PictureAccess {
  // Other processes may go on reading and writing it; failures are EInOutError.
  kShared,
  // Other processes may read it but not hold it for writing; failures are EFOpenError.
  kForLoad,
};

// New content for a document, handed over in pieces so it is never built in one buffer. It can
// be read again from the start, since a save may have to begin anew (another way to write).
class ContentSource {
 public:
  virtual ~ContentSource() = default;
  // The number of bytes all the pieces make.
  virtual uint64_t Size() const = 0;
  // Starts again with the first piece.
  virtual void Rewind() = 0;
  // The next piece, valid until the next call; empty once every byte is given.
  virtual std::string_view Next() = 0;
};

// A file no other process sees and that is gone once closed, for what a rewrite cannot hold in
// memory. Failures are EInOutError.
class SpillFile {
 public:
  virtual ~SpillFile() = default;
  // Writes the bytes after those written so far.
  virtual void Append(std::string_view bytes) = 0;
  // Reads exactly n bytes at offset, all of them written before.
  virtual void ReadAt(uint64_t offset, char* buffer, size_t n) = 0;
};

// A document opened for rewriting: its whole content, and the safe replacement of it.
class DocumentFile {
 public:
  virtual ~DocumentFile() = default;
  // A spill file, on the document's own file system where it can be had, else in the system's
  // folder for temporary files; nothing when neither will do, and the rewrite stays in memory.
  virtual std::unique_ptr<SpillFile> OpenSpill() = 0;
  // The whole content as read when the document was opened.
  virtual std::string TakeContent() = 0;
  // Replaces the content safely: on any failure the document keeps its old content and nothing
  // is left behind. Permissions, owner and a symbolic link are kept. `asRead` is the content
  // TakeContent gave: under its exclusive lock, just before the new content goes in, the save
  // checks that the file still holds exactly these bytes, and ends with code 32 where another
  // process changed them (also where sizes and times cannot tell).
  virtual void Replace(std::string_view asRead, ContentSource& content) = 0;
  // Leaves the content as it is, but refuses where Replace would refuse before writing anything
  // (a document that may not be written, or that another process holds), so a run reports the
  // same whether or not a document changed. After FileSystem::LookOnly, only the write right is
  // checked, without a lock or an open for writing.
  virtual void KeepUnchanged() = 0;
};

// One entry of a folder as the system lists it.
struct FolderEntry {
  std::string Name;       // the name as stored, without any folder
  std::string ShortName;  // the system's short alias where it keeps one, else empty
  bool IsFolder = false;  // a folder itself, not a link to one
};

// What tells one file from another and one state of a file from the next: where a name's file
// or content changed, some field differs. Times are in nanoseconds in the system's own epoch.
struct FileIdentity {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t Bytes = 0;
  int64_t ModifiedNs = 0;
  int64_t ChangedNs = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A mask split into the folder it names (empty: the current one) and the name pattern.
struct MaskParts {
  std::string Folder;
  std::string Pattern;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The identity of the file a name leads to, found without opening it: the existence test.
  // The name, symbolic links followed, must lead to a regular file (a folder, device, FIFO or
  // socket is no picture and is never opened), and every link on the way must belong to the
  // user running the tool or to the owner of what it leads to, as for documents; it is used
  // unchanged, relative to the current folder. Nothing when it fails the test.
  virtual std::optional<FileIdentity> Identify(const std::string& name) = 0;
  // Opens the picture that Identify found under the name as `found`, by a lookup that opens
  // nothing but that regular file: nothing where the name now leads elsewhere (another file, a
  // device, a link another user laid), and the picture counts as not found.
  virtual std::unique_ptr<PictureFile> OpenPicture(const std::string& name,
                                                   const FileIdentity& found,
                                                   PictureAccess access) = 0;
  // Opens a document and reads it in one piece, through an open for reading only.
  virtual std::unique_ptr<DocumentFile> OpenDocument(const std::string& name) = 0;
  // From here on the run only looks (/n): nothing in the tree is opened for writing, written,
  // locked exclusively, created or removed, and spill files go to the folder for temporary
  // files, never the site.
  virtual void LookOnly() = 0;

  // Splits a file mask at its last folder separator, by the system's rules for paths.
  virtual MaskParts SplitMask(const std::string& mask) const = 0;
  // Makes a folder the current one, so names are taken relative to it; false when it cannot be
  // entered.
  virtual bool EnterFolder(const std::string& folder) = 0;
  // Makes the folder current again that the run started in, for the next mask's folder, which is
  // named relative to it; raises where it cannot be reached.
  virtual void ReturnToStart() = 0;
  // Makes a subfolder of the current folder the current one. One that cannot be opened or
  // entered, or is no folder of its own (a symbolic link to one), raises the system's code:
  // no folder is skipped silently.
  virtual void EnterSubfolder(const std::string& name) = 0;
  // Makes the folder current again that was current before the matching EnterSubfolder, found
  // by its identity (a folder moved meanwhile does not lead elsewhere); raises where it cannot
  // be reached.
  virtual void LeaveSubfolder() = 0;
  // Every entry of the current folder (hidden ones and folders included), in the order the
  // system delivers them, taken in full before the call returns. A starting folder that cannot
  // be opened gives none (the search cannot be started); an entered folder whose listing fails
  // raises. Unless the run only looks, the partial temporary files that dead runs left in the
  // folder (the tool's own naming, the runner's, their process gone) are removed first.
  virtual std::vector<FolderEntry> ListFolder() = 0;
};

}  // namespace ostrabel
