/*
 * Does the cash arithmetic of a shift: totals a drawer count, sums a shift's records into X/Z
 * figures, and works out change for a payment. computeShift goes through sales, refunds, prepaid
 * sales and drawer operations, collecting sums per method, and derives the expected cash from them
 * at the end. settleTenders stands apart and handles a single payment.
 */
#include "core/shift_math.h"

#include <QHash>
#include <QSet>

namespace pos {
namespace {

const QString kCash = QStringLiteral("cash");

// Per-method sums, remembering the order in which methods first appear.
class MethodSums {
public:
    // One order list serves the three hashes passed in, so a method first met in a refund is
    // listed after those met in sales. operator[] starts a new method at zero.
    void add(QHash<QString, Dec>& into, const QString& method, const Dec& amount)
    {
        if (!m_seen.contains(method)) {
            m_seen.insert(method);
            m_order.append(method);
        }
        into[method] += amount;
    }
    const QList<QString>& order() const { return m_order; }

private:
    QSet<QString> m_seen;
    QList<QString> m_order;
};

Dec valueOr0(const QHash<QString, Dec>& map, const QString& key)
{
    return map.value(key, Dec());
}

} // namespace

// Three of "50" and four of "0.5" give 150 + 2 = 152.
Dec countTotal(const CashCount& count)
{
    Dec total;
    for (const auto& [denomination, n] : count)
        total += Dec::parse(denomination) * Dec::fromInt(n);
    return total;
}

// Drops entries with a count of zero or less and keeps the order of the rest.
CashCount compactCount(const CashCount& count)
{
    CashCount out;
    for (const auto& entry : count) {
        if (entry.second > 0)
            out.append(entry);
    }
    return out;
}

ShiftFigures computeShift(const ShiftRecords& records)
{
    MethodSums methods;
    QHash<QString, Dec> sales;
    QHash<QString, Dec> refunds;
    QHash<QString, Dec> prepaid;
    ShiftFigures f;
    f.openingFloat = records.openingFloat;

    for (const ShiftSale& sale : records.sales) {
        for (const ShiftTender& t : sale.tenders) {
            // Zero and negative tenders are skipped, so they do not make a method appear in the
            // list.
            if (t.amount.isPositive())
                methods.add(sales, t.method, t.amount);
        }
        f.salesTotal += sale.payable;
        f.salesVat += sale.vat;
        f.discounts += sale.documentDiscount;
    }
    f.salesCount = records.sales.size();

    for (const ShiftRefund& refund : records.refunds) {
        for (const ShiftTender& t : refund.tenders) {
            if (t.amount.isPositive())
                methods.add(refunds, t.method, t.amount);
        }
        f.refundsTotal += refund.payable;
        f.refundsVat += refund.vat;
    }

    // A prepaid sale of another kind still adds to its method's sum, but to neither of the two
    // prepaid totals.
    for (const ShiftPrepaid& p : records.prepaid) {
        if (p.payable.isPositive())
            methods.add(prepaid, p.method, p.payable);
        // Every prepaid sale of its kind counts, a zero one included.
        if (p.kind == QLatin1String("gift_card_sale")) {
            ++f.giftCards.count;
            f.giftCards.total += p.payable;
        } else if (p.kind == QLatin1String("wallet_topup")) {
            ++f.walletTopups.count;
            f.walletTopups.total += p.payable;
        }
    }

    for (const ShiftDrawerOp& op : records.drawerOps) {
        if (op.kind == QLatin1String("cash_in"))
            f.cashIn += op.amount;
        else if (op.kind == QLatin1String("cash_out"))
            f.cashOut += op.amount;
        else if (op.kind == QLatin1String("pay_out"))
            f.payOut += op.amount;
        else if (op.kind == QLatin1String("drop"))
            f.drops += op.amount;
        // "no_sale" opens the drawer and moves no money.
    }

    // Only cash tenders touch the drawer. No change is subtracted here, so they must already be
    // net of it, as settleTenders returns them. Float 200, cash sales 500, cash refunds 50, cash
    // prepaid 100, pay-out 30 and drops 300 leave 420.
    f.expectedCash = f.openingFloat + valueOr0(sales, kCash) - valueOr0(refunds, kCash) + valueOr0(prepaid, kCash) + f.cashIn
        - f.cashOut - f.payOut - f.drops;
    for (const QString& method : methods.order())
        f.methods.append(MethodTotal{method, valueOr0(sales, method), valueOr0(refunds, method), valueOr0(prepaid, method)});
    return f;
}

// No value means the payment cannot be settled: it is either too small or needs more change than
// the cash given.
std::optional<TenderSettlement> settleTenders(const Dec& total, const QList<ShiftTender>& tenders)
{
    Dec paid;
    for (const ShiftTender& t : tenders)
        paid += t.amount;
    const Dec change = paid - total;
    if (change < Dec())
        return std::nullopt;

    // Change is handed back from the cash the customer gave, all of it
    // together (a 10 and a 100 against 95 give 15 back). It is taken off the
    // cash tenders in the order given, so a single cash tender that covers the
    // change keeps all of the rest.
    QList<ShiftTender> copy = tenders;
    if (change.isPositive()) {
        Dec cash;
        for (const ShiftTender& t : copy) {
            if (t.method == kCash && t.amount.isPositive())
                cash += t.amount;
        }
        // Card 100 and cash 10 against 80 would need 30 back from 10 in cash, so this is refused.
        if (cash < change)
            return std::nullopt;
        Dec left = change;
        for (ShiftTender& t : copy) {
            if (!left.isPositive())
                break;
            if (t.method != kCash || !t.amount.isPositive())
                continue;
            // Taking no more than the tender holds keeps it from going negative. For 10 and 100
            // against 95, the 10 drops to 0 and the 100 to 95.
            const Dec taken = Dec::min(t.amount, left);
            t.amount -= taken;
            left -= taken;
        }
    }
    TenderSettlement result{change, {}};
    for (const ShiftTender& t : copy) {
        // Tenders used up by change are left out. If none was negative, the settled amounts add up
        // to the total.
        if (t.amount.isPositive())
            result.settled.append(t);
    }
    return result;
}

} // namespace pos
