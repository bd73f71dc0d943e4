/*
 * Helpers for tests on the real disk: whole-file reads and writes, fixture paths under the
 * compiled-in OSTRABEL_FIXTURES folder, and folder listings. TempDir and ChangeDirectory are
 * scoped guards that create and remove a temporary folder, or switch the working folder and switch
 * back. DocumentNamesShown picks document names out of captured program output.
 */
#include "support/test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ostrabel::test {

std::string FixturePath(const std::string& relativePath) {
  return std::string(OSTRABEL_FIXTURES) + "/" + relativePath;
}

std::string Fixture(const std::string& relativePath) {
  return ReadFileBytes(FixturePath(relativePath));
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream is checked only after writing, so both an open that fails and a write that fails
  // throw.
  if (!out) throw std::runtime_error("cannot write " + path);
}

size_t CountEntries(const std::string& folder) {
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++entries;
  }
  return entries;
}

std::vector<std::string> StrayFiles(const std::string& folder,
                                    const std::vector<std::string>& expected) {
  std::vector<std::string> strays;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) strays.push_back(name);
  }
  // Sorted so tests can compare against a fixed list; expected names that are absent are not
  // reported.
  std::sort(strays.begin(), strays.end());
  return strays;
}

TempDir::TempDir() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/ostrabel-test-XXXXXX";
  // mkdtemp creates the folder and writes the chosen name over the XXXXXX in `pattern`.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave read-only entries behind; make them removable first.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  // Errors go to `ignored`, so the destructor never throws.
  std::filesystem::remove_all(path_, ignored);
}

ChangeDirectory::ChangeDirectory(const std::string& path)
    : previous_(std::filesystem::current_path().string()) {
  // The old folder is read first so the destructor can return to it; a path that cannot be entered
  // throws here.
  std::filesystem::current_path(path);
}

ChangeDirectory::~ChangeDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

std::string DocumentNamesShown(const std::string& output) {
  std::string names;
  size_t start = output.find("\r\n\r\n");
  // Names follow the first blank line; output without one yields an empty string.
  start = start == std::string::npos ? output.size() : start + 4;
  while (start < output.size()) {
    const size_t end = output.find("\r\n", start);
    const std::string line = output.substr(start, end - start);
    // Only lines indented by exactly one blank count, so " doc.htm" is taken and "  a.gif (32 x
    // 16)" is not.
    if (line.size() > 1 && line[0] == ' ' && line[1] != ' ') {
      if (!names.empty()) names += '|';
      names += line.substr(1);
    }
    start = end == std::string::npos ? output.size() : end + 2;
  }
  return names;
}

}  // namespace ostrabel::test
