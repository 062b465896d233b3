/*
 * Lists the held carts as rows and rebuilds the whole list each time the controller reports a
 * change. Row taps and delete buttons start static coroutines that pass the cart's id to the
 * controller; only a successful recall accepts the sheet. heldSheet() owns the sheet's life: it
 * creates it, waits until it closes and then schedules its deletion.
 */
#include "sale/held_sheet.h"

#include "core/pos_error.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "sale/sheets.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/common/sale_sheet_row.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/t1_context.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace pos {

namespace {

constexpr char16_t kDelete = 0xE872;
constexpr char16_t kPause = 0xE1A2;

// A missing key or a JSON null gives an empty text. A value that is not a string is shown as its
// JSON dump, so a numeric 12 reads "12" instead of throwing from get<std::string>().
QString textOf(const Json& cart, const char* key)
{
    const auto it = cart.find(key);
    if (it == cart.end() || it->is_null())
        return QString();
    return it->is_string() ? qstr(it->get<std::string>()) : qstr(it->dump());
}

// A cart without a "lines" array counts as 0 lines rather than failing, so its row is still
// listed.
int lineCount(const Json& cart)
{
    const auto it = cart.find("lines");
    return it != cart.end() && it->is_array() ? int(it->size()) : 0;
}

} // namespace

HeldSheet::HeldSheet(QWidget* context)
    : ListSheet(context, t1ui::t1Tr(context, QStringLiteral("الفواتير المعلقة"), QStringLiteral("Held orders")))
    , m_controller(PosScope::of(context))
{
    setObjectName(QStringLiteral("held-sheet"));
    // The sheet is the receiver, so Qt drops the connection when the sheet is destroyed.
    connect(&m_controller, &PosController::changed, this, &HeldSheet::refresh);
    refresh();
}

void HeldSheet::refresh()
{
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const std::vector<HeldCart> held = m_controller.held();
    for (const HeldCart& entry : held) {
        QString label = textOf(entry.cart, "label");
        if (label.isEmpty())
            label = t1ui::t1Tr(this, QStringLiteral("فاتورة معلقة"), QStringLiteral("Held order"));
        // A label in the other script keeps its place in the line.
        label = QChar(0x2068) + label + QChar(0x2069);
        const int lines = lineCount(entry.cart);
        const QString count = QString::number(lines);
        // One line is counted in the singular.
        const QString title = lines == 1 ? t1ui::t1TrFill(this, QStringLiteral("{0} · {1} أصناف"),
                                                          QStringLiteral("{0} · {1} item"), {label, count})
                                         : t1ui::t1TrFill(this, QStringLiteral("{0} · {1} أصناف"),
                                                          QStringLiteral("{0} · {1} items"), {label, count});
        auto* row = new SaleSheetRow(QStringLiteral("held-") + entry.id, title, list);
        row->setLeadingGlyph(kPause);
        row->addSubtitle(textOf(entry.cart, "cashier"));
        const QString tip = t1ui::t1Tr(this, QStringLiteral("حذف"), QStringLiteral("Delete"));
        // Copied because entry ends with this call while both handlers run later.
        const QString id = entry.id;
        // Qualified as HeldSheet::remove because the button's own variable, also named remove,
        // already hides the method inside its initialiser.
        auto* remove = new t1ui::T1Button(tip, [this, id] { spawn(HeldSheet::remove(this, id), QStringLiteral("held cart delete")); },
                                          t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::md, row);
        remove->setObjectName(QStringLiteral("held-delete-") + id);
        remove->setIcon(kDelete);
        remove->setIconOnly(true);
        remove->setTooltip(tip);
        row->addTrailing(remove);
        row->setOnTap([this, id] { spawn(recall(this, id), QStringLiteral("held cart recall")); });
        rows->addWidget(row);
    }
    // Always as high as the empty state: deleting the last cart shows it in
    // the room the sheet already has.
    t1ui::T1EmptyStateArgs args;
    args.icon = kPause;
    args.title = t1ui::t1Tr(this, QStringLiteral("ما فيه فواتير معلقة"), QStringLiteral("No held orders"));
    args.description = t1ui::t1Tr(this, QStringLiteral("علّق الفاتورة الحالية لخدمة عميل آخر ثم استرجعها من هنا."),
                                  QStringLiteral("Hold the current order to serve another customer, then recall it here."));
    // Built even when there are carts, since its size hint sets the heights below; while hidden it
    // takes no room among the rows.
    auto* empty = new t1ui::T1EmptyState(args, list);
    empty->setObjectName(QStringLiteral("held-empty"));
    empty->setVisible(held.empty());
    rows->addWidget(empty);
    list->setMinimumHeight(empty->sizeHint().height());
    rows->addStretch(1);
    showList(list);
    // The sheet takes the height of its content: all rows (or the empty
    // state) up to most of the window, then the list scrolls.
    const int needed = std::max(list->sizeHint().height(), list->minimumHeight());
    // In a window 1000 high the limit is 700, or the empty state's height if that is larger. Rows
    // needing 400 get 400; rows needing 900 get 700 and scroll.
    const int most = std::max(empty->sizeHint().height(), int(parentWidget()->window()->height() * 0.7));
    listArea()->setMinimumHeight(std::min(needed, most));
}

// Static, with a guarded pointer in place of this, so the coroutine can tell whether the sheet
// still exists. A refused recall shows its error and leaves the sheet open for another choice.
QCoro::Task<void> HeldSheet::recall(QPointer<HeldSheet> sheet, QString id)
{
    if (!sheet)
        co_return;
    try {
        sheet->m_controller.recallHeld(id);
    } catch (const PosError& e) {
        showPosError(sheet.data(), e);
        co_return;
    }
    // Checked again, because the sheet is not assumed to have outlived the controller call.
    if (sheet)
        sheet->accept();
}

// Neither closes the sheet nor edits the list here; rows are rebuilt only in refresh().
QCoro::Task<void> HeldSheet::remove(QPointer<HeldSheet> sheet, QString id)
{
    if (!sheet)
        co_return;
    sheet->m_controller.deleteHeld(id);
}

QCoro::Task<void> heldSheet(QWidget* context)
{
    QPointer<HeldSheet> sheet = new HeldSheet(context);
    co_await openAndWait(sheet);
    // The sheet may have been destroyed during the wait, in which case the guard is null and there
    // is nothing left to delete.
    if (sheet)
        sheet->deleteLater();
}

} // namespace pos
