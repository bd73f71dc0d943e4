// The console's buffering rule, the same on every platform: a terminal gets every piece at once;
// a file or pipe gets output in blocks of 128 bytes, and what is left at every end of the run.
// A terminal also sees the control characters of names as '?', as ls shows them, so a file or
// picture name cannot send escape sequences to it; files and pipes get every byte unchanged.
#pragma once

#include <string>
#include <string_view>

#include "common/output.h"

namespace ostrabel {

// Where buffered output finally goes: one write operation per call, raising on failure.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void Emit(std::string_view bytes) = 0;
};

class BufferedOutput final : public Output {
 public:
  static constexpr size_t kBufferSize = 128;
  BufferedOutput(OutputSink& sink, bool terminal) : sink_(sink), immediate_(terminal) {
    buffer_.reserve(kBufferSize);
  }
  void Write(std::string_view piece) override;
  void NameLine(std::string_view text) override;
  void Flush();

 private:
  OutputSink& sink_;
  bool immediate_;
  std::string buffer_;
};

}  // namespace ostrabel
