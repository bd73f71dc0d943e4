// Small helpers shared by the unit and end-to-end tests.
#pragma once

#include <string>
#include <vector>

namespace ostrabel::test {

// Bytes of a file below tests/fixtures, e.g. Fixture("bmp/planes0.bmp").
std::string Fixture(const std::string& relativePath);
std::string FixturePath(const std::string& relativePath);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// How many entries a folder holds (files, folders, links; no "." or "..").
size_t CountEntries(const std::string& folder);
// The names of a folder's entries that are not among `expected`, sorted.
std::vector<std::string> StrayFiles(const std::string& folder,
                                    const std::vector<std::string>& expected);

// The document name lines of a run's output (a blank then the name, after the banner), in
// order, joined by '|'.
std::string DocumentNamesShown(const std::string& output);

// A fresh empty folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs the current process in another folder for the lifetime of the object.
class ChangeDirectory {
 public:
  explicit ChangeDirectory(const std::string& path);
  ~ChangeDirectory();

 private:
  std::string previous_;
};

}  // namespace ostrabel::test
