#pragma once

#include <string>
#include <string_view>

namespace ostrabel {

// Where the tool's lines go. Each Write is one write operation; every line ends with CR LF.
class Output {
 public:
  virtual ~Output() = default;
  virtual void Write(std::string_view piece) = 0;
  void Line(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text);
    line.append("\r\n");
    Write(line);
  }
  // A line that shows a name (a document's, a picture's) taken from a folder or a page: written
  // as Line writes it, except where the output decides to show the name's bytes otherwise.
  virtual void NameLine(std::string_view text) { Line(text); }
};

// Collects everything written, for tests and for building text.
class StringOutput final : public Output {
 public:
  void Write(std::string_view piece) override { text_.append(piece); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace ostrabel
