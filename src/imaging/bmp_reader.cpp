// Placeholder until the reader lands: refuses every picture rather than mis-measure it.
#include "imaging/bmp_reader.h"

#include "common/errors.h"

namespace ostrabel {

PictureSize ReadBitmapSize(ByteSource& source) {
  (void)source;
  throw EInvalidGraphic("not yet readable", RaiseSite());
}

}  // namespace ostrabel
