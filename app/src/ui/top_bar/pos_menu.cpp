/*
 * Fills a side drawer with the till's functions. items() turns the controller's shift, connection,
 * session, device and cart state into a list of plain entries, and rebuild() empties the drawer's
 * list and makes a row or a dividing line for each entry. Availability travels in the action
 * itself: an entry with an empty function is a dimmed row. Entries are snapshots, so a changed
 * state shows only after another rebuild.
 */
#include "ui/top_bar/pos_menu.h"

#include "pos_controller/pos_controller.h"
#include "router/pos_router.h"
#include "ui/common/app_scope.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/top_bar/restaurant_mode.h"

#include "t1_ui/t1_context.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace pos {

// Builds the frame only: a scroll area in the panel, so the list may be longer than the screen.
// m_list is the layout of the scrolled content and stays empty until rebuild() fills it.
PosMenu::PosMenu(PosMenuActions actions, QWidget* screen)
    : SideDrawer(screen)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("pos-menu"));
    panel()->setObjectName(QStringLiteral("pos-menu-panel"));
    auto* panelLayout = new QVBoxLayout(panel());
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(panel());
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the size of the viewport; otherwise the rows would not stretch with
    // the panel.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(12, 16, 12, 16);
    m_list->setSpacing(2);
    scroll->setWidget(content);
    panelLayout->addWidget(scroll);
}

QList<PosMenuItem> PosMenu::items() const
{
    PosController& c = PosScope::read(this);
    auto tr = [this](const char* ar, const char* en) {
        return t1ui::t1Tr(this, QString::fromUtf8(ar), QString::fromUtf8(en));
    };
    AppScope* scope = AppScope::maybeOf(this);
    // go and push only make a closure; the routing happens when the entry is run. Both keep the
    // scope pointer found now, so the scope must outlive the entries, and a null scope makes the
    // action do nothing.
    auto go = [scope](const char16_t* path) -> std::function<void()> {
        return [scope, path] {
            if (scope)
                scope->go(QString::fromUtf16(path));
        };
    };
    auto push = [scope](const char16_t* path) -> std::function<void()> {
        return [scope, path] {
            if (scope)
                scope->push(QString::fromUtf16(path));
        };
    };
    const bool shift = c.shift().has_value();
    const bool online = c.online();
    const std::optional<CashierSession>& session = c.session();
    // With no device the mode counts as "cashier", so the bookings entry is still listed and the
    // restaurant entries are still possible.
    const QString mode = c.device() ? c.device()->mode : QStringLiteral("cashier");
    const bool restaurant = mode == QLatin1String("cashier") && cashierRestaurant(c);
    const QString needsConnection = online ? QString() : tr("يحتاج اتصال", "Needs a connection");
    // Dims an entry by condition: the action comes back if the condition holds, an empty function
    // if not. An action that was empty to begin with stays empty either way.
    auto when = [](bool ok, const std::function<void()>& action) { return ok ? action : std::function<void()>(); };

    QList<PosMenuItem> out;
    // The restaurant entries take the place of "sell"; the two sets are not listed together.
    if (restaurant) {
        out.append({QStringLiteral("restaurant"), tr("الطلب", "Order"), {}, 0xE56C, go(routes::restaurant)});
        out.append({QStringLiteral("tables"), tr("الطاولات", "Tables"), {}, 0xEA4C, when(shift, go(routes::tables))});
        out.append({QStringLiteral("open-orders"), tr("الطلبات المفتوحة", "Open orders"), {}, 0xE8EF,
                    m_actions.onOpenOrders});
    } else {
        out.append({QStringLiteral("sell"), tr("البيع", "Sell"), {}, 0xE8CC, go(routes::sell)});
    }
    const bool canRefund = session && session->can(QStringLiteral("pos.refund"));
    // The hint depends on the permission alone, the action on the permission and an open shift.
    // Having no session counts as having no permission.
    out.append({QStringLiteral("refund"), tr("مرتجع", "Refund"),
                canRefund ? QString() : tr("ما عندك صلاحية المرتجع", "No refund permission"), 0xE166,
                when(canRefund && shift, push(routes::refund))});
    // Not tied to shift or connection: this entry and the next are dimmed only if the screen gave
    // no function for them.
    out.append({QStringLiteral("held"), tr("الفواتير المعلقة", "Held orders"), {}, 0xE1A2, m_actions.onHeld});
    out.append({QStringLiteral("reprint"), tr("الفواتير وإعادة الطباعة", "Receipts & reprint"), {}, 0xE8AD,
                m_actions.onReprint});
    // Without its function this entry is left out altogether, not dimmed. With it, the action
    // needs both a shift and a connection, while the hint speaks only of the connection.
    if (m_actions.onGiftCard)
        out.append({QStringLiteral("gift-card"), tr("بيع بطاقة هدية", "Sell a gift card"), needsConnection, 0xE8F6,
                    when(shift && online, m_actions.onGiftCard)});
    if (m_actions.onWalletTopup)
        out.append({QStringLiteral("wallet-topup"), tr("شحن محفظة عميل", "Top up a wallet"), needsConnection, 0xE850,
                    when(shift && online, m_actions.onWalletTopup)});
    out.append({QStringLiteral("drawer"), tr("عمليات الدرج", "Drawer operations"), {}, 0xE227,
                when(shift, m_actions.onDrawer)});
    out.append({QStringLiteral("x"), tr("تقرير X", "X report"), {}, 0xE85C, when(shift, m_actions.onXReport)});
    const bool canClose = session && session->can(QStringLiteral("pos.shift.close"));
    out.append({QStringLiteral("close"), tr("إغلاق الوردية", "Close shift"), {}, 0xE8AC,
                when(shift && canClose, go(routes::close))});
    // Here the hint is not a reason but the name now set on the cart, empty if there is none.
    if (m_actions.onSalesperson)
        out.append({QStringLiteral("salesperson"), tr("البائع", "Salesperson"),
                    c.cart().salespersonName().value_or(QString()), 0xE7FD, when(shift, m_actions.onSalesperson)});
    if (m_actions.onQuote)
        out.append({QStringLiteral("quote"), tr("تحويل عرض سعر لفاتورة", "Quote to invoice"), needsConnection, 0xE873,
                    when(shift && online, m_actions.onQuote)});
    if (m_actions.onB2b) {
        // A sale that is already "standard" gets a hint saying so, and its row stays enabled as
        // long as there is a shift and at least one line in the cart.
        const bool standard = c.cart().invoiceSubtype() == QLatin1String("standard");
        out.append({QStringLiteral("b2b"), tr("فاتورة ضريبية للمنشآت", "Standard (B2B) tax invoice"),
                    standard ? tr("مفعّلة لهذه الفاتورة", "On for this sale") : QString(), 0xE0AF,
                    when(shift && !c.cart().lines().isEmpty(), m_actions.onB2b)});
    }
    // Listed only where the screen gives the punch dialog: an entry that
    // does nothing is never offered.
    if (session && m_actions.onPunch)
        out.append({QStringLiteral("punch"), tr("تسجيل الحضور والانصراف", "Clock in / out"), {}, 0xE90D,
                    m_actions.onPunch});
    // Only the divider flag matters to rebuild(), which draws a line for it and makes no row.
    out.append({QStringLiteral("divider"), {}, {}, 0, {}, true});
    out.append({QStringLiteral("status"), tr("حالة الجهاز والإعدادات", "Device status & settings"), {}, 0xE326,
                push(routes::status)});
    out.append({QStringLiteral("lan"), tr("الشبكة المحلية والجهاز الرئيسي", "Branch network & main device"), {}, 0xE1BA,
                push(routes::lan)});
    if (mode == QLatin1String("cashier"))
        out.append({QStringLiteral("bookings"), tr("مواعيد اليوم", "Today's appointments"),
                    shift ? QString() : tr("افتح الوردية أولًا", "Open the shift first"), 0xE878,
                    when(shift, go(routes::bookings))});
    // Enabled in every state. The closure holds the controller by reference, so the controller
    // must outlive the entry.
    out.append({QStringLiteral("lock"), tr("قفل الشاشة / تبديل الكاشير", "Lock / switch cashier"), {}, 0xE897,
                [&c] { c.lock(); }});
    return out;
}

