#include "platform/directory.h"

#include <windows.h>

#include "common/wildcard.h"

namespace ostrabel {

std::vector<std::string> SearchDocuments(const std::string& mask) {
  std::string pattern = mask;
  const size_t separator = mask.find_last_of("\\/:");
  if (separator != std::string::npos) {
    // Work in the mask's folder as if started there, so the pictures that documents name
    // relative to themselves are found too. A drive alone ("C:") means that drive's current
    // folder; a separator right after it ("C:\") or alone ("\") means the root.
    std::string folder = mask.substr(0, separator + 1);
    if (folder.size() > 1 && mask[separator] != ':' && folder[folder.size() - 2] != ':') {
      folder.pop_back();
    }
    pattern = mask.substr(separator + 1);
    if (!SetCurrentDirectoryA(folder.c_str())) return {};
  }
  // The mask is matched by the tool's own rules against the long name and, as Windows does, the
  // short name: a search with the mask itself would leave the matching to the system, and Wine
  // lets "?" at the end of a mask match no character only in some cases ("*.htm?" misses a.htm).
  // The system gives the order. The list is taken in full before any document is touched: the
  // tool writes and renames files in this folder while it works, and a search still open could
  // deliver a rewritten document again.
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA("*", &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // Every kind of entry counts: files, hidden and system files, folders, "." and "..".
    if (MatchesMask(entry.cFileName, pattern) ||
        (entry.cAlternateFileName[0] != '\0' && MatchesMask(entry.cAlternateFileName, pattern))) {
      names.emplace_back(entry.cFileName);
    }
  } while (FindNextFileA(search, &entry));
  FindClose(search);
  return names;
}

}  // namespace ostrabel
