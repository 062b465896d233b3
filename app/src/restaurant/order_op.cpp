/*
 * Converts a queued order change to the JSON it is stored as and back. Writing emits each field,
 * using null for an absent error. Reading gives a damaged attempts, payload or error its default,
 * and refuses JSON that is not an object.
 */
#include "restaurant/order_op.h"

#include "core/errors.h"
#include "core/json_read.h"

#include <cmath>
#include <limits>

namespace pos {

Json OrderOp::toJson() const
{
    Json j = Json::object();
    j["id"] = utf8(id);
    j["kind"] = utf8(kind);
    j["orderLocalId"] = utf8(orderLocalId);
    j["userId"] = utf8(userId);
    j["payload"] = payload;
    j["attempts"] = attempts;
    j["error"] = error ? *error : Json();
    j["sent"] = sent;
    Json known = Json::array();
    for (const QString& itemId : knownItemIds)
        known.push_back(utf8(itemId));
    j["knownItemIds"] = std::move(known);
    return j;
}

OrderOp OrderOp::fromJson(const Json& json)
{
    if (!json.is_object())
        throw TypeError(QStringLiteral("OrderOp: not an object"));
    OrderOp op;
    op.id = rows::textAt(json, "id");
    op.kind = rows::textAt(json, "kind");
    op.orderLocalId = rows::textAt(json, "orderLocalId");
    op.userId = rows::textAt(json, "userId");
    const Json& payload = rows::field(json, "payload");
    op.payload = payload.is_object() ? payload : Json::object();
    const Json& attempts = rows::field(json, "attempts");
    if (attempts.is_number()) {
        const double n = std::trunc(attempts.get<double>());
        // The range check must come before the cast, because converting a double outside int's
        // range is undefined. Truncation has already run, so 2.7 counts as 2 and -0.5 as 0; a
        // rejected value leaves attempts at 0.
        if (std::isfinite(n) && n >= 0 && n <= std::numeric_limits<int>::max())
            op.attempts = static_cast<int>(n);
    }
    const Json& error = rows::field(json, "error");
    if (error.is_object())
        op.error = error;
    op.sent = rows::isTrue(rows::field(json, "sent"));
    op.knownItemIds = rows::textList(rows::field(json, "knownItemIds"));
    return op;
}

} // namespace pos
