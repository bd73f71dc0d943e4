// Built only by the layering test, with the include folders of the document library: document
// has no arrow to imaging, so this include must not be found.
#include "imaging/picture_kind.h"

int LayeringProbe() {
  return static_cast<int>(ostrabel::KindOfName("a.gif"));
}
