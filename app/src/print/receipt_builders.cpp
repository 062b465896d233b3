/*
 * Turns a stored document and the till's present state into the ReceiptData a page is made from.
 * receiptFromDoc passes prepaid documents on to prepaidReceipt and builds sales, refunds and gift
 * receipts itself; both start with the same header helpers. Amounts are mostly carried over as the
 * stored text instead of being worked out again, so a reprint shows the figures of the issued
 * document. The rounding line is derived from fields already filled in, which fixes the order of
 * some steps.
 */
#include "print/receipt_builders.h"

#include "core/dec.h"
#include "core/dec_json.h"
#include "core/errors.h"
#include "core/json_read.h"
#include "core/payment_labels.h"
#include "core/riyadh_time.h"
#include "core/shown_rounding.h"

#include <QRegularExpression>

#include <algorithm>

namespace pos {

namespace {

const QString kWhat = QStringLiteral("stored document");

const Json& member(const Json& object, const char* key)
{
    return stored::member(object, key);
}

// A key stored with null counts as absent, so {"note": null} prints no note.
bool present(const Json& object, const char* key)
{
    return !member(object, key).is_null();
}

// Any JSON value written as text: a string as it is, anything else as JSON.
QString asText(const Json& value)
{
    // The number 12.5 becomes "12.5", but a null becomes the text "null", which is why optional
    // members are tested with present() first.
    return value.is_string() ? qstr(value.get<std::string>()) : qstr(value.dump());
}

// A member that must be a text when it is there (TypeError otherwise).
std::optional<QString> optionalText(const Json& object, const char* key)
{
    return stored::optionalText(object, key, kWhat);
}

// Taken by value because remove() edits the text in place. "3.000" becomes "3"; "0.250" is left
// alone.
QString withoutTrailingZeros(QString quantity)
{
    static const QRegularExpression kZeros(QStringLiteral("\\.0+$"));
    return quantity.remove(kZeros);
}

// Tries the form with milliseconds first, then the plain one, and throws FormatError when neither
// fits. The result is Riyadh wall time, three hours ahead of UTC: 22:30Z on 5 January prints as
// 01:30 on 6 January.
QDateTime wallTime(const QString& iso)
{
    QDateTime instant = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!instant.isValid())
        instant = QDateTime::fromString(iso, Qt::ISODate);
    if (!instant.isValid())
        throw FormatError(QStringLiteral("receipt: not a date-time"), iso);
    return riyadhWall(instant);
}

// Dec is used just to test the sign; what is returned is the stored text, unformatted. Zero,
// negative or unreadable change gives nothing, so no change is printed.
std::optional<QString> positiveChange(const Json& json)
{
    if (!present(json, "change"))
        return std::nullopt;
    const QString text = asText(member(json, "change"));
    const auto value = Dec::tryParse(text);
    if (!value || !value->isPositive())
        return std::nullopt;
    return text;
}

void fillHeader(ReceiptData& data, const ReceiptSource& source)
{
    data.sellerName = sellerName(source);
    data.branchLine = branchLine(source);
    data.logo = receiptLogo(source);
}

std::vector<ReceiptLineData> refundLines(const Json& json)
{
    std::vector<ReceiptLineData> out;
    const Json& lines = member(json, "refundLines");
    // A document without a list of lines gives an empty receipt body, not an error.
    if (!lines.is_array())
        return out;
    for (const Json& line : lines) {
        ReceiptLineData l;
        l.name = asText(member(line, "nameAr"));
        // A refund line stored without a quantity counts as one piece.
        l.quantity = present(line, "quantity") ? withoutTrailingZeros(asText(member(line, "quantity"))) : QStringLiteral("1");
        l.amount = asText(member(line, "total"));
        // Compared with the JSON value true, so a missing flag, null, 1 or the text "true" does
        // not mark the line as damaged.
        if (member(line, "damaged") == Json(true))
            l.subLines << QStringLiteral("تالف");
        out.push_back(std::move(l));
    }
    return out;
}

std::vector<ReceiptLineData> saleLines(const Json& json)
{
    std::vector<ReceiptLineData> out;
    const Json& lines = member(json, "lines");
    if (!lines.is_array())
        return out;
    for (const Json& line : lines) {
        ReceiptLineData l;
        l.name = asText(member(line, "nameAr"));
        l.quantity = withoutTrailingZeros(decFromJson(member(line, "quantity")).toString());
        // The amount meant for display wins over the line's total: with shown "10.00" and total
        // "11.50" the line prints 10.00.
        l.amount = asText(present(line, "shown") ? member(line, "shown") : member(line, "total"));
        // Stored lines write null for a line without a unit; that prints nothing.
        if (present(line, "unitLabel"))
            l.subLines << asText(member(line, "unitLabel"));
        // Written with two decimals whatever the stored form, so a discount of 1.5 prints as 1.50.
        if (present(line, "discount"))
            l.subLines << QStringLiteral("خصم ") + decFromJson(member(line, "discount")).toFixed(2);
        if (present(line, "note"))
            l.subLines << asText(member(line, "note"));
        out.push_back(std::move(l));
    }
    return out;
}

// "2026-12-31" -> "31/12/2026"; a date without "-" as stored.
QString expiryDate(const QString& stored)
{
    if (!stored.contains(QLatin1Char('-')))
        return stored;
    QStringList parts = stored.split(QLatin1Char('-'));
    std::reverse(parts.begin(), parts.end());
    return parts.join(QLatin1Char('/'));
}

} // namespace

