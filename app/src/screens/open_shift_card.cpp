/*
 * Lays out the opening cash count and passes its events to callbacks given by the owner. The card
 * keeps no count of its own beyond what its widgets show: an edit leaves through onChanged, and
 * the owner hands the new count back through refresh(), which updates the counter, the total and
 * the Open button together.
 */
#include "screens/open_shift_card.h"

#include "core/shift_math.h"
#include "ui/common/money.h"
#include "ui/common/pos_card.h"
#include "ui/common/pos_text.h"
#include "ui/count/denomination_counter.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pos {

OpenShiftCard::OpenShiftCard(CashCount counts, std::function<void(const CashCount&)> onChanged,
                             std::function<void()> onOpen, std::function<void()> onSwitch, QWidget* parent)
    : QWidget(parent)
    , m_onOpen(std::move(onOpen))
{
    // Texts are chosen here once, in the language found at this widget, and refresh() does not
    // reword them.
    auto tr = [this](const char* ar, const char* en) {
        return t1ui::t1Tr(this, QString::fromUtf8(ar), QString::fromUtf8(en));
    };
    auto* inner = new QWidget(this);
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(posText(tr("فتح الوردية · عدّ العهدة", "Open shift · count the float"),
                              &t1ui::T1Typography::heading2, &t1ui::T1Palette::text, inner));
    layout->addWidget(posText(tr("عدّ النقد الموجود في الدرج حسب الفئات.", "Count the cash in the drawer by denomination."),
                              &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textMuted, inner, 2));
    // The counts are copied and not moved, since the total and the final refresh() below read them
    // again. The callback is not needed any more and can be moved.
    m_counter = new DenominationCounter(counts, std::move(onChanged), false, riyalDenominations(), inner);
    layout->addWidget(m_counter);
    auto* divider = new QWidget(inner);
    divider->setFixedHeight(1);
    // A plain QWidget paints its palette's window colour only with this switched on; without it
    // the one-pixel line would not show.
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, t1ui::t1c(this).border);
    divider->setPalette(pal);
    layout->addWidget(divider);
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(posText(tr("العهدة الافتتاحية", "Opening float"), &t1ui::T1Typography::body,
                                &t1ui::T1Palette::text, inner));
    totalRow->addStretch();
    m_total = new Money(countTotal(counts), t1ui::t1Type(this).heading3, false, inner);
    m_total->setObjectName(QStringLiteral("open-shift-total"));
    totalRow->addWidget(m_total);
    layout->addLayout(totalRow);
    m_open = new t1ui::T1Button(tr("فتح الوردية", "Open shift"), {}, t1ui::T1ButtonVariant::primary,
                                t1ui::T1ButtonSize::pos, inner);
    m_open->setObjectName(QStringLiteral("open-shift"));
    m_open->setExpand(true);
    layout->addWidget(m_open);
    // This button gets its handler for good. refresh() does not touch it, so switching user stays
    // possible while opening runs or the clock blocks it.
    auto* switchUser = new t1ui::T1Button(tr("تبديل الموظف", "Switch user"), std::move(onSwitch),
                                          t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::md, inner);
    switchUser->setObjectName(QStringLiteral("open-shift-switch"));
    layout->addWidget(switchUser, 0, Qt::AlignHCenter);

    auto* card = new PosCard(inner, 20, std::nullopt, std::nullopt, this);
    card->setObjectName(QStringLiteral("open-shift-card"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    // The Open button was made with an empty handler; this call attaches m_onOpen.
    refresh(counts, false, false);
}

void OpenShiftCard::refresh(const CashCount& counts, bool busy, bool clockBlocked)
{
    m_counter->setCounts(counts);
    m_total->setValue(countTotal(counts));
    m_open->setLoading(busy);
    // Either reason alone takes the handler away, but only busy shows the loading state. m_onOpen
    // is kept as a member so that it can be attached again afterwards.
    if (busy || clockBlocked)
        m_open->setOnPressed({});
    else
        m_open->setOnPressed(m_onOpen);
}

} // namespace pos
