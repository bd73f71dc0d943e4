#include "platform/charset.h"

namespace ostrabel {

// UTF-8 is the system's character set here.
std::string SystemText(std::string_view ownText) {
  return std::string(ownText);
}

}  // namespace ostrabel
