// The line store on arbitrary bytes: splitting, joining and splitting again gives the same lines
// and the same tail, and joining is then stable.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "document/line_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ostrabel::DocumentText first = ostrabel::SplitText(bytes);
  const std::string joined = ostrabel::JoinText(first.lines, first.tail);
  const ostrabel::DocumentText second = ostrabel::SplitText(joined);
  if (second.lines != first.lines || second.tail != first.tail) std::abort();
  if (ostrabel::JoinText(second.lines, second.tail) != joined) std::abort();
  return 0;
}
