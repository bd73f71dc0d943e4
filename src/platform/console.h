// Standard output of the process.
#pragma once

#include <string_view>

#include "common/buffered_output.h"

namespace ostrabel {

class StandardOutput final : public OutputSink {
 public:
  // Whether standard output is a terminal (a console on Windows), which is written unbuffered.
  static bool IsTerminal();
  // How the terminal reads the bytes of names, for showing their control characters as '?'.
  static TerminalCharset Charset();
  // A failed write raises EInOutError with the tool's code for the system's error.
  void Emit(std::string_view bytes) override;
};

}  // namespace ostrabel
