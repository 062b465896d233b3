/*
 * Turns cart lines and totals into the counts and texts the layouts show, and gives them shared
 * helpers for removing widgets and changing the cart. Amounts stay in Dec until they are
 * formatted; counts are rounded up and capped at the range of their integer type.
 */
#include "sale/layout_figures.h"

#include "core/pos_error.h"
#include "pos_controller/pos_controller.h"
#include "ui/common/pos_notices.h"

#include <QWidget>

#include "t1_ui/t1_context.h"

#include <cmath>
#include <limits>

namespace pos {

QHash<QString, int> quantitiesInCart(const QList<CartLine>& lines)
{
    QHash<QString, Dec> sums;
    for (const CartLine& line : lines) {
        if (!line.productId)
            continue;
        sums[*line.productId] += line.weighed ? Dec::one() : line.quantity;
    }
    QHash<QString, int> out;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        out.insert(it.key(), int(std::min<qint64>(ceilWhole(it.value()), std::numeric_limits<int>::max())));
    return out;
}

// 2.3 truncates to 2, which differs from the value, so the result is 3; 2 stays 2.
qint64 ceilWhole(const Dec& value)
{
    if (!value.isPositive())
        return 0;
    const Dec whole = value.trunc();
    const std::optional<qint64> n = whole.tryIntTruncated();
    if (!n)
        return std::numeric_limits<qint64>::max();
    return whole == value ? *n : *n + 1;
}

qint64 itemCountOf(const CartTotals& totals)
{
    // The small subtraction absorbs floating-point noise: 3.0000000001 gives 3, not 4.
    return totals.itemCount > 0 ? qint64(std::ceil(totals.itemCount - 1e-9)) : 0;
}

QString lineTotalText(const CartLine& line)
{
    return round2(line.gross() - line.totalDiscount()).toFixed(2);
}

QString weightText(const QWidget* context, const Dec& kg)
{
    return t1ui::t1Format(context).shape(kg.toFixed(3)) + QLatin1Char(' ')
           + t1ui::t1Tr(context, QStringLiteral("كغ"), QStringLiteral("kg"));
}

QString quantityText(const QWidget* context, const CartLine& line)
{
    if (line.weighed)
        return weightText(context, line.quantity);
    return t1ui::t1Format(context).shape(line.quantity.toString());
}

QString displayName(const QWidget* context, const QString& ar, const std::optional<QString>& en)
{
    if (t1ui::t1IsAr(context) || !en || en->isEmpty())
        return ar;
    return *en;
}

void retire(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    // Leaves the old parent's children at once, while the deletion waits for the event loop.
    widget->setParent(nullptr);
    widget->deleteLater();
}

void changeCart(QWidget* context, PosController& controller, const std::function<void()>& change,
                bool notifyDisplay)
{
    // A refused change returns before cartChanged(); exceptions other than PosError pass on to the
    // caller.
    try {
        change();
    } catch (const PosError& e) {
        showPosError(context, e);
        return;
    }
    if (notifyDisplay)
        controller.cartChanged();
}

} // namespace pos
