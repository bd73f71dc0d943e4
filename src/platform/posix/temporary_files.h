// The files a save makes beside a document, by their names: the temporary file that becomes the
// new document (.ostrabel-<pid>-<16 hex digits>) and the backup of the old content that an
// in-place write keeps until the new content is synced (.ostrabel-<pid>-<16 hex digits>.bak).
// Both names are unpredictable, so nobody can lay one out in advance, and hidden, so the
// default mask never takes them.
#pragma once

#include <string>

namespace ostrabel::posix {

std::string TemporaryName();
std::string BackupName();

// Removes `name` from the folder where it is a temporary file a dead run left: the tool's
// own naming exactly (no backup: that holds a page's only complete old content), a regular
// file of the user running the tool with one link, and no process of that id alive. Anything
// else stays. True where it was removed.
bool RemoveIfDeadRunsTemporary(int folder, const char* name);

}  // namespace ostrabel::posix
