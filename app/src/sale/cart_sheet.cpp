/*
 * Shows the cart in a bottom sheet and carries the user's choice out of it. refresh() rebuilds the
 * lines and the total whenever the serialised cart differs from the one last shown. Hold and Pay
 * do not act inside the sheet: closeFor() notes the choice and closes, and cartSheet(), which
 * waits for that, then starts the action on the view.
 */
#include "sale/cart_sheet.h"

#include "pos_controller/pos_controller.h"
#include "sale/customer_card.h"
#include "sale/layout_actions.h"
#include "sale/layout_figures.h"
#include "sale/order_lines.h"
#include "sale/sell_view.h"
#include "sell/cart.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/money.h"
#include "ui/common/pos_text.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/pos/t1_order_line.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pos {

CartSheet::CartSheet(SellView& view, QWidget* parent)
    : BottomSheet(view.screen(), 0.8, parent)
    , m_view(view)
{
    setObjectName(QStringLiteral("cart-sheet"));
    QVBoxLayout* layout = contentLayout();

    // Only the customer card and the lines scroll; the row with the total and the Pay button are
    // added outside, so they stay in sight with a long cart.
    auto* scroll = new QScrollArea(content());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(8);
    m_customer = new CustomerCard(view.controller(), [this] { openCustomerSheet(m_view); }, list);
    listLayout->addWidget(m_customer);
    m_lines = new QWidget(list);
    m_linesLayout = new QVBoxLayout(m_lines);
    m_linesLayout->setContentsMargins(0, 0, 0, 0);
    m_linesLayout->setSpacing(0);
    listLayout->addWidget(m_lines);
    listLayout->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // Discount works on the view while the sheet stays open, unlike Hold and Pay, which close it
    // first.
    m_discount = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("خصم"), QStringLiteral("Discount")),
                                    [this] { m_view.discount(); }, t1ui::T1ButtonVariant::outline,
                                    t1ui::T1ButtonSize::md, content());
    m_discount->setObjectName(QStringLiteral("sheet-discount"));
    m_hold = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("تعليق"), QStringLiteral("Hold")),
                                [this] { closeFor(Then::hold); }, t1ui::T1ButtonVariant::outline,
                                t1ui::T1ButtonSize::md, content());
    m_hold->setObjectName(QStringLiteral("sheet-hold"));
    row->addWidget(m_discount);
    row->addWidget(m_hold);
    row->addStretch(1);
    row->addWidget(posText(t1ui::t1Tr(this, QStringLiteral("الإجمالي"), QStringLiteral("Total")),
                           &t1ui::T1Typography::label, &t1ui::T1Palette::textSecondary, content()),
                   0, Qt::AlignVCenter);
    m_total = new Money(Dec::zero(), t1ui::t1Type(this).titleLg, false, content());
    m_total->setObjectName(QStringLiteral("sheet-total"));
    row->addWidget(m_total, 0, Qt::AlignVCenter);
    layout->addLayout(row);

    // Label and action are left empty here, as both depend on the cart; refresh() fills them in.
    m_pay = new t1ui::T1Button(QString(), {}, t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::pos, content());
    m_pay->setObjectName(QStringLiteral("sheet-pay"));
    m_pay->setExpand(true);
    layout->addWidget(m_pay);

    // One change may reach the sheet through both signals. The comparison in refresh() makes the
    // second call return early.
    connect(&view.controller(), &PosController::changed, this, &CartSheet::refresh);
    connect(&view.controller().cart(), &Cart::changed, this, &CartSheet::refresh);
    refresh();
}

void CartSheet::refresh()
{
    Cart& cart = m_view.controller().cart();
    // The JSON text serves as a fingerprint of the whole cart. m_shown starts empty, so the first
    // call from the constructor gets past the comparison and fills the sheet.
    const QByteArray shown = QByteArray::fromStdString(cart.toJson().dump());
    if (shown == m_shown)
        return;
    m_shown = shown;
    // Lines leave later: this may run inside one of their own step keys.
    while (QLayoutItem* item = m_linesLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            retire(w);
        }
        delete item;
    }
    for (const CartLine& line : cart.lines())
        m_linesLayout->addWidget(makeOrderLine(m_view, line, OrderLineUse::sheet, m_lines));
    const QString payable = cart.totals().doc.payable;
    // An empty payable is shown as "0.00". Text that cannot be read as a number sets the total to
    // zero instead of failing.
    const QString total = payable.isEmpty() ? QStringLiteral("0.00") : payable;
    m_total->setValue(Dec::tryParse(total).value_or(Dec::zero()));
    // The unformatted amount stays as the label's fallback when formatting throws, so refresh()
    // still reaches the lines that set up Pay.
    QString money = total;
    try {
        money = t1ui::t1Format(this).money(total);
    } catch (const std::exception&) {
    }
    m_pay->setLabel(t1ui::t1TrFill(this, QStringLiteral("الدفع · {0}"), QStringLiteral("Pay · {0}"), {money}));
    // Set anew on each rebuild: an empty cart takes the action away, and the first line added
    // brings it back.
    m_pay->setOnPressed(cart.isEmpty() ? std::function<void()>() : std::function<void()>([this] { closeFor(Then::pay); }));
}

void CartSheet::closeFor(Then then)
{
    // Recorded before closing, since the waiting cartSheet() reads it afterwards. Closed in any
    // other way, the sheet keeps Then::nothing and no action follows.
    m_then = then;
    reject();
}

QCoro::Task<void> cartSheet(SellView& view)
{
    // The pointer turns null if the sheet is destroyed during the wait, for instance along with
    // its parent screen. After that the view must not be touched either.
    QPointer<CartSheet> sheet = new CartSheet(view, view.screen());
    co_await openAndWait(sheet);
    // The sheet is a child of the screen: while it exists, so does the
    // screen, and the action it was closed for may start.
    if (!sheet)
        co_return;
    const CartSheet::Then then = sheet->then();
    sheet->deleteLater();
    // Neither call is awaited, so this task ends once the action has been started, not when it is
    // done.
    if (then == CartSheet::Then::hold)
        view.hold();
    else if (then == CartSheet::Then::pay)
        view.pay();
}

} // namespace pos
