/*
 * Turns parsed JSON into typed invoice records, checking presence and JSON type but not what the
 * texts mean. EInvoiceInput::fromJson is the root; small helpers look up a key, check its value
 * and pass nested objects on to the fromJson of their own type. The first failure ends the reading
 * with a FormatError that names the key. Amounts stay texts all the way, so none loses precision
 * to floating point.
 */
#include "einvoice/e_invoice_input.h"

#include "einvoice/errors.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace einvoice {

namespace {

// An absent key and a JSON null both give a null pointer, so callers treat them alike. Otherwise
// the pointer refers into map and must not outlive it.
const InputMap* member(const InputMap& map, const char* key)
{
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return nullptr;
    return &*it;
}

// The callers rely on this not returning: they dereference the value right after the check that
// leads here.
[[noreturn]] void typeError(const char* key, const char* what)
{
    throw FormatError(QStringLiteral("invoice input: ") + QString::fromLatin1(key) + QStringLiteral(" must be ")
                      + QString::fromLatin1(what));
}

// The record helpers below test for an object before they call fromJson, so this covers direct
// calls. record only fills the key's place in the message.
void requireObject(const InputMap& map, const char* record)
{
    if (!map.is_object())
        typeError(record, "an object");
}

// Required means present and a string; an empty string passes. A JSON number is refused, so an
// amount has to arrive as "12.5", not 12.5.
QString reqText(const InputMap& map, const char* key)
{
    const InputMap* v = member(map, key);
    if (!v || !v->is_string())
        typeError(key, "a text");
    return QString::fromStdString(v->get_ref<const std::string&>());
}

// An absent key gives a null QString, for which isEmpty() holds just as for an empty text. A
// present value of another type still fails.
QString optText(const InputMap& map, const char* key)
{
    const InputMap* v = member(map, key);
    if (!v)
        return {};
    if (!v->is_string())
        typeError(key, "a text");
    return QString::fromStdString(v->get_ref<const std::string&>());
}

// T needs a static fromJson that takes an InputMap. An error inside the nested record names only
// the inner key, without the path that leads to it.
template <typename T>
T reqRecord(const InputMap& map, const char* key)
{
    const InputMap* v = member(map, key);
    if (!v || !v->is_object())
        typeError(key, "an object");
    return T::fromJson(*v);
}

// A missing record is fine, but one that is present must be complete: a buyer whose otherId lacks
// "value" is an error, not a buyer without otherId.
template <typename T>
std::optional<T> optRecord(const InputMap& map, const char* key)
{
    const InputMap* v = member(map, key);
    if (!v)
        return std::nullopt;
    if (!v->is_object())
        typeError(key, "an object");
    return T::fromJson(*v);
}

// Takes the looked-up value instead of the map so that a caller can insist on presence first, as
// Totals does. A null pointer gives an empty list, and a single bad item rejects the whole list.
template <typename T>
QList<T> listOf(const InputMap* v, const char* key)
{
    QList<T> out;
    if (!v)
        return out;
    if (!v->is_array())
        typeError(key, "a list");
    out.reserve(qsizetype(v->size()));
    for (const auto& item : *v) {
        if (!item.is_object())
            typeError(key, "a list of objects");
        out.append(T::fromJson(item));
    }
    return out;
}

template <typename T>
QList<T> optList(const InputMap& map, const char* key)
{
    return listOf<T>(member(map, key), key);
}

// More lenient than the other readers: a value that is absent or not a boolean counts as false, so
// the text "true" does not set a flag.
bool flag(const InputMap& map, const char* key)
{
    const InputMap* v = member(map, key);
    return v && v->is_boolean() && v->get<bool>();
}

} // namespace

Flags Flags::fromJson(const InputMap& map)
{
    // The values are matched by position and are all bool, so a swapped pair would still compile.
    return Flags{flag(map, "thirdParty"), flag(map, "nominal"), flag(map, "export"), flag(map, "summary"),
                 flag(map, "selfBilled")};
}

OtherId OtherId::fromJson(const InputMap& map)
{
    requireObject(map, "otherId");
    return OtherId{reqText(map, "scheme"), reqText(map, "value")};
}