// The tenant's name in the settings wins over the paired device's name. With neither the result is
// empty, and testPageReceipt relies on that to put in its own heading.
QString sellerName(const ReceiptSource& source)
{
    const Json& tenant = member(source.posSettings, "tenant");
    if (tenant.is_object() && tenant.contains("nameAr"))
        return asText(tenant["nameAr"]);
    if (source.device)
        return source.device->name;
    return {};
}

// The settings' branch name comes first, then the one kept with the paired device. An empty device
// branch name counts as none, so no blank line is asked for.
std::optional<QString> branchLine(const ReceiptSource& source)
{
    const Json& name = member(member(source.posSettings, "branch"), "nameAr");
    if (name.is_string())
        return qstr(name.get<std::string>());
    if (source.device && !source.device->branchNameAr.isEmpty())
        return source.device->branchNameAr;
    return std::nullopt;
}

std::optional<QImage> receiptLogo(const ReceiptSource& source)
{
    // The logo needs the printer setting switched on and an image that really holds pixels. QImage
    // shares its data, so returning it by value copies no pixels.
    if (!source.printer.logo || !source.receiptLogo || source.receiptLogo->isNull())
        return std::nullopt;
    return source.receiptLogo;
}

QString tenderLabel(const Json& tender)
{
    QString label = methodLabel(asText(member(tender, "method")), true);
    const Json& ref = member(tender, "ref");
    // Cards are told apart by the last four characters of the masked code: one ending in 4821 adds
    // ••4821. A gift card tender with no reference keeps the plain method label.
    if (asText(member(tender, "method")) == QLatin1String("gift_card") && ref.is_string() && !ref.get<std::string>().empty())
        label += QStringLiteral(" ••") + maskGiftCode(qstr(ref.get<std::string>())).right(4);
    return label;
}

namespace {

// A sale's total against its printed parts: the difference of a total with
// VAT worked out line by line, when there is one. Only halalas count as
// rounding; prices without VAT print their own VAT line.
std::optional<QString> roundingOf(const ReceiptData& data, const Json& j)
{
    // Only an explicit false stops here; a document without the member is treated as having prices
    // that include VAT.
    const Json& included = member(j, "pricesIncludeTax");
    if (included.is_boolean() && !included.get<bool>())
        return std::nullopt;
    const std::optional<Dec> subtotal = Dec::tryParse(data.subtotal);
    const std::optional<Dec> payable = Dec::tryParse(data.payable);
    // No discount counts as zero, while one that is present but unreadable leaves the optional
    // empty and ends the search without a rounding line.
    const std::optional<Dec> discount = data.discountShown ? Dec::tryParse(*data.discountShown) : std::optional<Dec>(Dec());
    if (!subtotal || !payable || !discount)
        return std::nullopt;
    const std::optional<Dec> rounding = shownRounding(*subtotal, *discount, *payable);
    if (!rounding)
        return std::nullopt;
    return rounding->toFixed(2);
}

} // namespace

