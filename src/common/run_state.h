#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrabel {

// The program-wide state of one run, passed by reference to whoever needs it.
struct RunState {
  std::string FileMask = "*.htm?";
  bool RetagAll = false;
  bool AltFromName = false;
  // Bytes of the pictures the current document names; 64 bits so totals past 2 GiB stay right.
  int64_t ImageBytes = 0;
  // The current document's lines, without line ends.
  std::vector<std::string> Lines;
  // The document's bytes from its first end-of-text (SUB) byte on, kept so saving loses nothing.
  std::string TextTail;
  // Logical pixels per inch of the screen, read once at start.
  int32_t ScreenPixelsPerInch = 96;
};

}  // namespace ostrabel