Address Address::fromJson(const InputMap& map)
{
    requireObject(map, "address");
    // Matched by position, in the same order that values() returns. No part is required, so an
    // empty object is accepted as an address.
    return Address{optText(map, "street"),   optText(map, "additionalStreet"), optText(map, "buildingNumber"),
                   optText(map, "plotIdentification"), optText(map, "district"), optText(map, "city"),
                   optText(map, "postalCode"), optText(map, "region"), optText(map, "country")};
}

// Absent parts stay in the list as empty texts, so a position stands for the same part in every
// address.
QList<QString> Address::values() const
{
    return {street, additionalStreet, buildingNumber, plotIdentification, district, city, postalCode, region, country};
}

Seller Seller::fromJson(const InputMap& map)
{
    requireObject(map, "seller");
    Seller s;
    s.name = reqText(map, "name");
    s.vatNumber = reqText(map, "vatNumber");
    s.otherId = reqRecord<OtherId>(map, "otherId");
    s.address = reqRecord<Address>(map, "address");
    return s;
}

// Unlike the seller, a buyer may lack every part, so an empty object is accepted and differs from
// no buyer at all.
Buyer Buyer::fromJson(const InputMap& map)
{
    requireObject(map, "buyer");
    Buyer b;
    b.name = optText(map, "name");
    b.vatNumber = optText(map, "vatNumber");
    b.otherId = optRecord<OtherId>(map, "otherId");
    b.address = optRecord<Address>(map, "address");
    return b;
}

BillingReference BillingReference::fromJson(const InputMap& map)
{
    requireObject(map, "billingReference");
    return BillingReference{reqText(map, "number"), optText(map, "issueDate")};
}

// The name passed on is that of the list, so a message does not tell which item was at fault.
Subtotal Subtotal::fromJson(const InputMap& map)
{
    requireObject(map, "subtotals");
    return Subtotal{reqText(map, "category"), reqText(map, "rate"), reqText(map, "taxable"), reqText(map, "tax"),
                    optText(map, "exemptionCode"), optText(map, "exemptionReason")};
}

// The amounts are taken as given; whether they add up is not examined here.
Totals Totals::fromJson(const InputMap& map)
{
    requireObject(map, "totals");
    Totals t;
    t.lineExtension = reqText(map, "lineExtension");
    t.allowanceTotal = reqText(map, "allowanceTotal");
    t.chargeTotal = reqText(map, "chargeTotal");
    t.taxExclusive = reqText(map, "taxExclusive");
    t.taxTotal = reqText(map, "taxTotal");
    t.taxTotalSar = reqText(map, "taxTotalSar");
    t.taxInclusive = reqText(map, "taxInclusive");
    t.prepaid = reqText(map, "prepaid");
    t.rounding = reqText(map, "rounding");
    t.payable = reqText(map, "payable");
    const InputMap* subtotals = member(map, "subtotals");
    // listOf would take a missing list for an empty one, so presence is tested first. A list that
    // is present but empty passes.
    if (!subtotals || !subtotals->is_array())
        typeError("subtotals", "a list");
    t.subtotals = listOf<Subtotal>(subtotals, "subtotals");
    return t;
}

Line Line::fromJson(const InputMap& map)
{
    requireObject(map, "lines");
    Line l;
    l.id = reqText(map, "id");
    l.name = reqText(map, "name");
    l.quantity = reqText(map, "quantity");
    l.netUnitPrice = reqText(map, "netUnitPrice");
    l.net = reqText(map, "net");
    l.vat = reqText(map, "vat");
    l.total = reqText(map, "total");
    l.taxCategory = reqText(map, "taxCategory");
    l.taxRate = reqText(map, "taxRate");
    // From here on absence is allowed and shows as an empty text, which keeps a missing discount
    // distinct from one given as "0".
    l.unitCode = optText(map, "unitCode");
    l.grossUnitPrice = optText(map, "grossUnitPrice");
    l.priceDiscount = optText(map, "priceDiscount");
    l.lineDiscount = optText(map, "lineDiscount");
    l.sku = optText(map, "sku");
    l.gtin = optText(map, "gtin");
    // Exemptions are written from the subtotals; the line's own are only checked.
    optText(map, "exemptionCode");
    optText(map, "exemptionReason");
    return l;
}

