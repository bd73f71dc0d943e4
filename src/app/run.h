#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "common/output.h"

namespace ostrabel {

// What a run is given of the world around it.
struct Environment {
  FileSystem& Files;
  Output& Console;
  // Logical pixels per inch of the screen, read once at start.
  int32_t ScreenPixelsPerInch;
};

// Banner, options, and the document loop over the entries that match the mask. Failures are
// raised, not caught. Returns the exit status of a normal end.
int Run(const std::vector<std::string>& arguments, const Environment& environment);

}  // namespace ostrabel
