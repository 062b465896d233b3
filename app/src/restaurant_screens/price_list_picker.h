#pragma once

#include "restaurant/order_type.h"

#include "t1_ui/pos/t1_pos_pressable.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace pos {

// Lets the cashier choose the price list of an order of this type
// ("price-list-sheet"): the list's id, the empty text for "Menu prices"
// (no list), none when the sheet is dismissed or its screen went away.
QCoro::Task<std::optional<QString>> pickPriceList(QWidget* context, std::optional<QString> current, OrderType type);

// The chip that shows which price list is in force and opens the picker
// ("price-list-chip"); warn toned when a list must still be chosen, muted
// and without a chevron when it cannot be tapped.
class PriceListChip : public t1ui::T1PosPressable {
    Q_OBJECT
public:
    PriceListChip(const QString& label, bool required, std::function<void()> onTap, QWidget* parent = nullptr);

    QString text() const { return m_label; }
    bool required() const { return m_required; }
    // Shows another list, requirement or action in place (a focused chip
    // keeps its focus).
    void setChoice(const QString& label, bool required, std::function<void()> onTap);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override;

private:
    QString m_label;
    bool m_required;
};

} // namespace pos