void PosMenu::rebuild()
{
    // Has to come first: the same layout is filled on every rebuild, and the old rows would
    // otherwise pile up above the new ones.
    clearList(m_list);
    const std::optional<CashierSession>& session = PosScope::read(this).session();
    auto* head = posText(session ? session->name : QString(), &t1ui::T1Typography::heading3, &t1ui::T1Palette::text);
    head->setObjectName(QStringLiteral("menu-cashier"));
    m_list->addWidget(head);
    m_list->addSpacing(8);
    for (const PosMenuItem& item : items()) {
        if (item.divider) {
            auto* line = new QWidget;
            line->setFixedHeight(1);
            // A plain widget does not paint its palette's Window colour by itself; without this
            // the line would not show.
            line->setAutoFillBackground(true);
            QPalette pal = line->palette();
            pal.setColor(QPalette::Window, t1ui::t1c(this).border);
            line->setPalette(pal);
            m_list->addSpacing(6);
            m_list->addWidget(line);
            m_list->addSpacing(6);
            continue;
        }
        // The name passed for the row is built from the id, for example "menu-refund", so ids
        // should stay unique and stable. A row with a hint is 60 high instead of 48, to make room
        // for the extra text.
        m_list->addWidget(row(QStringLiteral("menu-") + item.id, item.title, item.hint, item.icon,
                              item.hint.isEmpty() ? 48 : 60, item.action));
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    m_list->addStretch();
}

} // namespace pos
