// The sheets and the tip dialog of the order steps (order_actions.h): the
// open-orders sheet, the line menu and the tip question.
#include "restaurant_screens/order_actions.h"

#include "restaurant_screens/modifiers_sheet.h"
#include "restaurant_screens/rest_common.h"
#include "restaurant_screens/rest_keys.h"
#include "restaurant_screens/rest_tile.h"

#include "core/pos_error.h"
#include "core/spawn.h"
#include "restaurant/restaurant_controller.h"
#include "ui/common/bottom_sheet.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/guard.h"
#include "ui/common/list_sheet.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_text.h"
#include "ui/common/prompts.h"
#include "ui/common/sale_sheet_row.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/foundation/t1_wrap_layout.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/states/t1_error_state.h"
#include "t1_ui/states/t1_spinner.h"
#include "t1_ui/t1_context.h"

#include <QPainter>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace pos {

namespace {

constexpr char16_t kRadioOn = 0xE837; // radio_button_checked
constexpr char16_t kRadioOff = 0xE836; // radio_button_unchecked
constexpr char16_t kDeleteIcon = 0xE872; // delete
constexpr char16_t kTipIcon = 0xE8F6; // volunteer_activism (thumb_up in older fonts)
constexpr char16_t kEmptyIcon = 0xE896; // list

// The switch has no default, so a compiler can warn when an order type is added without a glyph. A
// value outside the enum gets the dine-in glyph from the last return.
char16_t typeGlyph(OrderType type)
{
    switch (type) {
    case OrderType::dineIn:
        return 0xE56C; // restaurant
    case OrderType::takeaway:
        return 0xE8CC; // shopping_cart
    case OrderType::delivery:
        return 0xE558; // local_shipping
    case OrderType::driveThru:
        return 0xE531; // directions_car
    case OrderType::kiosk:
        return 0xE32F; // tablet
    case OrderType::aggregator:
    case OrderType::online:
        return 0xE32C; // smartphone
    case OrderType::callCenter:
        return 0xE0B0; // call
    }
    return 0xE56C;
}

// The English name is used when the interface is not Arabic and the name is filled in; otherwise
// the Arabic name stands in, so a line without a translation still has a title.
QString lineName(const QWidget* context, const RestItem& item)
{
    if (!t1ui::t1IsAr(context) && item.nameEn && !item.nameEn->isEmpty())
        return *item.nameEn;
    return item.nameAr;
}

// A hairline in the palette's border colour.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent)
    {
        // One pixel high; the width comes from the column it is placed in.
        setFixedHeight(1);
        t1ui::T1A11y::setDecorative(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The colour is read at paint time, so another palette shows with the next repaint.
        p.fillRect(rect(), t1ui::t1c(this).border);
    }
};

// The open orders, rebuilt on every change of the restaurant controller.
class OpenOrdersSheet : public ListSheet {
public:
    // `chosen` is shared with openOrdersSheet, which reads the picked order after the sheet has
    // closed and perhaps been destroyed.
    OpenOrdersSheet(QWidget* context, RestaurantController& rest, std::shared_ptr<std::optional<RestOrder>> chosen)
        : ListSheet(context, t1ui::t1Tr(context, QStringLiteral("الطلبات المفتوحة"), QStringLiteral("Open orders")), 0.7)
        , m_rest(&rest)
        , m_chosen(std::move(chosen))
    {
        setObjectName(rest_keys::openOrdersSheet);
        // The connection has the sheet as its receiver, so Qt drops it when the sheet is
        // destroyed.
        connect(&rest, &RestaurantController::changed, this, &OpenOrdersSheet::refresh);
        // Fills the sheet once at the start, since `changed` may not come while it is open.
        refresh();
    }

private:
    // Builds a whole new list from the controller's present state and hands it to showList. No row
    // is updated in place, so rows need no link back to later changes of their order.
    void refresh()
    {
        if (!m_rest)
            return;
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        const std::vector<RestOrder> orders = m_rest->openOrders();
        // Loading, error and empty states appear just when there are no orders to list. With
        // orders known, a running or failed refresh leaves the rows on show.
        if (orders.empty()) {
            const bool loading = m_rest->ordersLoading();
            const std::optional<PosError>& error = m_rest->ordersError();
            // Loading and error are tested apart, so a retry after a failure can show the spinner
            // above the error panel if the controller still reports both.
            if (loading) {
                auto* spinner = new t1ui::T1Spinner(28, 3, list);
                spinner->setObjectName(rest_keys::openOrdersLoading);
                t1ui::T1A11y::set(spinner, QAccessible::Animation,
                                  t1ui::t1Tr(this, QStringLiteral("جارٍ التحميل"), QStringLiteral("Loading")));
                column->addWidget(spinner, 0, Qt::AlignHCenter);
            }
            if (error) {
                t1ui::T1ErrorStateArgs args;
                args.kind = t1ui::T1ErrorKind::generic;
                args.description = error->message(t1ui::t1IsAr(this));
                QPointer<RestaurantController> rest = m_rest;
                // Captures a QPointer to the controller and not the sheet, so the callback stays
                // valid whichever goes first. The refresh is started and not waited for.
                args.onRetry = [rest] {
                    if (rest)
                        pos::spawn(rest->refreshOrders(), QStringLiteral("open orders"));
                };
                auto* panel = new t1ui::T1ErrorState(args, list);
                panel->setObjectName(rest_keys::openOrdersError);
                column->addWidget(panel);
            }
            // "No open orders" is claimed just when nothing is loading and nothing failed;
            // otherwise the empty list may simply not be known yet.
            if (!loading && !error) {
                t1ui::T1EmptyStateArgs args;
                args.icon = kEmptyIcon;
                args.title = t1ui::t1Tr(this, QStringLiteral("ما فيه طلبات مفتوحة"), QStringLiteral("No open orders"));
                args.compact = true;
                auto* empty = new t1ui::T1EmptyState(args, list);
                empty->setObjectName(rest_keys::openOrdersEmpty);
                column->addWidget(empty);
            }
        }
        for (const RestOrder& order : orders) {
            // An order without a number yet reads "#—" at the start of its row.
            const QString number = order.number.value_or(QStringLiteral("—"));
            auto* row = new SaleSheetRow(rest_keys::openOrder(order.localId),
                                         QStringLiteral("#") + number + QStringLiteral(" · ")
                                             + orderSubtitle(this, *m_rest, order),
                                         list);
            row->setMinimumHeight(64);
            row->setLeadingGlyph(typeGlyph(order.type));
            QStringList parts{orderKitchenLabel(this, order)};
            // A missing `id` is what marks an order as known to this device alone; its local id is
            // still there, and the row's key is built from that.
            if (!order.id)
                parts.append(t1ui::t1Tr(this, QStringLiteral("على الجهاز فقط"), QStringLiteral("On this device only")));
            row->addSubtitle(parts.join(QStringLiteral(" · ")));
            auto* total = new t1ui::T1Amount(order.total().toFixed(2), std::nullopt, 2, row);
            total->setObjectName(rest_keys::openOrder(order.localId) + QStringLiteral("-total"));
            row->addTrailing(total);
            // A copy, because `orders` is local to this method and the tap comes long after it has
            // returned.
            const RestOrder picked = order;
            row->setOnTap([this, picked] {
                *m_chosen = picked;
                accept();
            });
            column->addWidget(row);
        }
        // Takes up the spare height so that a few rows stay at the top.
        column->addStretch(1);
        showList(list);
    }

