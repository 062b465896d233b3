/*
 * Shows the cart's money summary above a pay button: subtotal, discounts, rounding, total and VAT.
 * The constructor builds the rows with empty captions and zero amounts, and refresh() fills them
 * from the controller's cart. It runs once at the end of construction, then whenever the
 * controller or the cart reports a change, and on a change of locale. No figures are kept between
 * runs, so each pass reads the totals afresh. The caption getters read back what the labels
 * currently hold.
 */
#include "sale/totals_block.h"

#include "pos_controller/pos_controller.h"
#include "sale/layout_figures.h"
#include "sale/order_lines.h"
#include "sell/cart.h"
#include "ui/common/money.h"
#include "ui/common/pos_text.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pos {

namespace {

// The caption takes the spare width, which pushes the amount to the trailing edge. The layout
// comes back without a parent, so the caller must hand it to addLayout() or setLayout(), which
// takes ownership.
QHBoxLayout* amountRow(QWidget* caption, QWidget* amount)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(caption, 1, Qt::AlignVCenter);
    row->addWidget(amount, 0, Qt::AlignVCenter);
    return row;
}

// Passed as a function to the discount caption and called directly for its amount, so both use the
// same ink.
QColor okInk(const QWidget* w)
{
    return t1ui::t1Status(w).ok.ink;
}

} // namespace

TotalsBlock::TotalsBlock(PosController& controller, std::function<void()> onPay, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_onPay(std::move(onPay))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_subtotalCaption = posText(QString(), &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textSecondary, this);
    m_subtotal = new Money(Dec::zero(), std::nullopt, false, this);
    column->addLayout(amountRow(m_subtotalCaption, m_subtotal));

    // A widget of its own rather than a bare layout, so that refresh() can hide caption and amount
    // together.
    m_discountRow = new QWidget(this);
    m_discountCaption = new t1ui::T1Text(QString(), [](const QWidget* w) { return t1ui::t1Type(w).bodySm; }, okInk,
                                         m_discountRow);
    m_discount = new Money(Dec::zero(), t1ui::t1Type(this).bodySm.withColor(okInk(this)), true, m_discountRow);
    auto* discountLayout = amountRow(m_discountCaption, m_discount);
    m_discountRow->setLayout(discountLayout);
    column->addWidget(m_discountRow);

    // The halalas by which the total differs from subtotal less discounts.
    m_roundingRow = new QWidget(this);
    m_roundingRow->setObjectName(QStringLiteral("cart-rounding"));
    m_roundingCaption = posText(QString(), &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textSecondary, m_roundingRow);
    m_rounding = new Money(Dec::zero(), std::nullopt, false, m_roundingRow);
    m_roundingRow->setLayout(amountRow(m_roundingCaption, m_rounding));
    column->addWidget(m_roundingRow);

    m_totalCaption = posText(QString(), &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, this);
    m_total = new Money(Dec::zero(), t1ui::t1Type(this).titleLg, false, this);
    m_total->setObjectName(QStringLiteral("cart-total"));
    column->addLayout(amountRow(m_totalCaption, m_total));

    m_vat = posText(QString(), &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, this);
    // AlignTrailing follows the layout direction, which keeps this line under the amounts in
    // right-to-left layouts too.
    m_vat->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    column->addWidget(m_vat);

    // Starts without text or action: setPayLabel() supplies the first, refresh() the second.
    m_pay = new t1ui::T1Button(QString(), {}, t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::pos, this);
    m_pay->setObjectName(QStringLiteral("pay"));
    m_pay->setExpand(true);
    column->addSpacing(4);
    column->addWidget(m_pay);

    connect(&controller, &PosController::changed, this, &TotalsBlock::refresh);
    connect(&controller.cart(), &Cart::changed, this, &TotalsBlock::refresh);
    // Has to stay after the widgets are made, because refresh() writes to them through their
    // pointers.
    refresh();
}

// refresh() leaves this label alone, so after a language change the owner has to pass the new text
// itself.
void TotalsBlock::setPayLabel(const QString& label)
{
    m_payLabel = label;
    m_pay->setLabel(label);
}

