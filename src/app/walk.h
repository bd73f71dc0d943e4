// The folders a run works in, and the entries it offers from each: the current folder and, with
// subfolders, every folder below it that is not hidden, depth first, each folder's entries
// before its subfolders, both in the order the folder gives them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "common/file_system.h"

namespace ostrabel {

// How many bytes of subfolder names still to walk the walk keeps over all levels; beyond that a
// level lets go of its list and lists its folder again when it comes back to it.
inline constexpr size_t kPendingNamesBudget = size_t{1} << 20;

// Called for each entry that may be a document: every entry without subfolders (a matching
// folder is refused when opened, as the original did), every entry but the folders with them.
// `shownFolder` is the folder's path from the starting one, ending in '/' ("" for the start).
using EntryVisit = std::function<void(const FolderEntry& entry, const std::string& shownFolder)>;

// Walks without recursion: memory is the current path and the names still to walk (at most
// `pendingBudget` bytes of them), whatever the depth; the file system holds its own bounded
// number of descriptors. A folder that cannot be entered or listed ends the walk with its
// failure, after the documents already visited.
void WalkFolders(FileSystem& files, bool withSubfolders, const EntryVisit& visit,
                 size_t pendingBudget = kPendingNamesBudget);

}  // namespace ostrabel