    QPointer<RestaurantController> m_rest;
    std::shared_ptr<std::optional<RestOrder>> m_chosen;
};

// Whether a tip is added, and how much.
class TipDialog : public t1ui::T1Dialog {
public:
    // Collects a tip in m_tip, from a percentage chip or a typed amount. Both ways end in
    // refresh(), which brings the chips and the three amounts into line; askTip reads tip() after
    // the dialog is accepted.
    TipDialog(QWidget* context, Dec bill)
        : T1Dialog(t1ui::t1Tr(context, QStringLiteral("إكرامية للفريق؟"), QStringLiteral("Add a tip?")), context)
        , m_bill(std::move(bill))
    {
        setObjectName(rest_keys::tipDialog);
        setLayoutDirection(context->layoutDirection());
        setLocale(context->locale());
        setDialogSize(t1ui::T1DialogSize::sm);
        setIcon(kTipIcon);
        setShowClose(true);
        setDescription(t1ui::t1Tr(
            this, QStringLiteral("الإكرامية تُدفع فوق الفاتورة ولا تدخل في الضريبة — تُسجَّل للموظفين."),
            QStringLiteral("The tip is paid on top of the bill and carries no VAT — it is recorded for the staff.")));
        if (t1ui::T1Button* close = closeButton()) {
            const QString closeText = t1ui::t1Tr(this, QStringLiteral("إغلاق"), QStringLiteral("Close"));
            close->setTooltip(closeText);
            t1ui::T1A11y::setName(close, closeText);
        }

        auto* body = new QWidget(this);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto* chipBox = new QWidget(body);
        auto* chips = new t1ui::T1WrapLayout(chipBox, 8);
        chips->setContentsMargins(0, 0, 0, 0);
        // Zero is a normal choice labelled "None". It goes through the same calculation as the
        // others and gives a tip of 0.
        for (const int p : {0, 5, 10, 15}) {
            const QString label = p == 0 ? t1ui::t1Tr(this, QStringLiteral("بدون"), QStringLiteral("None"))
                                         : t1ui::t1Format(this).shape(QString::number(p)) + QStringLiteral("%");
            auto* chip = new RestTile(rest_keys::tip(p), label, QString(), 44, false, chipBox);
            chip->setMinimumWidth(64);
            chip->setOnTap([this, p] {
                m_percent = p;
                // The tip is kept as a rounded amount and not as a rate: 10% of 33.33 is 3.333,
                // stored as 3.33, and the amount to pay becomes 36.66.
                m_tip = (m_bill * Dec::fromInt(p) / Dec::hundred()).round(2);
                refresh();
            });
            m_chips.emplace_back(p, chip);
            chips->addWidget(chip);
        }
        auto* other = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("مبلغ آخر"), QStringLiteral("Other amount")),
                                         [this] { pos::spawn(askOther(), QStringLiteral("tip amount")); },
                                         t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::sm);
        other->setObjectName(rest_keys::tipOther);
        chips->addWidget(other);
        column->addWidget(chipBox);

