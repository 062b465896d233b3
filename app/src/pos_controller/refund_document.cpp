#include "pos_controller/refund_document.h"

namespace pos {

Json refundPayload(const RefundSnapshot&)
{
    return Json::object();
}

Json refundDocument(const RefundSnapshot& refund, const Json&)
{
    return refundDocument(refund);
}

Json refundDocument(const RefundSnapshot&)
{
    return Json::object();
}

std::optional<Json> tieRefundLines(const Json& payload, const Json&)
{
    return payload;
}

bool refundNeedsLineIds(const Json&)
{
    return false;
}

} // namespace pos
