// The temporary file a save writes beside a document (.ostrabel-<pid>-<n>.tmp), and the removal
// of those that dead runs left.
#pragma once

#include <windows.h>

#include <string>

namespace ostrabel::win32 {

// The name of the n-th try at a temporary file in `folder` (empty or ending in a separator).
std::string TemporaryName(const std::string& folder, unsigned attempt);

// Removes the entry of the current folder where it is a temporary file a dead run left: the
// tool's own naming exactly, a file (no folder, no reparse point) the user running the tool
// owns, and no process of that id alive. Anything else stays. True where it was removed.
bool RemoveIfDeadRunsTemporary(const WIN32_FIND_DATAA& entry);

}  // namespace ostrabel::win32
