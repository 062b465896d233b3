/*
 * Lets the user pick the staff member a sale counts for, in a bottom sheet. The rows are built
 * once, from the controller's staff and the cart's present salesperson, and are not rebuilt while
 * the sheet is open. A tap on a row and the clearing button both end in choose(), which writes to
 * the cart, announces the change and closes the sheet. That close ends the wait of the coroutine
 * that opened it.
 */
#include "retail/salesperson_sheet.h"

#include "core/pos_error.h"
#include "pos_controller/pos_controller.h"
#include "retail/retail_widgets.h"
#include "sell/cart.h"
#include "ui/common/bottom_sheet.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/letter_avatar.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/common/sale_sheet_row.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr char16_t kCheck = 0xE5CA; // check

QString initialOf(const QString& name)
{
    // Trimming first keeps a leading space from becoming the initial: " Sara" gives "S", and a
    // blank name gives the question mark.
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("؟") : trimmed.left(1);
}

class SalespersonSheet : public BottomSheet {
public:
    explicit SalespersonSheet(QWidget* context)
        : BottomSheet(context, 0, context)
        , m_controller(PosScope::of(context))
    {
        setObjectName(QStringLiteral("salesperson-sheet"));
        const QString heading = t1ui::t1Tr(context, QStringLiteral("البائع"), QStringLiteral("Salesperson"));
        setAccessibleName(heading);
        QVBoxLayout* layout = contentLayout();
        layout->setContentsMargins(20, 20, 20, 20);
        layout->setSpacing(8);
        auto* title = posText(heading, &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, content());
        title->setHeading(true);
        layout->addWidget(title);
        layout->addWidget(posText(t1ui::t1Tr(context, QStringLiteral("تُحسب الفاتورة له في العمولات."),
                                             QStringLiteral("The sale counts towards their commission.")),
                                  &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textSecondary, content(), 2));

        const Cart& cart = m_controller.cart();
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const StaffMember& member : m_controller.staff()) {
            auto* row = new SaleSheetRow(QStringLiteral("salesperson-") + member.id, member.name, list);
            row->setLeading(new LetterAvatar(initialOf(member.name), 36, row));
            // The cart's id may be unset, and an unset id equals no member's id, so no row is
            // marked then.
            const bool chosen = cart.salespersonUserId() == member.id;
            row->setSelected(chosen);
            if (chosen) {
                auto* mark = new GlyphIcon(kCheck, [](const QWidget* w) { return t1ui::t1c(w).accent; }, 22, row);
                t1ui::T1A11y::setDecorative(mark);
                row->addTrailing(mark);
            }
            // Id and name are copied into the handler, because it runs long after the loop's
            // reference to the member has ended.
            row->setOnTap([this, id = member.id, name = member.name] { choose(id, name); });
            rows->addWidget(row);
        }
        // Takes up the spare height, so a short list stays at the top of the scroll area instead
        // of spreading out.
        rows->addStretch(1);
        auto* scroll = new QScrollArea(content());
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(list);
        // Has to come after setWidget(), which turns on the background fill of the widget it is
        // given; set earlier, this would be undone.
        list->setAutoFillBackground(false);
        layout->addWidget(scroll, 1);

        // Depends on the cart and not on the rows, so a salesperson who is not in the staff list
        // can still be cleared.
        if (cart.salespersonUserId()) {
            auto* none = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("بدون بائع"), QStringLiteral("No salesperson")),
                                            [this] { choose(std::nullopt, std::nullopt); }, t1ui::T1ButtonVariant::ghost,
                                            t1ui::T1ButtonSize::md, content());
            none->setObjectName(QStringLiteral("salesperson-none"));
            layout->addWidget(none);
        }
    }

private:
    void choose(const std::optional<QString>& id, const std::optional<QString>& name)
    {
        try {
            m_controller.cart().setSalesperson(id, name);
        } catch (const PosError& e) {
            // After a refusal the sheet stays open for another choice, and no cart change is
            // announced.
            showPosError(this, e);
            return;
        }
        m_controller.cartChanged();
        accept();
    }

    PosController& m_controller;
};

} // namespace

QCoro::Task<void> salespersonSheet(QWidget* context)
{
    QPointer<SalespersonSheet> sheet = new SalespersonSheet(context);
    QCoro::Task<int> closing = openAndWait(sheet); // opens it at once
    co_await std::move(closing);
    // The sheet may have been destroyed during the wait, and the guarded pointer is null then.
    if (sheet)
        sheet->deleteLater();
}

} // namespace pos
