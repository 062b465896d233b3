/*
 * Holds the arithmetic of one sale line and turns the line into its different JSON forms. toJson
 * and fromJson are a pair that keeps full precision, so a field added to one needs the same key in
 * the other. toPayload goes one way only, with rounded texts and without absent values. It formats
 * numbers with the same helpers as input(), so the figures sent and the figures used for the
 * totals agree. Edits go through copyWith, which leaves the original line untouched.
 */
#include "sell/cart_line.h"

#include "core/errors.h"
#include "core/json_read.h"

namespace pos {

namespace {

Json optDecJson(const std::optional<Dec>& value)
{
    return value ? Json(utf8(value->toString())) : Json(nullptr);
}

Json listJson(const QStringList& list)
{
    Json out = Json::array();
    for (const auto& item : list)
        out.push_back(utf8(item));
    return out;
}

const QString kWhat = QStringLiteral("stored cart line");

using stored::member;

// A line stored without tax details reads as standard-rated at 15 % with no exemption code. Only a
// "tax" value of the wrong kind is an error.
TaxSpec readTax(const Json& json)
{
    const Json& tax = member(json, "tax");
    if (!tax.is_null() && !tax.is_object())
        throw TypeError(QStringLiteral("%1: \"tax\" must be an object").arg(kWhat));
    // Stands in for a null "tax" so the reads below need no special case. It has to outlive t,
    // which may refer to it.
    const Json empty = Json::object();
    const Json& t = tax.is_object() ? tax : empty;
    // Only the texts "Z", "E" and "O" name another category; anything else,
    // whatever its kind, reads as standard-rated.
    const Json& storedCategory = member(t, "category");
    const std::optional<QString> category = storedCategory.is_string()
        ? std::optional(qstr(storedCategory.get_ref<const std::string&>()))
        : std::nullopt;
    TaxCategory cat = TaxCategory::S;
    if (category == QLatin1String("Z"))
        cat = TaxCategory::Z;
    else if (category == QLatin1String("E"))
        cat = TaxCategory::E;
    else if (category == QLatin1String("O"))
        cat = TaxCategory::O;
    const Json& rate = member(t, "rate");
    // Used when no rate is stored. A text is taken as it is, and a number through its JSON text,
    // so 5.5 becomes "5.5".
    QString percent = QStringLiteral("15");
    if (rate.is_string())
        percent = qstr(rate.get_ref<const std::string&>());
    else if (!rate.is_null())
        percent = qstr(rate.dump());
    return TaxSpec{cat, percent, stored::optionalText(t, "exemptionCode", kWhat)};
}

} // namespace

// Gives at most four decimals without trailing zeros: 1.2500 becomes "1.25" and 2.0000 becomes
// "2".
QString qtyWire(const Dec& quantity)
{
    QString t = quantity.round(4).toString();
    // Without this test the zeros of a whole number would go too, and 100 would turn into "1".
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t;
}

// Gives between two and six decimals.
QString priceWire(const Dec& price)
{
    QString t = price.round(6).toFixed(6);
    // At most four of the six decimals are dropped, so two remain: 10 becomes "10.00", 1.2345
    // stays "1.2345" and 0.333333 keeps all six.
    for (int i = 0; i < 4 && t.endsWith(QLatin1Char('0')); ++i)
        t.chop(1);
    return t;
}

// Not rounded, so that rounding happens once, in the figures built from it.
Dec CartLine::gross() const
{
    return quantity * unitPrice;
}

// The discount given by hand and the one from promotions are kept apart on the line and only added
// up here.
Dec CartLine::totalDiscount() const
{
    return discount.value_or(Dec::zero()) + promo.value_or(Dec::zero());
}

Dec CartLine::lineTotal() const
{
    // For 1.234 at 10.01 with a discount of 0.50 and a promotion of 0.25, the gross is 12.35234
    // and the total 11.60.
    return round2(gross() - totalDiscount());
}

LineInput CartLine::input() const
{
    const Dec total = totalDiscount();
    // Stays empty unless there is something to take off, so a zero discount is not passed on as
    // "0.00".
    std::optional<QString> lineDiscount;
    if (total.isPositive())
        lineDiscount = round2(total).toFixed(2);
    return LineInput{qtyWire(quantity), priceWire(unitPrice), lineDiscount, tax};
}

bool CartLine::serialTracked() const
{
    return tracking == QLatin1String("serial") || tracking == QLatin1String("imei");
}

bool CartLine::batchTracked() const
{
    return tracking == QLatin1String("batch");
}

// The Arabic name is the fallback when the English one is missing or empty.
QString CartLine::name(bool ar) const
{
    if (!ar && nameEn && !nameEn->isEmpty())
        return *nameEn;
    return nameAr;
}

// An empty field in the changes means "leave as it is", so it cannot be used to remove a value.
// Fields the changes do not offer, such as the key and listPriced, are carried over, and the
// cart's discount limits still find the line.
CartLine CartLine::copyWith(const CartLineChanges& c) const
{
    CartLine out = *this;
    if (c.batchCode)
        out.batchCode = c.batchCode;
    if (c.batchExpiry)
        out.batchExpiry = c.batchExpiry;
    if (c.batchId)
        out.batchId = c.batchId;
    // Clearing wins when both the flag and a new amount are given.
    if (c.clearDiscount)
        out.discount.reset();
    else if (c.discount)
        out.discount = c.discount;
    // The names go with the amount, so no promotion is shown for a reduction that is gone.
    if (c.clearPromo) {
        out.promo.reset();
        out.promoNames.clear();
    } else {
        if (c.promo)
            out.promo = c.promo;
        if (c.promoNames)
            out.promoNames = *c.promoNames;
    }
    if (c.quantity)
        out.quantity = *c.quantity;
    if (c.serials)
        out.serials = *c.serials;
    if (c.unitId)
        out.unitId = c.unitId;
    if (c.unitLabel)
        out.unitLabel = c.unitLabel;
    if (c.unitPrice)
        out.unitPrice = *c.unitPrice;
    return out;
}

Json CartLine::toJson() const
{
    Json j = Json::object();
    j["key"] = utf8(key);
    j["productId"] = textOrNull(productId);
    j["nameAr"] = utf8(nameAr);
    j["nameEn"] = textOrNull(nameEn);
    j["sku"] = textOrNull(sku);
    j["barcode"] = textOrNull(barcode);
    // Written unrounded, unlike in toPayload, so a reloaded cart calculates with the same values.
    j["quantity"] = utf8(quantity.toString());
    j["unitPrice"] = utf8(unitPrice.toString());
    j["discount"] = optDecJson(discount);
    j["unitId"] = textOrNull(unitId);
    j["unitLabel"] = textOrNull(unitLabel);
    Json taxJson = Json::object();
    taxJson["category"] = utf8(taxCategoryName(tax.category()));
    taxJson["rate"] = utf8(tax.percent());
    taxJson["exemptionCode"] = textOrNull(tax.exemptionCode());
    j["tax"] = std::move(taxJson);
    j["weighed"] = weighed;
    j["note"] = textOrNull(note);
    j["minPrice"] = textOrNull(minPrice);
    j["description"] = textOrNull(description);
    j["categoryId"] = textOrNull(categoryId);
    j["variantId"] = textOrNull(variantId);
    j["variantLabel"] = textOrNull(variantLabel);
    j["tracking"] = utf8(tracking);
    j["productType"] = textOrNull(productType);
    j["batchId"] = textOrNull(batchId);
    j["batchCode"] = textOrNull(batchCode);
    j["batchExpiry"] = textOrNull(batchExpiry);
    // Serials, promotion names, the booking id and listPriced are left out when empty or false,
    // while other absent values are written as null.
    if (!serials.isEmpty())
        j["serials"] = listJson(serials);
    j["promo"] = optDecJson(promo);
    if (!promoNames.isEmpty())
        j["promoNames"] = listJson(promoNames);
    j["promoEligible"] = promoEligible;
    j["sourceLineId"] = textOrNull(sourceLineId);
    if (bookingId)
        j["bookingId"] = utf8(*bookingId);
    if (listPriced)
        j["listPriced"] = true;
    return j;
}

CartLine CartLine::fromJson(const Json& json)
{
    if (!json.is_object())
        throw TypeError(QStringLiteral("%1 must be a map").arg(kWhat));
    CartLine l;
    // Key, Arabic name, quantity and unit price are read as required texts; the other texts may be
    // absent.
    l.key = stored::text(json, "key", kWhat);
    l.productId = stored::optionalText(json, "productId", kWhat);
    l.nameAr = stored::text(json, "nameAr", kWhat);
    l.nameEn = stored::optionalText(json, "nameEn", kWhat);
    l.sku = stored::optionalText(json, "sku", kWhat);
    l.barcode = stored::optionalText(json, "barcode", kWhat);
    l.quantity = Dec::parse(stored::text(json, "quantity", kWhat));
    l.unitPrice = Dec::parse(stored::text(json, "unitPrice", kWhat));
    l.discount = stored::optionalDecimal(json, "discount", kWhat);
    l.unitId = stored::optionalText(json, "unitId", kWhat);
    l.unitLabel = stored::optionalText(json, "unitLabel", kWhat);
    l.tax = readTax(json);
    l.weighed = stored::flag(json, "weighed");
    l.note = stored::optionalText(json, "note", kWhat);
    l.minPrice = stored::optionalText(json, "minPrice", kWhat);
    l.description = stored::optionalText(json, "description", kWhat);
    l.categoryId = stored::optionalText(json, "categoryId", kWhat);
    l.variantId = stored::optionalText(json, "variantId", kWhat);
    l.variantLabel = stored::optionalText(json, "variantLabel", kWhat);
    // The same value customLine sets, for lines that name no tracking.
    l.tracking = stored::optionalText(json, "tracking", kWhat).value_or(QStringLiteral("none"));
    l.productType = stored::optionalText(json, "productType", kWhat);
    l.batchId = stored::optionalText(json, "batchId", kWhat);
    l.batchCode = stored::optionalText(json, "batchCode", kWhat);
    l.batchExpiry = stored::optionalText(json, "batchExpiry", kWhat);
    l.serials = stored::textList(json, "serials", kWhat);
    l.promo = stored::optionalDecimal(json, "promo", kWhat);
    l.promoNames = stored::textList(json, "promoNames", kWhat);
    l.promoEligible = stored::flag(json, "promoEligible");
    l.sourceLineId = stored::optionalText(json, "sourceLineId", kWhat);
    l.bookingId = stored::optionalText(json, "bookingId", kWhat);
    l.listPriced = stored::flag(json, "listPriced");
    return l;
}

Json CartLine::toPayload() const
{
    Json j = Json::object();
    if (productId)
        j["productId"] = utf8(*productId);
    // A line without a product is described by its name; a product line sends a description only
    // if it has its own.
    if (!productId)
        j["description"] = utf8(nameAr);
    else if (description)
        j["description"] = utf8(*description);
    j["quantity"] = utf8(qtyWire(quantity));
    j["unitPrice"] = utf8(priceWire(unitPrice));
    if (unitId)
        j["unitId"] = utf8(*unitId);
    if (variantId)
        j["variantId"] = utf8(*variantId);
    if (batchId)
        j["batchId"] = utf8(*batchId);
    if (!serials.isEmpty())
        j["serials"] = listJson(serials);
    if (sourceLineId)
        j["sourceLineId"] = utf8(*sourceLineId);
    if (bookingId)
        j["bookingId"] = utf8(*bookingId);
    // Both kinds of discount travel as one amount, so 0.50 by hand and 0.25 from a promotion are
    // sent as "0.75".
    const Dec total = totalDiscount();
    if (total.isPositive())
        j["discount"] = utf8(round2(total).toFixed(2));
    // Tax details are sent only for lines that name no product. The rate goes along for the
    // standard category alone, so a zero-rated line sends "Z" and no rate.
    if (!productId) {
        j["taxCategory"] = utf8(taxCategoryName(tax.category()));
        if (tax.category() == TaxCategory::S)
            j["taxRate"] = utf8(tax.percent());
        if (tax.exemptionCode())
            j["exemptionCode"] = utf8(*tax.exemptionCode());
    }
    return j;
}

} // namespace pos
