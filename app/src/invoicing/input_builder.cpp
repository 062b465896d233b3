/*
 * Builds the JSON input of a simplified tax invoice from lines and totals that are already
 * calculated, and the seller block from the device settings. Most amounts are copied as the
 * calculation gave them. Unit prices and document allowances are instead worked back from those
 * figures, so that what is written adds up to the calculated nets. The seller is built in a
 * separate call and passed in, and a document discount that the tax groups do not account for
 * stops the build with an exception.
 */
#include "invoicing/input_builder.h"

#include "core/errors.h"
#include "core/tax_category.h"

#include <utility>

namespace pos {
namespace {

// The result refers either into the parent or to one shared empty object, so it is valid only as
// long as the parent lives; do not pass a temporary. Missing and null are treated alike, and
// callers can look up keys in the result without testing for either.
const Json& objectOrEmpty(const Json& parent, const char* key)
{
    static const Json empty = Json::object();
    if (!parent.is_object())
        return empty;
    auto it = parent.find(key);
    if (it == parent.end() || it->is_null())
        return empty;
    if (!it->is_object())
        throw TypeError(QStringLiteral("device settings: \"%1\" is not an object").arg(QLatin1String(key)));
    return *it;
}

bool present(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

// A settings value as text: strings as they are, numbers and booleans in
// their JSON form, absent or null as the empty text.
QString textOf(const Json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return qstr(it->get<std::string>());
    return qstr(it->dump());
}

QString quantityText(const Dec& quantity)
{
    // A whole quantity is written without decimals, others with four: 3 gives "3" and 1.5 gives
    // "1.5000". A finer quantity is rounded here, which linePrice makes up for.
    return quantity.round(0) == quantity ? quantity.toFixed(0) : quantity.toFixed(4);
}

// The tax group of a line, as calcDocument keys it.
bool sameGroup(const TaxSpec& spec, const TaxSubtotal& subtotal)
{
    // Rates are compared as numbers, so "15" and "15.00" fall in one group. The exemption code
    // counts as well: two lines at the same rate with different codes belong to different groups.
    return spec.category() == subtotal.category && Dec::parse(spec.percent()) == Dec::parse(subtotal.rate)
           && spec.exemptionCode() == subtotal.exemptionCode;
}

// One allowance per tax group whose taxable amount is below the net of its
// lines: that group is the one the document discount was taken from.
Json allowancesOf(const Dec& documentDiscount, const QList<EInvoiceLine>& lines, const DocResult& totals)
{
    Json out = Json::array();
    // Without a positive discount there are no allowances, and the check against the totals below
    // is skipped.
    if (documentDiscount <= Dec())
        return out;
    Dec carried;
    for (const TaxSubtotal& group : totals.subtotals) {
        Dec lineNets;
        for (const EInvoiceLine& line : lines) {
            if (sameGroup(line.tax, group))
                lineNets += Dec::parse(line.result.net);
        }
        // With line nets of 100.00 at 15% and 50.00 at 0%, and taxable amounts of 90.00 and 50.00,
        // the differences are 10.00 and 0. Only the first group gets an allowance, of "10.00".
        const Dec reduced = lineNets - Dec::parse(group.taxable);
        if (reduced <= Dec())
            continue;
        carried += reduced;
        Json allowance = Json::object();
        allowance["amount"] = utf8(reduced.toFixed(2));
        allowance["reason"] = "خصم";
        allowance["reasonCode"] = "95";
        allowance["taxCategory"] = utf8(taxCategoryName(group.category));
        allowance["taxRate"] = utf8(group.rate);
        out.push_back(std::move(allowance));
    }
    // The sum is held against the calculated allowance total, not the discount argument. Without
    // this check the allowances could differ from the total written beside them.
    if (carried != Dec::parse(totals.allowanceTotal))
        throw ArgumentError(QStringLiteral("document discount of %1 is not carried by the tax groups (%2 found)")
                                .arg(totals.allowanceTotal, carried.toFixed(2)));
    return out;
}

// The unit price written for a line: its net unit price, unless the written
// quantity and discount would not give back the line's net with it (a
// rounded quantity, a discount taken off the shelf price); then the price
// that does, to six decimals.
QString linePrice(const QString& quantityText, const std::optional<QString>& discountText, const LineResult& result)
{
    const QString price = price6(result.unitNet);
    // Uses the quantity and discount texts as they are written, because a reader of the invoice
    // can only multiply those.
    const Dec quantity = Dec::parse(quantityText);
    const Dec discount = discountText ? Dec::parse(*discountText) : Dec();
    const Dec net = Dec::parse(result.net);
    // A zero quantity must return here, before the division below. For quantity 3, unit net 3.33
    // and net 10.00, the product is 9.99, so the price becomes 10.00 / 3 = 3.333333, whose product
    // rounds to 10.00.
    if (quantity.isZero() || (quantity * Dec::parse(price) - discount).round(2) == net)
        return price;
    return price6(((net + discount) / quantity).toFixed(6));
}

Json lineOf(const EInvoiceLine& line)
{
    const QString quantity = quantityText(line.quantity);
    std::optional<QString> discount;
    // A zero or negative discount is treated as none and written as null. The rounded text goes
    // both to linePrice and to the output, so the two cannot disagree.
    if (line.discount && *line.discount > Dec())
        discount = line.discount->toFixed(2);
    Json out = Json::object();
    out["id"] = std::to_string(line.lineNo);
    out["name"] = utf8(line.name);
    out["quantity"] = utf8(quantity);
    out["netUnitPrice"] = utf8(linePrice(quantity, discount, line.result));
    out["lineDiscount"] = discount ? Json(utf8(*discount)) : Json(nullptr);
    out["net"] = utf8(line.result.net);
    out["vat"] = utf8(line.result.vat);
    out["total"] = utf8(line.result.total);
    out["taxCategory"] = utf8(taxCategoryName(line.tax.category()));
    out["taxRate"] = utf8(Dec::parse(line.tax.percent()).toFixed(2));
    out["exemptionCode"] = line.tax.exemptionCode() ? Json(utf8(*line.tax.exemptionCode())) : Json(nullptr);
    out["exemptionReason"] = nullptr;
    return out;
}

Json totalsOf(const DocResult& totals)
{
    Json out = Json::object();
    out["lineExtension"] = utf8(totals.lineExtension);
    out["allowanceTotal"] = utf8(totals.allowanceTotal);
    out["chargeTotal"] = utf8(totals.chargeTotal);
    out["taxExclusive"] = utf8(totals.taxExclusive);
    out["taxTotal"] = utf8(totals.taxTotal);
    // The same figure as taxTotal, since the document currency is fixed to SAR.
    out["taxTotalSar"] = utf8(totals.taxTotal);
    out["taxInclusive"] = utf8(totals.taxInclusive);
    out["prepaid"] = utf8(totals.prepaid);
    out["rounding"] = utf8(totals.rounding);
    out["payable"] = utf8(totals.payable);
    Json subtotals = Json::array();
    for (const TaxSubtotal& s : totals.subtotals) {
        Json row = Json::object();
        row["category"] = utf8(taxCategoryName(s.category));
        row["rate"] = utf8(s.rate);
        row["taxable"] = utf8(s.taxable);
        row["tax"] = utf8(s.tax);
        row["exemptionCode"] = s.exemptionCode ? Json(utf8(*s.exemptionCode)) : Json(nullptr);
        row["exemptionReason"] = nullptr;
        subtotals.push_back(std::move(row));
    }
    out["subtotals"] = std::move(subtotals);
    return out;
}

} // namespace

// Matching is exact and case-sensitive, so "Cash" gets the fallback code "1", not "10".
QString paymentMeansCode(const QString& method)
{
    if (method == u"cash")
        return QStringLiteral("10");
    if (method == u"bank_transfer")
        return QStringLiteral("30");
    if (method == u"card" || method == u"mada" || method == u"softpos" || method == u"payment_link")
        return QStringLiteral("48");
    if (method == u"cheque")
        return QStringLiteral("20");
    return QStringLiteral("1");
}

QString price6(const QString& text)
{
    QString fixed = Dec::parse(text).toFixed(6);
    // Trimming stops at the decimal point, so zeros of the whole part survive: 100 goes from
    // "100.000000" to "100." and is then filled up to "100.00". Likewise 12.5 becomes "12.5" and
    // then "12.50".
    while (fixed.endsWith(u'0'))
        fixed.chop(1);
    const qsizetype point = fixed.indexOf(u'.');
    QString whole = point < 0 ? fixed : fixed.left(point);
    QString fraction = point < 0 ? QString() : fixed.mid(point + 1);
    while (fraction.size() < 2)
        fraction += u'0';
    return whole + u'.' + fraction;
}

Json buildEInvoiceInput(const Dec& documentDiscount, const QString& issueDate, const QString& issueTime,
                        const QList<EInvoiceLine>& lines, const QString& number, const QStringList& tenderMethods,
                        const Json& seller, const DocResult& totals, const QString& typeCode,
                        const std::optional<EInvoiceBillingReference>& billingReference,
                        const std::optional<QString>& reason)
{
    // Checked first because left(8) would silently accept a shorter time. A longer one is cut:
    // "12:30:45.123" is written as "12:30:45".
    if (issueTime.size() < 8)
        throw RangeError(QStringLiteral("issue time must have 8 characters, got \"%1\"").arg(issueTime));

    // Several methods share a code, and each code is written once, in order of first use: card,
    // cash, mada gives "48", "10".
    QStringList codes;
    for (const QString& method : tenderMethods) {
        const QString code = paymentMeansCode(method);
        if (!codes.contains(code))
            codes.append(code);
    }
    // A document without tenders is written as if paid in cash, so the list is never empty.
    if (codes.isEmpty())
        codes.append(QStringLiteral("10"));
    Json paymentMeans = Json::array();
    for (const QString& code : codes)
        paymentMeans.push_back(Json{{"code", utf8(code)}});

    Json documentLines = Json::array();
    for (const EInvoiceLine& line : lines)
        documentLines.push_back(lineOf(line));

    Json out = Json::object();
    out["number"] = utf8(number);
    out["issueDate"] = utf8(issueDate);
    out["issueTime"] = utf8(issueTime.left(8));
    out["typeCode"] = utf8(typeCode);
    out["subtype"] = "02";
    out["flags"] = Json{{"thirdParty", false}, {"nominal", false}, {"export", false}, {"summary", false}, {"selfBilled", false}};
    out["currency"] = "SAR";
    out["seller"] = seller;
    // Fields that do not apply are written as null rather than left out, so the output has the
    // same keys for each document.
    out["buyer"] = nullptr;
    out["supplyDate"] = nullptr;
    out["notes"] = nullptr;
    if (billingReference)
        out["billingReference"] = Json{{"number", utf8(billingReference->number)}, {"issueDate", utf8(billingReference->issueDate)}};
    else
        out["billingReference"] = nullptr;
    out["reason"] = reason ? Json(utf8(*reason)) : Json(nullptr);
    out["paymentMeans"] = std::move(paymentMeans);
    out["allowances"] = allowancesOf(documentDiscount, lines, totals);
    out["charges"] = Json::array();
    out["lines"] = std::move(documentLines);
    out["totals"] = totalsOf(totals);
    return out;
}

Json sellerFromSettings(const Json& settings)
{
    const Json& tenant = objectOrEmpty(settings, "tenant");
    const Json& branch = objectOrEmpty(settings, "branch");
    const Json& branchAddress = objectOrEmpty(branch, "address");
    // The branch address is used only when it has both a building number and a postal code.
    // Otherwise the tenant's national address replaces it as a whole, so the street of one is not
    // mixed with the postal code of the other.
    const bool branchAddressUsable = present(branch, "address") && present(branchAddress, "buildingNumber")
                                     && present(branchAddress, "postalCode");
    const Json& address = branchAddressUsable ? branchAddress : objectOrEmpty(tenant, "nationalAddress");

    QString name;
    // The Arabic name stands in only when the legal name is missing or null; an empty legal name
    // is kept as it is.
    if (auto legal = tenant.find("legalName"); legal != tenant.end() && !legal->is_null()) {
        if (!legal->is_string())
            throw TypeError(QStringLiteral("device settings: \"legalName\" is not a text"));
        name = qstr(legal->get<std::string>());
    } else {
        name = textOf(tenant, "nameAr");
    }

    const QString plot = textOf(address, "additionalNumber");
    QString city = textOf(address, "city");
    // The tenant's own city fills in only when the chosen address has none. An address whose city
    // is an empty text keeps it.
    if (!present(address, "city"))
        city = textOf(tenant, "city");

    Json addressOut = Json::object();
    addressOut["street"] = utf8(textOf(address, "street"));
    addressOut["buildingNumber"] = utf8(textOf(address, "buildingNumber"));
    // Null when missing or empty, unlike the other address texts, which are written as empty text.
    addressOut["plotIdentification"] = plot.isEmpty() ? Json(nullptr) : Json(utf8(plot));
    addressOut["district"] = utf8(textOf(address, "district"));
    addressOut["city"] = utf8(city);
    addressOut["postalCode"] = utf8(textOf(address, "postalCode"));
    // Copied as stored, whatever its JSON type, without going through textOf.
    auto region = address.find("region");
    addressOut["region"] = region == address.end() ? Json(nullptr) : *region;
    addressOut["country"] = "SA";

    Json out = Json::object();
    out["name"] = utf8(name);
    out["vatNumber"] = utf8(textOf(tenant, "vatNumber"));
    out["otherId"] = Json{{"scheme", "CRN"}, {"value", utf8(textOf(tenant, "crNumber"))}};
    out["address"] = std::move(addressOut);
    return out;
}

} // namespace pos