ReceiptData receiptFromDoc(const ReceiptSource& source, const LocalDoc& doc, bool copy, bool gift)
{
    // Prepaid documents leave before anything else is read, so the gift flag has no effect on
    // them.
    if (doc.kind == QLatin1String("prepaid"))
        return prepaidReceipt(source, doc, copy);
    const Json& j = doc.json;
    const bool refund = doc.kind == QLatin1String("refund");

    ReceiptData data;
    fillHeader(data, source);
    const Json& vat = member(member(source.posSettings, "tenant"), "vatNumber");
    if (vat.is_string())
        data.vatNumber = qstr(vat.get<std::string>());
    data.issuedAt = wallTime(doc.createdAt);
    data.lines = refund ? refundLines(j) : saleLines(j);
    // The order of the tests decides the title: a gift receipt keeps its own title even for a
    // refund, and a sale is called a tax invoice only when the seller has a VAT number.
    if (gift)
        data.title = QStringLiteral("إيصال هدية");
    else if (refund)
        data.title = QStringLiteral("إشعار دائن مبسط");
    else if (data.vatNumber && !data.vatNumber->isEmpty())
        data.title = QStringLiteral("فاتورة ضريبية مبسطة");
    else
        data.title = QStringLiteral("فاتورة");
    data.number = doc.localNumber;
    data.cashier = optionalText(j, "cashier");
    // The order number is kept twice, with "#" for the order line and bare as the tracking number.
    if (present(j, "orderNo")) {
        data.order = QStringLiteral("#") + asText(member(j, "orderNo"));
        data.trackingNumber = asText(member(j, "orderNo"));
    }
    data.customer = optionalText(j, "customer");
    data.subtotal = asText(member(j, "subtotal"));
    data.payable = asText(member(j, "payable"));
    data.vat = asText(member(j, "vat"));
    data.discountShown = optionalText(j, "discountShown");
    // Reads subtotal, payable and discountShown from data, so it has to come after those three are
    // set.
    data.rounding = roundingOf(data, j);
    const Json& tenders = member(j, "tenders");
    if (tenders.is_array()) {
        for (const Json& t : tenders)
            data.tenders.emplace_back(asText(member(t, "amount")), tenderLabel(t));
    }
    data.change = positiveChange(j);
    data.qr = optionalText(j, "qr");
    if (refund) {
        data.original = optionalText(j, "original");
        data.reason = optionalText(j, "reason");
    }
    // The offline note lasts until the document has a documentId; a copy printed after that no
    // longer carries it.
    if (member(j, "offline") == Json(true) && !doc.documentId)
        data.offlineNote = QStringLiteral("صدرت بدون إنترنت — تُرسل للخادم تلقائيًا");
    // The tracking link belongs to ordinary sales, so gift receipts and refunds go without it.
    if (!gift && !refund)
        data.callTrackUrl = optionalText(j, "callTrackUrl");
    data.vatRate = QStringLiteral("15");
    data.footer = QStringLiteral("شكرًا لزيارتكم");
    // Amounts and VAT are filled in for a gift receipt as well; this flag, the title and the
    // missing link are what set it apart.
    data.gift = gift;
    data.copy = copy;
    return data;
}

// Builds the receipt for money taken in advance, either gift cards sold or a wallet topped up. No
// VAT is shown, since the tax invoice is issued when the balance is spent, as the closing note
// tells the customer.
ReceiptData prepaidReceipt(const ReceiptSource& source, const LocalDoc& doc, bool copy)
{
    const Json& j = doc.json;
    // Any other or missing prepaidKind is treated as a wallet top-up.
    const bool giftCards = member(j, "prepaidKind") == Json("gift_card_sale");

    ReceiptData data;
    fillHeader(data, source);
    // The codes must be read before the lines, because a line shows its masked code only when
    // there are no full codes to print.
    const Json& codes = member(j, "codes");
    if (codes.is_array()) {
        for (const Json& code : codes)
            data.codes << asText(code);
    }
    const Json& lines = member(j, "lines");
    if (lines.is_array()) {
        for (const Json& line : lines) {
            ReceiptLineData l;
            l.name = asText(member(line, "nameAr"));
            l.quantity = QStringLiteral("1");
            l.amount = asText(member(line, "amount"));
            if (data.codes.isEmpty() && present(line, "masked"))
                l.subLines << asText(line["masked"]);
            if (present(line, "expiresAt"))
                l.subLines << QStringLiteral("صالحة حتى ") + expiryDate(asText(line["expiresAt"]));
            data.lines.push_back(std::move(l));
        }
    }
    data.title = giftCards ? QStringLiteral("إيصال بيع بطاقة هدية") : QStringLiteral("إيصال شحن محفظة");
    data.number = doc.localNumber;
    data.issuedAt = wallTime(doc.createdAt);
    data.cashier = optionalText(j, "cashier");
    data.customer = optionalText(j, "customer");
    // A prepaid document has no separate subtotal here: the amount paid fills both fields.
    data.subtotal = asText(member(j, "payable"));
    data.payable = data.subtotal;
    data.vat = QStringLiteral("0.00");
    data.vatRate = QStringLiteral("15");
    const Json& tenders = member(j, "tenders");
    if (tenders.is_array()) {
        for (const Json& t : tenders)
            data.tenders.emplace_back(data.payable, methodLabel(asText(member(t, "method")), true));
    }
    data.change = positiveChange(j);
    // The new balance makes sense for a wallet alone, and is left out when the document does not
    // hold one.
    if (!giftCards && present(j, "balance"))
        data.notes << QStringLiteral("رصيد المحفظة بعد الشحن: ") + decFromJson(member(j, "balance")).toFixed(2);
    // The advice to keep the code is added only when codes are on the paper; a receipt with masked
    // codes alone goes without it.
    if (giftCards && !data.codes.isEmpty())
        data.notes << QStringLiteral("احتفظ بالرمز — يُطلب عند الدفع بالبطاقة");
    data.notes << QStringLiteral("إيصال استلام مبلغ مقدّم — ليس فاتورة ضريبية؛ تصدر الفاتورة عند الشراء بالرصيد");
    data.footer = QStringLiteral("شكرًا لزيارتكم");
    data.copy = copy;
    data.isReceipt = true;
    return data;
}

} // namespace pos