        m_billAmount = amountRow(column, t1ui::t1Tr(this, QStringLiteral("الفاتورة"), QStringLiteral("Bill")),
                                 rest_keys::tipBill, false);
        m_tipAmount = amountRow(column, t1ui::t1Tr(this, QStringLiteral("الإكرامية"), QStringLiteral("Tip")),
                                rest_keys::tipAmount, false);
        column->addWidget(new Divider(body));
        m_totalAmount = amountRow(column, t1ui::t1Tr(this, QStringLiteral("المطلوب"), QStringLiteral("To pay")),
                                  rest_keys::tipTotal, true);
        setBody(body);

        auto* back = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("رجوع"), QStringLiteral("Back")),
                                        [this] { reject(); }, t1ui::T1ButtonVariant::outline);
        back->setObjectName(rest_keys::tipBack);
        auto* ok = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("للدفع"), QStringLiteral("Continue to payment")),
                                      [this] { accept(); });
        ok->setObjectName(rest_keys::tipOk);
        setActions({back, ok});
        // Must come after the amount rows and chips are made, because refresh() uses the three
        // amount pointers, which are null until then.
        refresh();
    }

    // The reference points into the dialog, so a caller has to copy the value before the dialog is
    // deleted.
    const Dec& tip() const { return m_tip; }

