#pragma once

#include <string>
#include <string_view>

#include "common/output.h"

namespace ostrabel {

// Standard output. A terminal gets every write at once; a file or pipe gets output through a
// 128-byte buffer, written out when full and at every end of the run (Flush).
// A failed write raises EInOutError with the platform's code.
class Console final : public Output {
 public:
  Console();
  void Write(std::string_view piece) override;
  void Flush();
  bool IsTerminal() const { return terminal_; }

 private:
  void Emit(std::string_view bytes);
  static constexpr size_t kBufferSize = 128;
  bool terminal_;
  std::string buffer_;
};

}  // namespace ostrabel
