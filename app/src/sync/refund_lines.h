#pragma once

#include "core/json.h"

#include <optional>

namespace pos {

// A refund that leaves the till before its sale reached the back office names
// the sold lines by number; the back office wants their server ids. The push
// and the controller's immediate post both tie them the same way.

// The refund payload with every line tied to a line of the sold document as
// the back office returned it (its "id" and "lines" with "id" and "lineNo"):
// lines become {"sourceLineId", "quantity", "damaged" only when true} and
// "originalDocumentId" the document's id. The payload unchanged when every
// line has its "sourceLineId" already; none when a line cannot be tied (or
// is not an object) or the document has no id.
std::optional<Json> tieRefundLines(const Json& payload, const Json& soldDocument);

// True when some line of the refund payload lacks "sourceLineId" (a line
// that is not an object lacks it too; a payload without a list of lines has
// nothing to tie).
bool refundNeedsLineIds(const Json& payload);

} // namespace pos
