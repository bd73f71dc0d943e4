// The system's own file system, behind the interface the run is given.
#pragma once

#include <memory>

#include "common/file_system.h"

namespace ostrabel {

std::unique_ptr<FileSystem> MakeSystemFileSystem();

}  // namespace ostrabel