private:
    // Adds a label and an amount on one line and records the pair in m_rowLabels, from which
    // refresh() builds the spoken text. The "0.00" is a placeholder until the first refresh.
    t1ui::T1Amount* amountRow(QVBoxLayout* column, const QString& label, const QString& key, bool strong)
    {
        auto* row = new QHBoxLayout;
        auto* text = posText(label, strong ? &t1ui::T1Typography::title : &t1ui::T1Typography::body,
                             &t1ui::T1Palette::text, body());
        row->addWidget(text);
        row->addStretch(1);
        auto* amount = new t1ui::T1Amount(QStringLiteral("0.00"),
                                          strong ? std::optional(t1ui::t1Type(this).title) : std::nullopt, 2, body());
        amount->setObjectName(key);
        row->addWidget(amount);
        column->addLayout(row);
        m_rowLabels.emplace_back(amount, label);
        return amount;
    }

    QCoro::Task<void> askOther()
    {
        // A second press while the number prompt is open does nothing, so two prompts cannot
        // compete for the same tip.
        if (m_asking)
            co_return;
        m_asking = true;
        QPointer<TipDialog> self(this);
        const QString title = t1ui::t1Tr(this, QStringLiteral("مبلغ الإكرامية"), QStringLiteral("Tip amount"));
        const std::optional<Dec> value = co_await askNumber(this, 2, title);
        // The dialog may have been destroyed during the prompt. No member may be touched before
        // this test, m_asking included.
        if (!self)
            co_return;
        m_asking = false;
        // Backing out of the prompt or a negative number keeps the earlier tip and its chip. Zero
        // is accepted.
        if (value && !(*value < Dec::zero())) {
            m_tip = value->round(2);
            // A typed amount belongs to no chip, so none stays selected, even if the amount equals
            // one of the percentages.
            m_percent.reset();
            refresh();
        }
    }

    // Shows the present state and changes none of it. Whatever sets m_tip or m_percent has to call
    // it afterwards.
    void refresh()
    {
        for (const auto& [p, chip] : m_chips)
            chip->setSelected(m_percent && *m_percent == p);
        m_billAmount->setAmount(m_bill.round(2).toFixed(2));
        m_tipAmount->setAmount(m_tip.toFixed(2));
        // The sum is taken from the unrounded bill and then rounded, while the bill row shows its
        // own rounded value.
        m_totalAmount->setAmount((m_bill + m_tip).round(2).toFixed(2));
        // Runs after the amounts are set, because the accessible text is put together from what
        // each amount now shows.
        for (const auto& [amount, label] : m_rowLabels)
            t1ui::T1A11y::set(amount, QAccessible::StaticText, label + QStringLiteral(": ") + amount->text());
    }

    Dec m_bill;
    // The selected chip, or none after a typed amount. Starting at 0 selects "None", in step with
    // the zero in m_tip, so continuing at once means no tip.
    std::optional<int> m_percent = 0;
    Dec m_tip = Dec::zero();
    // True while the number prompt of askOther is open.
    bool m_asking = false;
    // Each percentage with its chip, so that refresh() can mark the one equal to m_percent.
    std::vector<std::pair<int, RestTile*>> m_chips;
    std::vector<std::pair<t1ui::T1Amount*, QString>> m_rowLabels;
    t1ui::T1Amount* m_billAmount = nullptr;
    t1ui::T1Amount* m_tipAmount = nullptr;
    t1ui::T1Amount* m_totalAmount = nullptr;
};

} // namespace

QCoro::Task<void> openOrdersSheet(QWidget* context, std::function<void(const RestOrder&)> onPick)
{
    RestaurantController& rest = RestaurantScope::of(context);
    // Started before the sheet is built and not waited for: the sheet opens at once with the
    // orders already known and follows the controller's changes from there.
    pos::spawn(rest.refreshOrders(), QStringLiteral("open orders"));
    QPointer<QWidget> alive(context);
    // Shared between this coroutine and the sheet, so the choice survives whichever way the sheet
    // is destroyed.
    auto chosen = std::make_shared<std::optional<RestOrder>>();
    QPointer<OpenOrdersSheet> sheet = new OpenOrdersSheet(context, rest, chosen);
    const int result = co_await openAndWait(sheet);
    if (sheet)
        sheet->deleteLater();
    // The callback runs after the sheet has closed, and is skipped if the calling screen is gone.
    // It gets the order as it was when its row was built, so a later change is not in it.
    if (result == QDialog::Accepted && *chosen && alive && onPick)
        onPick(**chosen);
}

// Tells "no tip" from "backed out": accepting with "None" returns 0, while closing or going back
// returns an empty optional. A caller must not treat the two alike, as the second should stop the
// payment.
QCoro::Task<std::optional<Dec>> askTip(QWidget* context, Dec bill)
{
    QPointer<TipDialog> dialog = new TipDialog(context, std::move(bill));
    const int result = co_await openAndWait(dialog);
    std::optional<Dec> tip;
    // The tip is copied out before the dialog is handed to deleteLater. A dialog that is already
    // gone counts as backed out.
    if (dialog && result == QDialog::Accepted)
        tip = dialog->tip();
    if (dialog)
        dialog->deleteLater();
    co_return tip;
}

