// Where a rewrite puts what memory does not hold.
#pragma once

#include <memory>

#include "common/file_system.h"

namespace ostrabel::win32 {

// A file in the folder for temporary files that the system deletes when its handle closes;
// nothing where none can be made.
std::unique_ptr<SpillFile> OpenSpillFile();

}  // namespace ostrabel::win32
