// Where a rewrite puts what memory does not hold.
#pragma once

#include <memory>

#include "common/file_system.h"

namespace ostrabel::posix {

// An anonymous file (O_TMPFILE) beside the document where `folder` allows, so the spill lies on
// the disk the save writes to; else (and for -1, a run that only looks) in the folder for
// temporary files. Nothing where neither will do.
std::unique_ptr<SpillFile> OpenSpillIn(int folder);

}  // namespace ostrabel::posix
