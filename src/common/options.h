// What the command line asks of a run.
#pragma once

#include <string>
#include <vector>

namespace ostrabel {

inline constexpr const char* kDefaultFileMask = "*.htm?";

struct Options {
  // The masks in the order given; none means the default one.
  std::vector<std::string> FileMasks;
  // Measure every picture again, not only those of tags lacking a width or height.
  bool RetagAll = false;
  // Fill an empty alt with the picture's name without folders and extension.
  bool AltFromName = false;
  // Take the subfolders too, depth first, each document in its own folder.
  bool WithSubfolders = false;
  // Show each tag that would change, and write nothing.
  bool ShowOnly = false;
};

}  // namespace ostrabel
