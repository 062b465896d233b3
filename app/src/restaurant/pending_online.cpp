/*
 * Reads a pending delivery-app order from back-office JSON and names its app for display. Fields
 * go through the shared lenient readers, so most bad values become none or a default, while a bad
 * list or item quantity throws and no order is returned.
 */
#include "restaurant/pending_online.h"

#include "restaurant/rest_json.h"

namespace pos {

namespace rj = restjson;

QString PendingOnline::providerLabel(bool arabic) const
{
    struct Label {
        const char* id;
        const char16_t* ar;
        const char16_t* en;
    };
    // Some apps have two rows because their id is matched both with and without an underscore. The
    // comparison is exact, so an id in other letter case is shown as it came.
    static const Label kLabels[] = {
        {"hungerstation", u"هنقرستيشن", u"HungerStation"},
        {"keeta", u"كيتا", u"Keeta"},
        {"jahez", u"جاهز", u"Jahez"},
        {"mrsool", u"مرسول", u"Mrsool"},
        {"thechefz", u"ذا شفز", u"The Chefz"},
        {"the_chefz", u"ذا شفز", u"The Chefz"},
        {"noon_food", u"نون فود", u"Noon Food"},
        {"noonfood", u"نون فود", u"Noon Food"},
        {"deliverect", u"Deliverect", u"Deliverect"},
        {"urbanpiper", u"UrbanPiper", u"UrbanPiper"},
        {"grubtech", u"Grubtech", u"Grubtech"},
        {"blend", u"Blend", u"Blend"},
    };
    for (const Label& label : kLabels) {
        if (provider == QLatin1String(label.id))
            return QString::fromUtf16(arabic ? label.ar : label.en);
    }
    return provider;
}

PendingOnline PendingOnline::fromJson(const Json& json)
{
    const QString what = QStringLiteral("delivery-app order");
    PendingOnline order;
    order.id = rj::s(rj::at(json, "id"));
    order.provider = rj::s(rj::at(json, "provider"));
    order.orderId = rj::s(rj::at(json, "orderId"));
    order.number = rj::ns(rj::at(json, "number"));
    // An unreadable total becomes none and the order is still read, unlike an item's qty below,
    // which throws.
    order.total = rj::tryDec(rj::at(json, "total"));
    order.notes = rj::ns(rj::at(json, "notes"));
    order.prepMinutes = rj::ni(rj::at(json, "prepMinutes"));
    order.receivedAt = rj::dt(rj::at(json, "receivedAt"));
    for (const Json& element : rj::objects(rj::at(json, "items"), "items", what)) {
        Item item;
        item.modifiers = rj::texts(rj::at(element, "modifiers"), "modifiers", what);
        item.nameAr = rj::s(rj::at(element, "nameAr"));
        item.notes = rj::ns(rj::at(element, "notes"));
        // A missing quantity means one unit, so {"nameAr": "x"} is read as a line of 1.
        item.qty = rj::decOf(element, "qty", "1", what);
        order.items.push_back(std::move(item));
    }
    return order;
}

} // namespace pos