void TotalsBlock::refresh()
{
    Cart& cart = m_controller.cart();
    const CartTotals totals = cart.totals();
    const t1ui::T1Format format = t1ui::t1Format(this);
    const QString pieces = format.number(std::int64_t(itemCountOf(totals)));
    // One piece is counted in the singular.
    m_subtotalCaption->setText(itemCountOf(totals) == 1
                                   ? t1ui::t1TrFill(this, QStringLiteral("المجموع · {0} قطعة"),
                                                    QStringLiteral("Subtotal · {0} pc"), {pieces})
                                   : t1ui::t1TrFill(this, QStringLiteral("المجموع · {0} قطعة"),
                                                    QStringLiteral("Subtotal · {0} pcs"), {pieces}));
    m_subtotal->setValue(totals.subtotal);

    // Line and cart discounts share one row: 2.00 on lines and 3.00 on the cart show as 5.00. A
    // sum of zero hides the row.
    const Dec discounts = totals.lineDiscounts + totals.cartDiscount;
    m_discountRow->setVisible(!discounts.isZero());
    const std::optional<QString>& label = cart.cartDiscountLabel();
    if (label && !label->isEmpty()) {
        m_discountCaption->setText(t1ui::t1Tr(this, QStringLiteral("خصم"), QStringLiteral("Discount"))
                                   + QStringLiteral(" · ") + *label);
    } else {
        m_discountCaption->setText(t1ui::t1Tr(this, QStringLiteral("الخصومات"), QStringLiteral("Discounts")));
    }
    m_discount->setValue(discounts, true);

    // No value means there is no difference to show, and the row is hidden.
    const std::optional<QString> rounding = roundingShownOf(cart, totals);
    m_roundingRow->setVisible(rounding.has_value());
    m_roundingCaption->setText(t1ui::t1Tr(this, QStringLiteral("فرق التقريب"), QStringLiteral("Rounding")));
    if (rounding) {
        const Dec value = Dec::parse(*rounding);
        // The size and the sign go in separately: "-0.01" becomes 0.01 with the flag true, "0.01"
        // becomes 0.01 with the flag false.
        m_rounding->setValue(value.abs(), !value.isPositive());
        QString shown = *rounding;
        // When formatting throws, the accessible text keeps the plain figure instead of the
        // exception leaving refresh().
        try {
            shown = format.money(shown);
        } catch (const std::exception&) {
        }
        // The row reads as one figure: "Rounding -0.01 SAR".
        t1ui::T1A11y::set(m_roundingRow, QAccessible::StaticText,
                          m_roundingCaption->text() + QLatin1Char(' ') + shown + QLatin1Char(' ')
                              + t1ui::t1Tr(this, QStringLiteral("ريال"), QStringLiteral("SAR")));
    }

    m_totalCaption->setText(t1ui::t1Tr(this, QStringLiteral("الإجمالي"), QStringLiteral("Total")));
    // A payable that doesn't parse is shown as zero.
    const std::optional<Dec> payable = Dec::tryParse(totals.doc.payable);
    m_total->setValue(payable.value_or(Dec::zero()));
    // An empty tax total reads as 0.00; one that can't be formatted is shown as it came.
    QString vat = totals.doc.taxTotal.isEmpty() ? QStringLiteral("0.00") : totals.doc.taxTotal;
    try {
        vat = format.money(vat);
    } catch (const std::exception&) {
    }
    m_vat->setText(t1ui::t1TrFill(this, QStringLiteral("شامل ضريبة القيمة المضافة {0}"),
                                  QStringLiteral("Including VAT {0}"), {vat}));
    // An empty cart gets an empty function, which takes the action off the button; it returns with
    // the first refresh that finds something in the cart.
    m_pay->setOnPressed(cart.isEmpty() || !m_onPay ? std::function<void()>() : m_onPay);
}

QString TotalsBlock::subtotalCaption() const
{
    return m_subtotalCaption->text();
}

// isVisibleTo() asks whether the row would show if this block did, so the answer holds even while
// the block itself is still hidden. A hidden row gives an empty string, although its label still
// has text.
QString TotalsBlock::discountCaption() const
{
    return m_discountRow->isVisibleTo(this) ? m_discountCaption->text() : QString();
}

QString TotalsBlock::roundingCaption() const
{
    return m_roundingRow->isVisibleTo(this) ? m_roundingCaption->text() : QString();
}

QString TotalsBlock::vatCaption() const
{
    return m_vat->text();
}

// The captions are plain strings already chosen for one language, so they have to be looked up
// again when the locale changes.
void TotalsBlock::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        refresh();
}

} // namespace pos
