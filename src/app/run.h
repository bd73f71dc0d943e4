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

// The exit status of a command line that cannot be run, as Unix tools give it.
inline constexpr int kUsageStatus = 2;
// The exit status of a look (/n) that found a document to change, for a site's checks.
inline constexpr int kChangesStatus = 3;

// Banner, options, and the document loop over the entries that match each mask. Failures are
// raised, not caught. Returns the exit status of a normal end.
int Run(const std::vector<std::string>& arguments, const Environment& environment);

}  // namespace ostrabel
