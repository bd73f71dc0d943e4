// A document read whole and replaced by a complete new file: the share modes keep writers out
// while it is read, and one rename puts the new content in place.
#pragma once

#include <memory>
#include <string>

#include "common/file_system.h"

namespace ostrabel::win32 {

// `lookOnly`: the run only looks (/n); the document is never opened for writing.
std::unique_ptr<DocumentFile> OpenDocumentFile(const std::string& name, bool lookOnly);

}  // namespace ostrabel::win32
