#pragma once

#include <string>
#include <vector>

namespace ostrabel {

// Enters the folder that the mask names, if it has one, and returns the bare names of every
// entry there (folders and hidden entries included) that matches the mask's name part, sorted
// as an NTFS folder delivers them. The whole list is taken before any document is touched.
// A folder that does not exist, or cannot be searched, gives no names.
std::vector<std::string> SearchDocuments(const std::string& mask);

}  // namespace ostrabel
