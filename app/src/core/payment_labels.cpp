/*
 * Gives display texts for payments: a method key becomes an Arabic or English label, and a gift
 * card code is masked down to its last four characters.
 */
#include "core/payment_labels.h"

#include <QHash>

namespace pos {

QString methodLabel(const QString& method, bool arabic)
{
    struct Label {
        QString ar;
        QString en;
    };
    // Built on the first call and shared by later ones. Keys match exactly, case included, so
    // "Cash" is not found.
    static const QHash<QString, Label> kLabels = {
        {QStringLiteral("cash"), {QStringLiteral("نقدي"), QStringLiteral("Cash")}},
        {QStringLiteral("mada"), {QStringLiteral("مدى"), QStringLiteral("mada")}},
        {QStringLiteral("card"), {QStringLiteral("بطاقة"), QStringLiteral("Card")}},
        {QStringLiteral("softpos"), {QStringLiteral("بطاقة (الجوال)"), QStringLiteral("Card (phone)")}},
        {QStringLiteral("credit"), {QStringLiteral("آجل"), QStringLiteral("On account")}},
        {QStringLiteral("gift_card"), {QStringLiteral("بطاقة هدية"), QStringLiteral("Gift card")}},
        {QStringLiteral("wallet"), {QStringLiteral("المحفظة"), QStringLiteral("Wallet")}},
        {QStringLiteral("loyalty"), {QStringLiteral("نقاط الولاء"), QStringLiteral("Loyalty points")}},
        {QStringLiteral("bank_transfer"), {QStringLiteral("تحويل بنكي"), QStringLiteral("Bank transfer")}},
        {QStringLiteral("aggregator"), {QStringLiteral("تطبيق التوصيل"), QStringLiteral("Delivery app")}},
    };
    const auto it = kLabels.constFind(method);
    // An unlisted method is shown as its own key in either language, so it still has a label.
    if (it == kLabels.constEnd())
        return method;
    return arabic ? it->ar : it->en;
}

QString maskGiftCode(const QString& code)
{
    QString compact;
    // Spaces and dashes go first so that they do not take up any of the four places: "ab12-cd 3-4"
    // becomes AB12CD34 and shows CD34.
    for (QChar c : code.toUpper()) {
        if (!c.isSpace() && c != QLatin1Char('-'))
            compact.append(c);
    }
    // The prefix and dots are fixed text and do not reflect the code's real length.
    return QStringLiteral("GC-••••-••••-") + compact.right(4);
}

} // namespace pos
