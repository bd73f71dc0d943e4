#include "platform/directory.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>

#include "common/text.h"
#include "common/wildcard.h"

namespace ostrabel {

std::vector<std::string> SearchDocuments(const std::string& mask) {
  std::string pattern = mask;
  size_t slash = mask.rfind('/');
  if (slash != std::string::npos) {
    // Work in the mask's folder as if started there, so the pictures that documents name
    // relative to themselves are found too.
    std::string folder = slash == 0 ? "/" : mask.substr(0, slash);
    pattern = mask.substr(slash + 1);
    if (chdir(folder.c_str()) != 0) return {};
  }
  // Sort keys: the upper-cased name first, as NTFS collates, then the name itself.
  std::vector<std::pair<std::string, std::string>> matches;
  DIR* directory = opendir(".");
  if (directory == nullptr) return {};
  while (const dirent* entry = readdir(directory)) {
    if (MatchesMask(entry->d_name, pattern)) matches.emplace_back(UpperCase(entry->d_name), entry->d_name);
  }
  closedir(directory);
  std::sort(matches.begin(), matches.end());
  std::vector<std::string> names;
  names.reserve(matches.size());
  for (auto& match : matches) names.push_back(std::move(match.second));
  return names;
}

}  // namespace ostrabel
