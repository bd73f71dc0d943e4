#include "app/run.h"

namespace ostrabel {

int Main(int, char**) { return 0; }

}  // namespace ostrabel
