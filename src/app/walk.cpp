#include "app/walk.h"

#include <algorithm>
#include <vector>

#include "common/error_codes.h"
#include "common/errors.h"

namespace ostrabel {

namespace {

// One entered folder: the subfolders of it still to walk, last first, and how it goes on.
struct Level {
  std::vector<std::string> pending;
  size_t pendingBytes = 0;
  // The subfolder walked now (its name is part of the path), after which a level that let go of
  // its list takes up its listing again.
  std::string entered;
  bool letGo = false;
  // The length of the shown path up to this folder, so the path is cut back on the way up.
  size_t shownLength = 0;
};

class Walk {
 public:
  Walk(FileSystem& files, bool withSubfolders, const EntryVisit& visit, size_t budget)
      : files_(files), withSubfolders_(withSubfolders), visit_(visit), budget_(budget) {}

  void Run() {
    Visit();
    while (!levels_.empty()) {
      Level& level = levels_.back();
      if (level.pending.empty() && level.letGo) TakeUp(level);
      if (level.pending.empty()) {
        levels_.pop_back();
        if (levels_.empty()) break;
        files_.LeaveSubfolder();
        shown_.resize(levels_.back().shownLength);
        continue;
      }
      std::string name = std::move(level.pending.back());
      level.pending.pop_back();
      level.pendingBytes -= name.size();
      held_ -= name.size();
      files_.EnterSubfolder(name);
      shown_ += name;
      shown_ += '/';
      level.entered = std::move(name);
      Visit();
    }
  }

 private:
  // The entries of the current folder, offered; then, with subfolders, a level for it.
  void Visit() {
    // The whole list is taken before the first document is touched: saving adds and renames
    // entries of this folder.
    const std::vector<FolderEntry> entries = files_.ListFolder();
    for (const FolderEntry& entry : entries) {
      // Under /s a folder is walked, not taken as a document.
      if (withSubfolders_ && entry.IsFolder) continue;
      visit_(entry, shown_);
    }
    if (!withSubfolders_) return;
    Level level;
    level.shownLength = shown_.size();
    Keep(level, entries, nullptr);
    levels_.push_back(std::move(level));
  }

  // Hidden folders (.git, .cache; "." and ".." too) are not entered.
  static bool Walked(const FolderEntry& entry) {
    return entry.IsFolder && !entry.Name.starts_with('.');
  }

  // Keeps the subfolders of `entries` after `after` (all where null) as the level's pending
  // list, as far as the budget allows; the level lets go of the rest and lists again for them.
  void Keep(Level& level, const std::vector<FolderEntry>& entries, const std::string* after) {
    auto from = entries.begin();
    if (after != nullptr) {
      from = std::find_if(entries.begin(), entries.end(),
                          [after](const FolderEntry& entry) { return entry.Name == *after; });
      // The folder walked last is gone from its parent: where to go on cannot be told.
      if (from == entries.end()) throw EInOutError(kPathNotFound, RaiseSite());
      ++from;
    }
    level.letGo = false;
    std::vector<std::string> names;
    for (auto it = from; it != entries.end(); ++it) {
      if (!Walked(*it)) continue;
      if (held_ + it->Name.size() > budget_ && !names.empty()) {
        level.letGo = true;
        break;
      }
      held_ += it->Name.size();
      level.pendingBytes += it->Name.size();
      names.push_back(it->Name);
    }
    level.pending.assign(names.rbegin(), names.rend());
  }

  // A level that let go of its list lists its folder again, for the subfolders after the one
  // walked last.
  void TakeUp(Level& level) { Keep(level, files_.ListFolder(), &level.entered); }

  FileSystem& files_;
  bool withSubfolders_;
  const EntryVisit& visit_;
  size_t budget_;
  std::vector<Level> levels_;
  std::string shown_;
  size_t held_ = 0;  // bytes of pending names over all levels
};

}  // namespace

void WalkFolders(FileSystem& files, bool withSubfolders, const EntryVisit& visit,
                 size_t pendingBudget) {
  Walk(files, withSubfolders, visit, pendingBudget).Run();
}

}  // namespace ostrabel