// The line's status picks the path: a void line has no menu, a new one gets the sheet with courses
// and removal, and other statuses lead to voiding. `order` and `item` are copies, so the changes
// go to the controller by local id and key.
QCoro::Task<void> lineMenu(QWidget* context, RestOrder order, RestItem item)
{
    if (item.status == u"void")
        co_return;
    QPointer<QWidget> alive(context);
    QPointer<RestaurantController> rest(&RestaurantScope::of(context));
    const QString name = lineName(context, item);

    if (item.status == u"new") {
        QPointer<BottomSheet> sheet = new BottomSheet(context, 0, context);
        sheet->setObjectName(rest_keys::lineSheet);
        t1ui::T1A11y::setName(sheet, name);
        auto* title = posText(name, &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, sheet->content());
        title->setHeading(true);
        sheet->contentLayout()->addWidget(title);
        // The row callbacks close the sheet through this pointer; they belong to rows inside the
        // sheet.
        BottomSheet* raw = sheet.data();
        // 1 to 3: move to that course; 0: remove the line.
        auto chosen = std::make_shared<std::optional<int>>();
        for (int course = 1; course <= 3; ++course) {
            auto* row = new SaleSheetRow(rest_keys::lineCourse(course), courseLabel(context, course), sheet->content());
            row->setMinimumHeight(56);
            // Marks the line's present course. A course outside 1 to 3 leaves the three rows
            // unmarked.
            const bool on = item.course == course;
            row->setLeadingGlyph(on ? kRadioOn : kRadioOff);
            // The state is set for assistive tools too, since the glyph alone tells them nothing.
            t1ui::T1A11y::setChecked(row, true, on);
            // The callbacks record the choice and close the sheet; the order itself is changed
            // after the wait, in one place.
            row->setOnTap([raw, chosen, course] {
                *chosen = course;
                raw->accept();
            });
            sheet->contentLayout()->addWidget(row);
        }
        auto* remove = new SaleSheetRow(rest_keys::lineRemove,
                                        t1ui::t1Tr(context, QStringLiteral("حذف السطر"), QStringLiteral("Remove the line")),
                                        sheet->content());
        remove->setMinimumHeight(56);
        remove->setLeadingGlyph(kDeleteIcon);
        // Last row of the sheet, so no line is drawn under it.
        remove->setDivider(false);
        remove->setOnTap([raw, chosen] {
            *chosen = 0;
            raw->accept();
        });
        sheet->contentLayout()->addWidget(remove);

        const int result = co_await openAndWait(sheet);
        if (sheet)
            sheet->deleteLater();
        // `!*chosen` asks whether a choice was made, not whether it is zero: a stored 0 passes and
        // means removal.
        if (result != QDialog::Accepted || !*chosen || !alive || !rest)
            co_return;
        try {
            // Removing is setting the unsent quantity to zero. A choice of 2 goes to the other
            // branch and moves the line to course 2; picking the course it already has makes the
            // same call.
            if (**chosen == 0)
                rest->setNewQty(order.localId, item.key, Dec::zero());
            else
                rest->setItemSeatCourse(order.localId, item.key, **chosen);
        } catch (const PosError& e) {
            // A refusal by the controller is shown on the calling screen. Both calls run without a
            // wait after the `alive` test, so the pointer is still good here.
            showPosError(alive.data(), e);
        }
        co_return;
    }

    // A sent line is voided with a reason; the controller decides who may.
    const QString english = item.nameEn && !item.nameEn->isEmpty() ? *item.nameEn : item.nameAr;
    // The two lists fill the Arabic and the English text in turn. A line without an English name
    // puts its Arabic name into the English title.
    const QString title = t1ui::t1TrFill(context, QStringLiteral("إلغاء «{0}» من الطلب"), QStringLiteral("Void \"{0}\""),
                                         {item.nameAr}, {english});
    QCoro::Task<std::optional<QString>> asking = askReason(context, title);
    const std::optional<QString> reason = co_await std::move(asking);
    // No reason means that the question was backed out of, and the line stays as it is.
    if (!reason || !alive || !rest)
        co_return;
    QCoro::Task<void> voiding = rest->voidItem(order.localId, item.key, *reason);
    // guard takes the outcome of the voiding, so a failure the controller reports is dealt with
    // there and this coroutine simply ends.
    co_await guard(alive.data(), std::move(voiding));
}

} // namespace pos
