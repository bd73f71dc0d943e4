// What the readers that raise their failures (JPEG, bitmap) do with a picture they refuse.
#pragma once

namespace ostrabel {

// kRaise: the failure ends the run with its kind and message, as it always has under the seven
// names the tool has always measured. kQuiet: nothing, "not supported file type", for a picture
// found by its content under any other name, which a browser simply does not show.
enum class Refusals { kRaise, kQuiet };

}  // namespace ostrabel
