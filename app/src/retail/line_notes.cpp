// The badges under a cart line.
#include "retail/line_dialogs.h"

#include "t1_ui/t1_context.h"

namespace pos {

// Builds the list by appending, so the order of the checks is the display order. The checks are
// independent apart from the product type, and a line that meets none of them gives an empty list.
QStringList lineNotes(const QWidget* context, const CartLine& line)
{
    QStringList notes;
    const QString type = line.productType.value_or(QString());
    // One badge covers three types. A line without a type becomes an empty string here, matches no
    // branch and gets no type badge.
    if (type == QLatin1String("composite") || type == QLatin1String("bundle") || type == QLatin1String("recipe"))
        notes << t1ui::t1Tr(context, QStringLiteral("مركّب"), QStringLiteral("Bundle"));
    else if (type == QLatin1String("digital"))
        notes << t1ui::t1Tr(context, QStringLiteral("رقمي"), QStringLiteral("Digital"));
    else if (type == QLatin1String("service"))
        notes << t1ui::t1Tr(context, QStringLiteral("خدمة"), QStringLiteral("Service"));

    if (line.weighed)
        notes << t1ui::t1Tr(context, QStringLiteral("وزن · باركود الوزن أو الميزان"), QStringLiteral("Weighed"));
    if (line.variantLabel && !line.variantLabel->isEmpty())
        notes << *line.variantLabel;
    if (line.unitLabel && !line.unitLabel->isEmpty())
        notes << *line.unitLabel;
    // The expiry is part of the batch badge, so it is shown only when there is a batch code. Code
    // B7 with expiry 2027-01 gives "Batch B7 · exp. 2027-01" in English.
    if (line.batchCode && !line.batchCode->isEmpty()) {
        QString note = t1ui::t1Tr(context, QStringLiteral("تشغيلة"), QStringLiteral("Batch")) + QLatin1Char(' ') + *line.batchCode;
        if (line.batchExpiry && !line.batchExpiry->isEmpty())
            note += QStringLiteral(" · ") + t1ui::t1Tr(context, QStringLiteral("ينتهي"), QStringLiteral("exp."))
                + QLatin1Char(' ') + *line.batchExpiry;
        notes << note;
    }
    if (line.serialTracked()) {
        const QString kind = line.tracking == QLatin1String("imei")
            ? QStringLiteral("IMEI")
            : t1ui::t1Tr(context, QStringLiteral("تسلسلي"), QStringLiteral("Serial"));
        // Whole pieces only: quantity 3 with two serials entered reads "Serial 2/3". If the
        // quantity yields no integer, the total shows as 0.
        const qint64 pieces = line.quantity.trunc().tryIntTruncated().value_or(0);
        notes << kind + QLatin1Char(' ') + QString::number(line.serials.size()) + QLatin1Char('/') + QString::number(pieces);
    }

    const t1ui::T1Format format = t1ui::t1Format(context);
    if (line.discount && line.discount->isPositive())
        notes << t1ui::t1Tr(context, QStringLiteral("خصم"), QStringLiteral("Discount")) + QLatin1Char(' ')
                + format.money(line.discount->toFixed(2), 2);
    // The names of the promotions are joined into one badge ahead of their combined amount, so
    // names A and B read "A, B −" followed by the money.
    if (line.promo && line.promo->isPositive()) {
        const QString separator = t1ui::t1IsAr(context) ? QStringLiteral("، ") : QStringLiteral(", ");
        notes << line.promoNames.join(separator) + QStringLiteral(" −") + format.money(line.promo->toFixed(2), 2);
    }
    return notes;
}

} // namespace pos
