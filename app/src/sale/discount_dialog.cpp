/*
 * Lets the cashier key in a discount as an amount or as a percentage of a fixed base, and leaves
 * the outcome in answer() for whoever opened the dialog. The state is the keypad text, the unit
 * and the base; the amount is computed from these three whenever it is needed and is not stored.
 * Each key press or unit change goes through sync(), which pushes that state into the widgets and
 * arms or disarms the apply button. Closing without applying or removing leaves the answer empty.
 */
#include "sale/discount_dialog.h"

#include "ui/common/money.h"
#include "ui/common/pos_text.h"
#include "ui/widgets/labeled_field.h"
#include "ui/widgets/text_input.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/forms/t1_segmented.h"
#include "t1_ui/pos/t1_numpad.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pos {

// The parent must not be null, because its direction and locale are read here. sync() comes last,
// since it uses the widgets built above it.
DiscountDialog::DiscountDialog(Dec base, bool forLine, QWidget* parent)
    : t1ui::T1Dialog(forLine ? t1ui::t1Tr(parent, QStringLiteral("خصم على الصنف"), QStringLiteral("Line discount"))
                             : t1ui::t1Tr(parent, QStringLiteral("خصم على الفاتورة"), QStringLiteral("Order discount")),
                     parent)
    , m_base(std::move(base))
{
    setObjectName(QStringLiteral("discount-dialog"));
    // A window of its own: it takes the screen's language and direction.
    setLayoutDirection(parent->layoutDirection());
    setLocale(parent->locale());
    setIcon(0xEB58); // percent
    setDialogSize(t1ui::T1DialogSize::md);
    setShowClose(true);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // The option values are the booleans that m_percent takes, so the callback needs no mapping.
    m_mode = new t1ui::T1Segmented(
        false,
        {{false, t1ui::t1Tr(parent, QStringLiteral("مبلغ"), QStringLiteral("Amount"))},
         {true, t1ui::t1Tr(parent, QStringLiteral("نسبة %"), QStringLiteral("Percent %"))}},
        [this](const QVariant& value) {
            // The entry stays and is read in the other unit.
            m_percent = value.toBool();
            sync();
        },
        32, true, body);
    m_mode->setObjectName(QStringLiteral("discount-mode"));
    m_mode->setSingleChoice(true);
    layout->addWidget(m_mode);

    t1ui::T1NumpadArgs args;
    args.autofocus = true;
    args.keyHeight = 60;
    // Only the settings that stay fixed are given here. sync() starts from the pad's current
    // arguments, so these survive each update.
    m_pad = new t1ui::T1Numpad(args, body);
    m_pad->setObjectName(QStringLiteral("discount-pad"));
    layout->addWidget(m_pad);

    // For a line discount m_label stays null, which apply() has to check.
    if (!forLine) {
        m_label = new TextInput(QStringLiteral("discount-label"), QString(), body);
        layout->addWidget(new LabeledField(
            t1ui::t1Tr(parent, QStringLiteral("السبب أو الكوبون (اختياري)"), QStringLiteral("Reason or coupon (optional)")),
            m_label, body));
    }

    auto* row = new QWidget(body);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(posText(t1ui::t1Tr(parent, QStringLiteral("الخصم"), QStringLiteral("Discount")),
                                 &t1ui::T1Typography::body, &t1ui::T1Palette::textSecondary, row));
    rowLayout->addStretch();
    m_amount = new Money(Dec::zero(), std::nullopt, true, row);
    m_amount->setObjectName(QStringLiteral("discount-amount"));
    rowLayout->addWidget(m_amount);
    m_over = posText(t1ui::t1Tr(parent, QStringLiteral("أكبر من المبلغ"), QStringLiteral("More than the amount")),
                     &t1ui::T1Typography::body, &t1ui::T1Palette::badInk, row);
    m_over->setObjectName(QStringLiteral("discount-over"));
    rowLayout->addWidget(m_over);
    layout->addWidget(row);
    setBody(body);

    auto* remove = new t1ui::T1Button(
        t1ui::t1Tr(parent, QStringLiteral("إزالة الخصم"), QStringLiteral("Remove discount")),
        [this] {
            // Zero with no label is an answer meaning "remove", unlike an empty m_answer, which
            // means the dialog was closed and nothing should change.
            m_answer = Answer{Dec::zero(), std::nullopt};
            accept();
        },
        t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::lg);
    remove->setObjectName(QStringLiteral("discount-remove"));
    m_apply = new t1ui::T1Button(t1ui::t1Tr(parent, QStringLiteral("تطبيق"), QStringLiteral("Apply")), {},
                                 t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::lg);
    m_apply->setObjectName(QStringLiteral("discount-apply"));
    setActions({remove, m_apply});
    sync();
}

