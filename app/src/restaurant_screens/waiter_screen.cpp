/*
 * Picks the page a waiter sees and swaps it into a single layout slot. rebuild() reads the session
 * and the order afresh and turns them into one Shows value; place() compares that with what is on
 * screen and builds a new page on a difference. The permission is checked before the order, so a
 * user without it never reaches an order page. m_shows and m_body are the state the two share, and
 * they change together in place().
 */
#include "restaurant_screens/waiter_screen.h"

#include "restaurant_screens/tables_screen.h"
#include "restaurant_screens/waiter_keys.h"
#include "restaurant_screens/waiter_order.h"

#include "core/cashier_session.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/restaurant_controller.h"
#include "ui/common/pos_scope.h"
#include "ui/top_bar/pos_menu.h"
#include "ui/top_bar/pos_top_bar.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/t1_context.h"

#include <QVBoxLayout>

namespace pos {

namespace {

constexpr char16_t kLockIcon = 0xE897; // lock

} // namespace

WaiterScreen::WaiterScreen(PrintService& print, std::optional<QString> orderLocalId, QWidget* parent)
    : RestaurantView(parent)
    , m_print(print)
    , m_orderId(std::move(orderLocalId))
    , m_layout(new QVBoxLayout(this))
{
    // An empty id counts as no order, so rebuild() need not look one up for it.
    if (m_orderId && m_orderId->isEmpty())
        m_orderId.reset();
    setObjectName(waiter_keys::screen(m_orderId.value_or(QString())));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    follow();
}

void WaiterScreen::rebuild()
{
    const PosController& pos = PosScope::of(this);
    const bool allowed = pos.session() && pos.session()->can(QStringLiteral("orders.create"));
    if (!allowed) {
        place(Shows::denied);
        return;
    }
    // place() dereferences m_orderId for Shows::order, so that value may be passed only once the
    // id is known to be set, as the first half of this test ensures.
    const bool known = m_orderId && RestaurantScope::of(this).byLocal(*m_orderId).has_value();
    place(known ? Shows::order : Shows::tables);
}

void WaiterScreen::place(Shows what)
{
    // A refresh with the same outcome keeps the page, and with it the seat and course chosen in a
    // WaiterOrder. m_body is a QPointer, so a page destroyed elsewhere reads as null and is built
    // again.
    if (what == m_shows && m_body)
        return;
    m_shows = what;
    QWidget* next = nullptr;
    switch (what) {
    case Shows::denied:
        next = makeDenied();
        break;
    case Shows::order:
        next = new WaiterOrder(m_print, *m_orderId, this);
        break;
    case Shows::tables:
    case Shows::nothing:
        next = new TablesScreen(m_print, /*waiterMode=*/true, this);
        break;
    }
    // deleteLater() leaves the old page alive until control returns to the event loop, so a
    // handler of that page still on the stack can finish. It is hidden at once, as it would
    // otherwise stay visible beside the new page until then.
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = next;
    m_layout->addWidget(next, 1);
    next->show();
}

QWidget* WaiterScreen::makeDenied()
{
    auto* page = new QWidget(this);
    page->setObjectName(waiter_keys::denied);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* menu = new PosMenu(PosMenuActions{}, page);
    column->addWidget(
        new PosTopBar(t1ui::t1Tr(this, QStringLiteral("الويتر"), QStringLiteral("Waiter")), std::nullopt, {}, nullptr,
                      menu, page));
    t1ui::T1EmptyStateArgs args;
    args.icon = kLockIcon;
    args.title = t1ui::t1Tr(this, QStringLiteral("ما عندك صلاحية أخذ الطلبات"), QStringLiteral("You cannot take orders"));
    args.description = t1ui::t1Tr(
        this, QStringLiteral("اطلب من المدير إضافة صلاحية «إنشاء الطلبات» لدورك، أو ادخل باسم آخر."),
        QStringLiteral("Ask a manager to add the \"create orders\" permission to your role, or sign in as someone else."));
    args.actionLabel = t1ui::t1Tr(this, QStringLiteral("تبديل المستخدم"), QStringLiteral("Switch user"));
    PosController* pos = &PosScope::of(this);
    args.onAction = [pos] { pos->lock(); };
    args.framed = true;
    auto* empty = new t1ui::T1EmptyState(args, page);
    if (empty->actionButton())
        empty->actionButton()->setObjectName(waiter_keys::deniedSwitch);
    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(16, 16, 16, 16);
    middle->addStretch(1);
    middle->addWidget(empty, 0, Qt::AlignHCenter);
    middle->addStretch(1);
    column->addLayout(middle, 1);
    // The menu was created before the bar and the empty state, and Qt stacks later siblings
    // higher, so it must be raised to open above them.
    menu->raise();
    return page;
}

} // namespace pos
