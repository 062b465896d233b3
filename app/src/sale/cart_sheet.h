#pragma once

#include "ui/common/bottom_sheet.h"

#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace t1ui {
class T1Button;
}

namespace pos {

class CustomerCard;
class Money;
class SellView;

// The compact layout's cart ("cart-sheet"): a bottom sheet 80 % of the
// screen high with the customer card, the lines with their steps, Discount
// and Hold, the total and Pay ("sheet-pay"). It follows the cart while open.
class CartSheet : public BottomSheet {
    Q_OBJECT
public:
    // What the sheet was closed for; the caller runs it once it is closed.
    enum class Then { nothing, hold, pay };

    CartSheet(SellView& view, QWidget* parent);

    Then then() const { return m_then; }
    void refresh();

private:
    void closeFor(Then then);

    SellView& m_view;
    Then m_then = Then::nothing;
    CustomerCard* m_customer;
    QWidget* m_lines;
    QVBoxLayout* m_linesLayout;
    Money* m_total;
    t1ui::T1Button* m_discount;
    t1ui::T1Button* m_hold;
    t1ui::T1Button* m_pay;
    QByteArray m_shown;
};

// Opens the cart sheet over the screen and completes when it has closed and
// the action it was closed for (Hold, Pay) has been started.
QCoro::Task<void> cartSheet(SellView& view);

} // namespace pos