// With a base of 80, the entry 25 gives 25 as an amount and 80 * 25 / 100 = 20 as a percentage. An
// entry of 90 as an amount, or 120 percent (96), exceeds the base and gives none.
std::optional<Dec> DiscountDialog::amountOf(const QString& entry, bool percent, const Dec& base)
{
    std::optional<Dec> value = Dec::tryParse(entry);
    if (!value)
        return std::nullopt;
    // Rounding comes before the comparison, so the value checked is the value returned: 15 percent
    // of 9.99 is 1.4985 and becomes 1.50.
    if (percent)
        value = round2(base * *value / Dec::hundred());
    // A discount equal to the base is accepted, so 100 percent is possible.
    if (*value > base)
        return std::nullopt;
    return value;
}

void DiscountDialog::sync()
{
    t1ui::T1NumpadArgs args = m_pad->args();
    args.value = m_entry;
    // The handler stores the text before calling sync(), which then passes the same text back to
    // the pad as its value.
    args.onChange = [this](const QString& value) {
        m_entry = value;
        sync();
    };
    args.decimals = 2;
    args.integerDigits = 7;
    args.quickAmounts = {};
    args.showDisplay = true;
    args.money = !m_percent;
    args.unit = m_percent ? QStringLiteral("%") : QString();
    args.displayLabel = m_percent ? t1ui::t1Tr(this, QStringLiteral("النسبة"), QStringLiteral("Percent"))
                                  : t1ui::t1Tr(this, QStringLiteral("مبلغ الخصم"), QStringLiteral("Discount amount"));
    m_pad->setArgs(args);
    m_mode->setValue(m_percent);

    // With a base of 50, the entry 60 is a number but gives no amount, so the warning replaces the
    // figure. Switched to percent, the same entry gives 30 and the figure returns.
    const std::optional<Dec> value = amount();
    // An entry that gives more than the base says so; an empty one is simply
    // nothing yet.
    const bool over = !value && Dec::tryParse(m_entry).has_value();
    m_amount->setValue(value.value_or(Dec::zero()), true);
    m_amount->setVisible(!over);
    m_over->setVisible(over);
    // Zero does not arm the button, since removal has its own. This includes shares that round
    // away: 0.1 percent of 1.00 is 0.001, which rounds to 0.00.
    if (value && !value->isZero())
        m_apply->setOnPressed([this] { apply(); });
    else
        m_apply->setOnPressed({});
}

// Computes the amount again from the current entry instead of relying on the button's state, and
// does nothing for a missing or zero amount.
void DiscountDialog::apply()
{
    const std::optional<Dec> value = amount();
    if (!value || value->isZero())
        return;
    std::optional<QString> label;
    // A blank label is passed on as none, not as an empty string.
    if (m_label && !m_label->text().trimmed().isEmpty())
        label = m_label->text().trimmed();
    // The answer must be stored before accept(), because the opener reads it once the dialog has
    // closed.
    m_answer = Answer{*value, label};
    accept();
}

} // namespace pos
