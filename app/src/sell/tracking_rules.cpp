/*
 * Decides whether a cart line may be sold and words the refusal in Arabic and English. checkLine
 * goes from quantity to variant to batch and hands a serial-tracked product to checkSerials, so
 * the earliest problem in that order is the one reported. checkSerials can also be called alone,
 * with the count check off. checkMinPrice stands apart: checkLine does not call it, so a caller
 * that wants both must run both. The functions change neither the line nor the catalog.
 */
#include "sell/tracking_rules.h"

#include <QStringList>

namespace pos {

namespace {

// One pass over the template, so a typed serial that looks like "{1}" is
// shown as typed and not filled in again.
QString fill(const QString& text, const QStringList& args)
{
    QString out;
    out.reserve(text.size() + 32);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A placeholder is one digit in braces, and a number with no matching argument is copied
        // as it stands. With the arguments "{1}" and "IMEI", "{0} needs {1}" becomes "{1} needs
        // IMEI", since inserted text goes to out and is not scanned.
        if (text[i] == QLatin1Char('{') && i + 2 < text.size() && text[i + 1].isDigit()
            && text[i + 2] == QLatin1Char('}')) {
            const int n = text[i + 1].digitValue();
            if (n < args.size()) {
                out += args[n];
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Each language has its own argument list because names and labels differ between them; the
// positions must match the placeholders of that language's text.
PosError refusal(const char* code, const QString& ar, const QString& en, const QStringList& argsAr,
                 const QStringList& argsEn)
{
    return PosError(QLatin1String(code), fill(ar, argsAr), fill(en, argsEn));
}

PosError serialRequired(const CartLine& line, const Product& product, const QString& n, qsizetype entered)
{
    const bool imei = product.tracking == QLatin1String("imei");
    const QString e = QString::number(entered);
    return refusal("pos.serial_required",
                   QStringLiteral("«{0}» يحتاج {1} لكل قطعة: أدخل {2} (المُدخل {3}). امسحه من العلبة أو اكتبه."),
                   QStringLiteral("\"{0}\" needs a {1} per piece: enter {2} (entered {3}). Scan it from the box or type it."),
                   {line.nameAr, imei ? QStringLiteral("IMEI") : QStringLiteral("الرقم التسلسلي"), n, e},
                   {line.name(false), imei ? QStringLiteral("IMEI") : QStringLiteral("serial number"), n, e});
}

} // namespace

std::optional<PosError> checkLine(const CartLine& line, const Catalog& catalog, const QString& today, bool online,
                                  const QSet<QString>& sold)
{
    if (!line.quantity.isPositive()) {
        return refusal("pos.qty_positive",
                       QStringLiteral("كمية «{0}» لازم تكون أكبر من صفر. للإرجاع استخدم «مرتجع»."),
                       QStringLiteral("The quantity of \"{0}\" must be above zero. Use «Refund» for returns."),
                       {line.nameAr}, {line.name(false)});
    }
    // A line without a product, or whose product the catalog does not hold, has no tracking rules
    // to apply and passes after the quantity check alone.
    if (!line.productId)
        return std::nullopt;
    const Product* product = catalog.productById(*line.productId);
    if (!product)
        return std::nullopt;

    if (catalog.needsVariant(*product) && !line.variantId) {
        return refusal("pos.variant_required", QStringLiteral("اختر المقاس أو اللون لـ«{0}» قبل البيع."),
                       QStringLiteral("Choose the size or colour of \"{0}\" before selling."), {line.nameAr},
                       {line.name(false)});
    }

    if (product->batchTracked()) {
        const QList<Batch> batches = catalog.batchesOf(product->id);
        if (line.batchId) {
            std::optional<Batch> batch;
            for (const auto& b : batches) {
                if (b.id == *line.batchId) {
                    batch = b;
                    break;
                }
            }
            // The catalog's expiry wins over the copy on the line, which serves when the catalog
            // lacks the batch or its expiry. With neither, the batch is not refused.
            const std::optional<QString> expiry = batch && batch->expiry ? batch->expiry : line.batchExpiry;
            // Text comparison works because YYYY-MM-DD sorts by date. A batch expiring on
            // 2025-03-10 still sells on that day and is refused from 2025-03-11.
            if (expiry && *expiry < today) {
                const QString code = batch ? batch->code : line.batchCode.value_or(QString());
                return refusal("pos.batch_expired",
                               QStringLiteral("تشغيلة «{0}» من «{1}» انتهت صلاحيتها في {2} — ما تنباع. اختر تشغيلة صالحة واسحب المنتهي من الرف."),
                               QStringLiteral("Batch \"{0}\" of \"{1}\" expired on {2} and cannot be sold. Choose a valid batch and take the expired stock off the shelf."),
                               {code, line.nameAr, *expiry}, {code, line.name(false), *expiry});
            }
        } else if (online || !batches.isEmpty()) {
            // Offline with no batches known there is nothing to choose from, so the line passes;
            // online, or with known batches, a choice is required.
            return refusal("pos.batch_required",
                           QStringLiteral("الصنف «{0}» يُتتبع بالتشغيلة: اختر التشغيلة المباعة (الأقرب انتهاءً تُقترح تلقائيًا). إذا ما ظهرت تشغيلات، حدّث المنتجات وأنت متصل."),
                           QStringLiteral("\"{0}\" is batch-tracked: choose the batch sold (the earliest expiry is suggested). If no batch shows, refresh products while online."),
                           {line.nameAr}, {line.name(false)});
        }
    }

    if (product->serialTracked())
        return checkSerials(line, *product, catalog, sold);
    return std::nullopt;
}

std::optional<PosError> checkSerials(const CartLine& line, const Product& product, const Catalog& catalog,
                                     const QSet<QString>& sold, bool requireCount)
{
    if (line.quantity != line.quantity.trunc()) {
        return refusal("pos.serial_qty",
                       QStringLiteral("«{0}» يُباع بالقطعة (رقم تسلسلي لكل قطعة) — الكمية لازم تكون رقمًا صحيحًا."),
                       QStringLiteral("\"{0}\" is sold by the piece (one serial each) — the quantity must be a whole number."),
                       {line.nameAr}, {line.name(false)});
    }

    QStringList entered;
    for (const auto& s : line.serials) {
        // Trimmed, non-blank entries are what gets counted and looked up, so the sold set must
        // hold serials in trimmed form.
        const QString t = s.trimmed();
        if (!t.isEmpty())
            entered.append(t);
    }

    // A whole part past 64 bits (a line from a stored cart) can never match
    // the serials entered, and must not stop the check.
    const std::optional<qint64> wanted = line.quantity.tryIntTruncated();
    // Too many serials are refused like too few: a quantity of 3 with 2 or 4 entries fails. With
    // requireCount off, neither is checked.
    if (requireCount && wanted != entered.size())
        return serialRequired(line, product, line.quantity.trunc().toString(), entered.size());

    QSet<QString> seen;
    for (const auto& s : entered) {
        if (seen.contains(s)) {
            return refusal("pos.serial_duplicate", QStringLiteral("الرقم «{0}» مكرر في الفاتورة — لكل قطعة رقم مختلف."),
                           QStringLiteral("Serial \"{0}\" is entered twice — each piece has its own number."), {s}, {s});
        }
        seen.insert(s);
        const auto row = catalog.serialOf(product.id, s);
        if (sold.contains(product.id + QLatin1Char('|') + s) || (row && row->status == QLatin1String("sold"))) {
            return refusal("pos.serial_sold",
                           QStringLiteral("الرقم «{0}» من «{1}» مُباع من قبل — القطعة الواحدة ما تنباع مرتين. تأكد من القطعة اللي بيدك أو راجع المرتجعات."),
                           QStringLiteral("Serial \"{0}\" of \"{1}\" was already sold — one piece cannot be sold twice. Check the piece in hand or look at the returns."),
                           {s, line.nameAr}, {s, line.name(false)});
        }
        // The check digit is tested only for an IMEI the catalog does not list; a listed number is
        // accepted as the back office has it.
        if (product.tracking == QLatin1String("imei") && !row && !validImei(s)) {
            return refusal("pos.imei_invalid",
                           QStringLiteral("رقم IMEI «{0}» غير صحيح (15 رقمًا مع رقم تحقق). امسحه من علبة الجهاز أو اطلب *#06# على الجهاز."),
                           QStringLiteral("IMEI \"{0}\" is not valid (15 digits with a check digit). Scan it from the box or dial *#06# on the phone."),
                           {s}, {s});
        }
    }
    return std::nullopt;
}

bool validImei(const QString& text)
{
    if (text.size() != 15)
        return false;
    int sum = 0;
    for (qsizetype i = 0; i < 15; ++i) {
        const QChar c = text[14 - i];
        // QChar::isDigit would also accept digits of other scripts, for which subtracting '0' does
        // not give a value from 0 to 9.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        int digit = c.unicode() - '0';
        // Counting from the right, i = 0 is the check digit and each second digit after it is
        // doubled. Taking 9 off a two-digit result equals adding its digits: 7 becomes 14, then 5,
        // as 1 + 4.
        if (i % 2 == 1) {
            digit *= 2;
            if (digit > 9)
                digit -= 9;
        }
        sum += digit;
    }
    return sum % 10 == 0;
}

std::optional<PosError> checkMinPrice(const CartLine& line, bool canOverride)
{
    const auto min = line.minPrice ? Dec::tryParse(*line.minPrice) : std::nullopt;
    // A missing or unreadable minimum sets no limit, and a price equal to the minimum passes. The
    // values are compared as they are; the two decimals below are for the message.
    if (!min || canOverride || line.unitPrice >= *min)
        return std::nullopt;
    const QString price = line.unitPrice.toFixed(2);
    const QString floor = min->toFixed(2);
    return refusal("document.below_min_price",
                   QStringLiteral("سعر «{0}» ({1}) أقل من الحد الأدنى {2}. ارجع للسعر المعتمد أو اطلب من مدير صلاحيته تعديل السعر."),
                   QStringLiteral("The price of \"{0}\" ({1}) is below the minimum {2}. Use the approved price or ask a manager allowed to override prices."),
                   {line.nameAr, price, floor}, {line.name(false), price, floor});
}

} // namespace pos