// Serves both the allowances and the charges of an invoice. Nothing read here tells the two apart;
// only the list that holds the item does.
AllowanceCharge AllowanceCharge::fromJson(const InputMap& map)
{
    requireObject(map, "allowances");
    return AllowanceCharge{reqText(map, "amount"), reqText(map, "reason"), reqText(map, "taxCategory"),
                           reqText(map, "taxRate"), optText(map, "reasonCode")};
}

// Every field is required, whereas a billing reference can do without its date.
Prepayment Prepayment::fromJson(const InputMap& map)
{
    requireObject(map, "prepayments");
    return Prepayment{reqText(map, "number"),  reqText(map, "issueDate"),   reqText(map, "issueTime"),
                      reqText(map, "taxable"), reqText(map, "tax"),         reqText(map, "taxCategory"),
                      reqText(map, "taxRate")};
}

PaymentMeans PaymentMeans::fromJson(const InputMap& map)
{
    requireObject(map, "paymentMeans");
    return PaymentMeans{reqText(map, "code"), optText(map, "iban")};
}

// Fields are read one after another, so with several faults the order here decides which one is
// reported.
EInvoiceInput EInvoiceInput::fromJson(const InputMap& map)
{
    requireObject(map, "invoice");
    EInvoiceInput in;
    in.number = reqText(map, "number");
    in.uuid = reqText(map, "uuid");
    in.issueDate = reqText(map, "issueDate");
    in.issueTime = reqText(map, "issueTime");
    in.typeCode = reqText(map, "typeCode");
    in.subtype = reqText(map, "subtype");
    in.currency = reqText(map, "currency");
    in.pih = reqText(map, "pih");
    in.supplyDate = optText(map, "supplyDate");
    in.supplyEndDate = optText(map, "supplyEndDate");
    in.dueDate = optText(map, "dueDate");
    in.notes = optText(map, "notes");
    in.poReference = optText(map, "poReference");
    in.contractNo = optText(map, "contractNo");
    in.reason = optText(map, "reason");
    // Flags cannot make the reading fail: a value that is not an object gives default flags.
    if (const InputMap* f = member(map, "flags"))
        in.flags = f->is_object() ? Flags::fromJson(*f) : Flags{};
    // The result is dropped; the call only makes an fxRate that is not a text fail.
    optText(map, "fxRate");

    const InputMap* icv = member(map, "icv");
    if (!icv || !icv->is_number())
        typeError("icv", "a number");
    // The JSON library stores a number as floating, unsigned or signed, and each kind needs its
    // own way into qint64. A fraction is cut off, so 7.9 becomes 7.
    if (icv->is_number_float()) {
        // A counter outside the 64-bit range, infinite or NaN cannot be one.
        const double v = std::trunc(icv->get<double>());
        // Comparisons with NaN are false, so the negated form rejects it as well. 9.2e18 lies just
        // below 2^63, about 9.223e18, which keeps the cast defined.
        if (!(v >= -9.2e18 && v <= 9.2e18))
            typeError("icv", "a counter in range");
        in.icv = qint64(v);
    } else if (icv->is_number_unsigned()) {
        // The parser stores non-negative integers as unsigned, so ordinary counters pass through
        // here. Values from 2^63 on do not fit into qint64.
        const auto v = icv->get<std::uint64_t>();
        if (v > std::uint64_t(std::numeric_limits<qint64>::max()))
            typeError("icv", "a counter in range");
        in.icv = qint64(v);
    } else {
        in.icv = icv->get<qint64>();
    }

    // Only the seller and the totals are mandatory among the nested parts. An absent list, lines
    // included, comes out empty.
    in.seller = reqRecord<Seller>(map, "seller");
    in.buyer = optRecord<Buyer>(map, "buyer");
    in.billingReference = optRecord<BillingReference>(map, "billingReference");
    in.paymentMeans = optList<PaymentMeans>(map, "paymentMeans");
    in.allowances = optList<AllowanceCharge>(map, "allowances");
    in.charges = optList<AllowanceCharge>(map, "charges");
    in.lines = optList<Line>(map, "lines");
    in.totals = reqRecord<Totals>(map, "totals");
    in.prepayments = optList<Prepayment>(map, "prepayments");
    return in;
}

} // namespace einvoice
