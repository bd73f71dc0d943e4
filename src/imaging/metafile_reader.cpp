// Placeholder until the reader lands: refuses every picture rather than mis-measure it.
#include "imaging/metafile_reader.h"

#include "common/errors.h"

namespace ostrabel {

PictureSize ReadMetafileSize(ByteSource& source, int32_t) {
  (void)source;
  throw EInvalidGraphic("not yet readable", RaiseSite());
}

}  // namespace ostrabel
