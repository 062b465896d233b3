/*
 * Maps each order type to its wire value and its two labels through one table that the lookups
 * scan from the top. Both directions end in takeaway when nothing matches.
 */
#include "restaurant/order_type.h"

#include <array>

namespace pos {
namespace {

struct TypeInfo {
    OrderType type;
    const char* wire;
    const char16_t* ar;
    const char16_t* en;
};

// A new enum value needs its own row here and a larger array size; without a row, infoOf would
// write it out as takeaway.
constexpr std::array<TypeInfo, 8> kTypes = {{
    {OrderType::dineIn, "dine_in", u"محلي", u"Dine-in"},
    {OrderType::takeaway, "takeaway", u"سفري", u"Takeaway"},
    {OrderType::delivery, "delivery", u"توصيل", u"Delivery"},
    {OrderType::driveThru, "drive_thru", u"درايف ثرو", u"Drive-thru"},
    {OrderType::kiosk, "kiosk", u"كشك", u"Kiosk"},
    {OrderType::aggregator, "aggregator", u"تطبيق توصيل", u"Delivery app"},
    {OrderType::online, "online", u"أونلاين", u"Online"},
    {OrderType::callCenter, "call_center", u"كول سنتر", u"Call center"},
}};

const TypeInfo& infoOf(OrderType type)
{
    for (const TypeInfo& info : kTypes) {
        if (info.type == type)
            return info;
    }
    // Row 1 is takeaway, picked by position, so reordering the table would change this fallback.
    return kTypes[1];
}

} // namespace

QString orderTypeWire(OrderType type)
{
    return QString::fromLatin1(infoOf(type).wire);
}

OrderType parseOrderType(const std::optional<QString>& wire)
{
    if (wire) {
        for (const TypeInfo& info : kTypes) {
            // The match is exact and case-sensitive, so "Dine_In" gives takeaway.
            if (*wire == QLatin1String(info.wire))
                return info.type;
        }
    }
    return OrderType::takeaway;
}

QString orderTypeLabel(OrderType type, bool arabic)
{
    const TypeInfo& info = infoOf(type);
    return QString::fromUtf16(arabic ? info.ar : info.en);
}

} // namespace pos
