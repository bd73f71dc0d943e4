// The console's buffering rule, the same on every platform: a terminal gets every piece at once;
// a file or pipe gets output in blocks of 128 bytes, and what is left at every end of the run.
// A terminal also sees the control characters of names (C0, DEL and C1) as '?', as ls shows
// them, so a file or picture name cannot send escape sequences to it; files and pipes get every
// byte unchanged.
#pragma once

#include <bitset>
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

// How a terminal reads the bytes of a name: as UTF-8, where the C1 controls are U+0080 to U+009F
// and a lone byte 0x80 to 0x9F outside any character is taken as one too (a terminal set to an
// 8-bit character set reads it so); or one byte per character, where `HighControls` marks the
// bytes 0x80 to 0xFF that the terminal's code page makes C1 controls.
struct TerminalCharset {
  bool Utf8 = true;
  std::bitset<128> HighControls;
};

// `text` as a terminal is shown it: every C0 control, DEL and C1 control as one '?'; every other
// byte, and every other character, as it is.
std::string ShownOnTerminal(std::string_view text, const TerminalCharset& charset);

class BufferedOutput final : public Output {
 public:
  static constexpr size_t kBufferSize = 128;
  // `immediate`: hand every piece on at once even where the output is no terminal, so an output
  // that cannot be written fails at the first line.
  BufferedOutput(OutputSink& sink, bool terminal, TerminalCharset charset = {},
                 bool immediate = false)
      : sink_(sink), terminal_(terminal), immediate_(terminal || immediate), charset_(charset) {
    buffer_.reserve(kBufferSize);
  }
  void Write(std::string_view piece) override;
  void NameLine(std::string_view text) override;
  void Flush();
  // A name as this output shows it: on a terminal without its controls, else unchanged.
  std::string Shown(std::string_view name) const;

 private:
  OutputSink& sink_;
  bool terminal_;
  bool immediate_;
  TerminalCharset charset_;
  std::string buffer_;
};

}  // namespace ostrabel
