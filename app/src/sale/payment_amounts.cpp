/*
 * Does the arithmetic of a payment in progress and words its tenders. PaymentAmounts sums what is
 * due and what is paid, and the keypad helpers derive their suggestions and change from the
 * remaining amount. Gift codes are normalised before they are compared, so the spelling of a card
 * does not matter.
 */
#include "sale/payment_amounts.h"

#include "core/payment_labels.h"

namespace pos {

QString wireMethod(t1ui::T1PaymentMethod method)
{
    using t1ui::T1PaymentMethod;
    switch (method) {
    case T1PaymentMethod::cash:
        return QStringLiteral("cash");
    case T1PaymentMethod::mada:
        return QStringLiteral("mada");
    case T1PaymentMethod::card:
        return QStringLiteral("card");
    case T1PaymentMethod::onAccount:
        return QStringLiteral("credit");
    case T1PaymentMethod::giftCard:
        return QStringLiteral("gift_card");
    case T1PaymentMethod::wallet:
        return QStringLiteral("wallet");
    case T1PaymentMethod::points:
        return QStringLiteral("loyalty");
    }
    // Reached only by a value outside the listed enumerators.
    return QStringLiteral("card");
}

PaymentAmounts PaymentAmounts::of(const Dec& cartPayable, const std::optional<Dec>& tip, const QList<Tender>& tenders)
{
    PaymentAmounts amounts;
    // A cart of 100 with a tip of 5 is payable at 105. Tenders of 60 leave 45 remaining and no
    // change; tenders of 120 leave 0 and give 15 change.
    amounts.payable = cartPayable + tip.value_or(Dec::zero());
    for (const Tender& tender : tenders)
        amounts.paid = amounts.paid + tender.amount;
    return amounts;
}

Dec PaymentAmounts::remaining() const
{
    return Dec::max(Dec::zero(), payable - paid);
}

Dec PaymentAmounts::change() const
{
    return Dec::max(Dec::zero(), paid - payable);
}

// With 120 due, cash offers 120.00, 200 and 500. The comparison is strict, so with exactly 100 due
// the 100 note is not repeated beside 100.00.
QList<t1ui::T1QuickAmount> quickAmounts(t1ui::T1PaymentMethod method, const PaymentAmounts& amounts)
{
    QList<t1ui::T1QuickAmount> chips{{amounts.remaining().toFixed(2), true}};
    if (method != t1ui::T1PaymentMethod::cash)
        return chips;
    const Dec due = amounts.remaining();
    for (const char* note : {"50", "100", "200", "500"}) {
        if (Dec::parse(QString::fromLatin1(note)) > due)
            chips.append({QString::fromLatin1(note), false});
    }
    return chips;
}

std::optional<QString> keypadChange(t1ui::T1PaymentMethod method, const QString& entry, const Dec& remaining)
{
    if (method != t1ui::T1PaymentMethod::cash)
        return std::nullopt;
    const std::optional<Dec> value = Dec::tryParse(entry);
    // An unreadable entry, or one equal to the remaining amount, shows no change line. An entry of
    // 200 against 145.50 gives "54.50".
    if (!value || *value <= remaining)
        return std::nullopt;
    return (*value - remaining).toFixed(2);
}

// "ab12-cd 34" becomes "AB12CD34".
QString normalisedGiftCode(const QString& code)
{
    QString out;
    out.reserve(code.size());
    for (const QChar c : code) {
        if (!c.isSpace() && c != QLatin1Char('-'))
            out.append(c.toUpper());
    }
    return out;
}

Dec storedUsed(const QList<Tender>& tenders, const QString& method, const std::optional<QString>& giftCode)
{
    const bool gift = method == QLatin1String("gift_card");
    const QString card = gift && giftCode ? normalisedGiftCode(*giftCode) : QString();
    Dec used = Dec::zero();
    for (const Tender& tender : tenders) {
        if (tender.method != method)
            continue;
        // Both sides are normalised, so tenders entered as "ab-12" and "AB12" add up as one card.
        // For other methods the reference is ignored and every tender of the method counts.
        if (gift && normalisedGiftCode(tender.ref.value_or(QString())) != card)
            continue;
        used = used + tender.amount;
    }
    return used;
}

QString tenderText(const Tender& tender, bool arabic)
{
    QStringList parts{methodLabel(tender.method, arabic)};
    if (tender.terminalRef && !tender.terminalRef->isEmpty())
        parts.append(*tender.terminalRef);
    // The reference goes through maskGiftCode() for display, while the terminal reference above is
    // shown as it is.
    if (tender.ref)
        parts.append(maskGiftCode(*tender.ref));
    return parts.join(QStringLiteral(" · "));
}

} // namespace pos
