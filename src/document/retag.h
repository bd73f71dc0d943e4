// Rewriting every IMG tag of a document, each changed tag kept as an edit of its bytes.
#pragma once

#include <functional>
#include <string_view>

#include "common/picture_measure.h"
#include "document/document.h"
#include "document/img_tag.h"

namespace ostrabel {

// Rewrites every IMG tag of the document, reading its text as a browser reads it (line ends of
// any kind are white space, nothing more), and gives the sum of the sizes of the picture files its
// tags name.
ByteTotal RetagDocument(Document& document, const RetagContext& context);

// Each tag the rewrite changed, in order: its text before and after, both without their angle
// brackets.
void ForEachChange(const Document& document,
                   const std::function<void(std::string_view, std::string_view)>& visit);

}  // namespace ostrabel
