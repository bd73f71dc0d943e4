// The tag-rewriting cases, one table that the unit tests (over a fake measure) and the end-to-end
// tests (over real picture files and the real binary) both run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrabel::test {

// The pictures every row may name: a.gif 32 x 16 in 600 bytes, b.jpg 640 x 480 in 900 bytes,
// images/space.gif 1 x 1 in 43 bytes (built with the support builders). Nothing else exists.
struct TablePicture {
  std::string name;
  std::string bytes;
};
const std::vector<TablePicture>& TablePictures();

struct RetagRow {
  std::string before;      // one line of a document, without its line end
  std::string after;       // the same line after the run (== before when unchanged)
  std::string probeLines;  // what the probes print for this line, each line with CR LF
  int64_t addedBytes;      // what the line adds to the document's picture total
};

struct RetagGroup {
  std::string name;                  // e.g. "WithoutFlags"
  std::vector<std::string> options;  // e.g. {"/r", "/a"}
  std::vector<RetagRow> rows;
  std::string kbFigure;  // literal figure for the whole group's document, e.g. "3.52"
};
const std::vector<RetagGroup>& RetagGroups();

}  // namespace ostrabel::test
