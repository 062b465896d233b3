/*
 * Runs the restaurant cashier's screen, where a guest's order is picked from the menu, priced,
 * sent to the kitchen, paid, split or cancelled. The screen keeps the local id of one order and a
 * fallback order type, and reads the order afresh from the restaurant controller whenever it needs
 * it. Taps reach small coroutines that change the order through the controller, and rebuild() then
 * brings the title, type bar, menu, panels and phone bar into line with the result. An order is
 * created only when something has to be stored on it, through ensureOrder(). Because dialogs and
 * network calls suspend these coroutines, they copy the ids they need first and check that the
 * screen still exists before touching it again.
 */
#include "restaurant_screens/cashier_screen.h"

#include "restaurant_screens/cashier_keys.h"
#include "restaurant_screens/cashier_panel.h"
#include "restaurant_screens/menu_picker.h"
#include "restaurant_screens/online_tab.h"
#include "restaurant_screens/order_actions.h"
#include "restaurant_screens/price_list_picker.h"
#include "restaurant_screens/rest_tile.h"

#include "core/cashier_session.h"
#include "core/pos_error.h"
#include "core/spawn.h"
#include "pos_controller/loop_timer.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/lan/lan_frames.h"
#include "restaurant/restaurant_controller.h"
#include "retail/punch_dialog.h"
#include "router/pos_router.h"
#include "sale/drawer_dialog.h"
#include "sale/sheets.h"
#include "ui/common/app_scope.h"
#include "ui/common/bottom_sheet.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/guard.h"
#include "ui/common/notice_host.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/top_bar/pos_menu.h"
#include "ui/top_bar/pos_top_bar.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/core/t1_format.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/foundation/t1_palette.h"
#include "t1_ui/foundation/t1_status.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/foundation/t1_typography.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/t1_context.h"

#include <QApplication>

#include <qcoro/qcorosignal.h>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace pos {

namespace {

constexpr char16_t kLockIcon = 0xE897; // lock
constexpr int kGap = 12;
constexpr int kTabMinWidth = 88;
constexpr int kTabHeight = 56;

// The position in this array ties the code together: m_typeTabs uses the same index, and the
// online tab is inserted at the array's length, so tabs must enter the layout in this order, ahead
// of anything else.
const OrderType kTypes[] = {OrderType::dineIn, OrderType::takeaway, OrderType::delivery, OrderType::driveThru};

// Without a session the answer is no, so a signed-out till is treated like a cashier who lacks the
// permission.
bool can(const PosController& pos, const char* permission)
{
    return pos.session() && pos.session()->can(QString::fromLatin1(permission));
}

// The menu's add road and sold-out toggle, on the screen while it lasts.
QCoro::Task<void> pickOn(QPointer<RestaurantCashierScreen> screen, Product product)
{
    // The screen arrives as a QPointer parameter, which is copied into the coroutine's frame. The
    // picker's callback can therefore be called late or outlive the screen: the pointer then reads
    // null and the task ends with nothing done.
    if (screen)
        co_await screen->pick(std::move(product));
}

QCoro::Task<void> soldOutOn(QPointer<RestaurantCashierScreen> screen, Product product)
{
    if (screen)
        co_await screen->toggleSoldOut(std::move(product));
}

// Takes a part of the type bar away; it goes once the current event is over.
template <typename W>
void dropLater(QPointer<W>& widget)
{
    // Nothing to do when the part is already gone, so a refresh may call this each time without
    // keeping track.
    if (!widget)
        return;
    // Deletion waits for the event loop, so the widget is hidden now to stop it from showing and
    // taking space in the row meanwhile. Clearing the pointer lets the next refresh build a new
    // one instead of updating one about to be deleted. Deleting at once could destroy a tab or
    // chip whose own tap led to this refresh.
    widget->hide();
    widget->deleteLater();
    widget = nullptr;
}

} // namespace

RestaurantCashierScreen::RestaurantCashierScreen(PrintService& printer, std::optional<QString> orderId, QWidget* parent,
                             std::unique_ptr<LoopTimer> flashTimer)
    : RestaurantView(parent)
    , m_printer(printer)
    , m_orderId(std::move(orderId))
{
    // The object name is set from the order the screen was opened with and is not changed later in
    // this code, even when another order comes on screen.
    setObjectName(cashier_keys::screen(m_orderId.value_or(QString())));
    RestaurantController& rest = RestaurantScope::of(this);
    // The type is taken over only if the controller already knows the order; otherwise m_type
    // keeps its initial value. It matters even with an order present, because newOrder() leaves
    // m_type as it is and the next order starts with it.
    if (m_orderId) {
        if (const std::optional<RestOrder> order = rest.byLocal(*m_orderId))
            m_type = order->type;
    }

    // The alert handler holds nothing of the screen, so it stays safe to
    // call after the screen has gone, and alerts still sound elsewhere.
    RestaurantController* r = &rest;
    rest.onEvent = [r](const QString& event) {
        if ((event == u"online" || event == u"ready") && r->sound())
            QApplication::beep();
    };

    // Repaints the online tab while a new delivery-app order's flash is
    // unseen; after the first frame it asks for the waiting orders quietly.
    new OnlineFlash(this, [this] { refreshOnlineTab(); }, std::move(flashTimer));

    m_page = new QVBoxLayout(this);
    m_page->setContentsMargins(0, 0, 0, 0);
    m_page->setSpacing(0);

    PosMenuActions actions;
    // The sheet may report its choice after the screen has closed, so the inner callback checks a
    // QPointer rather than relying on this.
    actions.onOpenOrders = [this] {
        QPointer<RestaurantCashierScreen> alive(this);
        spawn(openOrdersSheet(this, [alive](const RestOrder& order) {
                  if (alive)
                      spawn(alive->openOrder(order.localId), QStringLiteral("open order"));
              }),
              QStringLiteral("open orders"));
    };
    actions.onReprint = [this] { spawn(receiptsSheet(this, m_printer), QStringLiteral("receipts")); };
    actions.onDrawer = [this] { spawn(drawerDialog(this), QStringLiteral("drawer")); };
    actions.onPunch = [this] { spawn(punchSelfDialog(this), QStringLiteral("clock in or out")); };
    // Both menus are made once and outlive the top bars, which setTitle() replaces. The denied one
    // gets empty actions, so a cashier who may not take orders is offered none of the four set
    // above.
    m_menu = new PosMenu(std::move(actions), this);
    m_deniedMenu = new PosMenu(PosMenuActions{}, this);

    m_page->addWidget(new RestaurantBanners(true, this));
    m_page->addWidget(new ReadyNotices(this));

    m_work = new QWidget(this);
    auto* work = new QHBoxLayout(m_work);
    work->setContentsMargins(kGap, kGap, kGap, kGap);
    work->setSpacing(kGap);

    auto* menuColumn = new QWidget(m_work);
    auto* column = new QVBoxLayout(menuColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);
    auto* typeScroll = new QScrollArea(menuColumn);
    typeScroll->setFrameShape(QFrame::NoFrame);
    typeScroll->setWidgetResizable(true);
    typeScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    typeScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Four pixels more than the tabs: 56 + 4 = 60. With the vertical scroll bar off, a lower area
    // would cut the tabs without a way to reach the rest.
    typeScroll->setFixedHeight(kTabHeight + 4);
    typeScroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_typeRow = new QWidget;
    m_typeRow->setObjectName(cashier_keys::typeBar);
    m_typeLayout = new QHBoxLayout(m_typeRow);
    m_typeLayout->setContentsMargins(0, 0, 0, 0);
    m_typeLayout->setSpacing(8);
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        // Label and tap are left empty here. refreshTypeBar() fills them on each rebuild, so a
        // change of language or order needs no new tiles.
        auto* tab = new RestTile(cashier_keys::type(orderTypeWire(kTypes[i])), QString(), QString(), kTabHeight, false,
                                 m_typeRow);
        tab->setMinimumWidth(kTabMinWidth);
        tab->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_typeLayout->addWidget(tab);
        m_typeTabs[i] = tab;
    }
    // The stretch keeps the tabs at the leading edge and must stay the last item: the price chip
    // finds its place by counting back from it.
    m_typeLayout->addStretch(1);
    typeScroll->setWidget(m_typeRow);
    typeScroll->viewport()->setAutoFillBackground(false);
    m_typeRow->setAutoFillBackground(false);
    column->addWidget(typeScroll);

    // The menu takes this place.
    m_menuSlot = new QWidget(menuColumn);
    m_menuSlot->setObjectName(cashier_keys::menuSlot);
    m_menuSlot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* slotLayout = new QVBoxLayout(m_menuSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_menuSlot, 1);

    m_phoneBar = new QWidget(menuColumn);
    m_phoneBar->setObjectName(cashier_keys::phoneBar);
    auto* phone = new QHBoxLayout(m_phoneBar);
    phone->setContentsMargins(4, 0, 4, 0);
    phone->setSpacing(kGap);
    m_phoneCount = posText(QString(), &t1ui::T1Typography::label, &t1ui::T1Palette::text, m_phoneBar);
    m_phoneCount->setObjectName(cashier_keys::phoneCount);
    m_phoneTotal = new t1ui::T1Amount(QStringLiteral("0.00"), std::nullopt, 2, m_phoneBar);
    // The label is empty until refreshPhoneBar() looks the button up by its object name and sets
    // it, so the name given below must stay the same as the one used there.
    auto* open = new t1ui::T1Button(QString(), [this] { openOrderSheet(); }, t1ui::T1ButtonVariant::primary,
                                    t1ui::T1ButtonSize::pos, m_phoneBar);
    open->setObjectName(cashier_keys::openOrder);
    phone->addWidget(m_phoneCount, 1);
    phone->addWidget(m_phoneTotal);
    phone->addWidget(open);
    column->addWidget(m_phoneBar);
    work->addWidget(menuColumn, 1);

    // Panel callbacks are plain functions while most actions are coroutines, so each is started
    // with spawn() and a name. Capturing this directly works because the panel is a descendant of
    // the screen and goes with it. openOrderSheet() wires its own panel in the same way; a new
    // action has to be added in both places.
    CashierPanelActions panel;
    panel.send = [this](bool fire) { spawn(send(fire), QStringLiteral("send order")); };
    panel.fireHeld = [this] { spawn(fireHeld(), QStringLiteral("fire course")); };
    panel.pay = [this] { spawn(pay(), QStringLiteral("pay order")); };
    panel.split = [this] { spawn(split(), QStringLiteral("split order")); };
    panel.cancel = [this] { spawn(cancel(), QStringLiteral("cancel order")); };
    panel.customer = [this] { spawn(customer(), QStringLiteral("order customer")); };
    panel.newOrder = [this] { newOrder(); };
    panel.tables = [this] {
        if (AppScope* app = AppScope::maybeOf(this))
            app->push(QString::fromUtf16(routes::tables));
    };
    panel.line = [this](const RestItem& item) { spawn(lineMenuOf(item), QStringLiteral("order line")); };
    m_side = new QWidget(m_work);
    m_side->setObjectName(cashier_keys::sidePanel);
    auto* sideLayout = new QVBoxLayout(m_side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    m_sidePanel = new CashierPanel(panel, m_side);
    sideLayout->addWidget(m_sidePanel);
    work->addWidget(m_side);
    m_page->addWidget(m_work, 1);

    // Uses m_side and m_phoneBar, so it can run only after both have been built.
    placeLayout();
    follow();
}

RestaurantCashierScreen::~RestaurantCashierScreen() = default;

// Takes 28 percent of the screen's width, kept between 340 and 420. A width of 1280 gives 358;
// 1000 gives 280, raised to 340; 1600 gives 448, lowered to 420. The multiplication comes before
// the division so that integer arithmetic does not lose the fraction.
int RestaurantCashierScreen::panelWidth(int screenWidth)
{
    return std::clamp(screenWidth * 28 / 100, 340, 420);
}

// Empty both when no order is chosen and when the controller does not know the id, so callers need
// one check only. The order found may be no longer active; code that adds to it or prices by it
// tests isActive() as well.
std::optional<RestOrder> RestaurantCashierScreen::current() const
{
    if (!m_orderId)
        return std::nullopt;
    return RestaurantScope::of(this).byLocal(*m_orderId);
}

bool RestaurantCashierScreen::allowed() const
{
    return can(PosScope::of(this), "orders.create");
}

// Widths and visibility follow every resize, but the content is rebuilt only when the screen
// crosses between narrow and wide since the last build. The menu's category placement and the side
// panel's content depend on that crossing, not on the exact width.
void RestaurantCashierScreen::resizeEvent(QResizeEvent* event)
{
    RestaurantView::resizeEvent(event);
    placeLayout();
    if (m_builtNarrow != narrow())
        rebuild();
}

void RestaurantCashierScreen::placeLayout()
{
    const bool isNarrow = narrow();
    m_side->setVisible(!isNarrow);
    m_side->setFixedWidth(panelWidth(width()));
    m_phoneBar->setVisible(isNarrow);
}

// A bar is built for one title and one menu, so a change means a new bar. The early return matters
// because rebuild() comes here on every refresh: without it, each one would replace the bar under
// the cashier's finger. The denied flag is compared too, since it decides which menu the bar gets.
void RestaurantCashierScreen::setTitle(const QString& title, bool denied)
{
    if (m_topBar && title == m_shownTitle && denied == m_titleDenied)
        return;
    m_shownTitle = title;
    m_titleDenied = denied;
    auto* bar = new PosTopBar(title, std::nullopt, {}, nullptr, denied ? m_deniedMenu : m_menu, this);
    if (m_topBar) {
        // QLayout::replaceWidget() hands back the old layout item, which the caller owns, hence
        // the delete. That frees only the item; the old bar itself is hidden and deleted later, as
        // one of its own events may still be running.
        delete m_page->replaceWidget(m_topBar, bar);
        m_topBar->hide();
        m_topBar->deleteLater();
    } else {
        m_page->insertWidget(0, bar);
    }
    m_topBar = bar;
    // Qt does not show a child added to a parent that is already visible. Before the first show
    // this is not needed, because the bar then appears with the screen.
    if (isVisible())
        bar->show();
    // The new bar is the youngest child and so lies on top of its siblings; the menus have to be
    // lifted above it again.
    m_menu->raise();
    m_deniedMenu->raise();
}

// Hides the work area rather than deleting it, so the order on screen is kept and rebuild() can
// show it again once the permission is there. A notice from an earlier call is replaced, which
// also renews its texts in the present language.
void RestaurantCashierScreen::showDenied()
{
    setTitle(t1ui::t1Tr(this, QStringLiteral("الطلب"), QStringLiteral("Order")), true);
    m_work->hide();
    if (m_denied) {
        m_page->removeWidget(m_denied);
        m_denied->hide();
        m_denied->deleteLater();
    }
    t1ui::T1EmptyStateArgs args;
    args.icon = kLockIcon;
    args.title = t1ui::t1Tr(this, QStringLiteral("ما عندك صلاحية أخذ الطلبات"), QStringLiteral("You cannot take orders"));
    args.description = t1ui::t1Tr(this, QStringLiteral("اطلب من المدير إضافة صلاحية «إنشاء الطلبات» لدورك، أو ادخل باسم آخر."), QStringLiteral("Ask a manager to add the \"create orders\" permission to your role, or sign in as someone else."));
    args.actionLabel = t1ui::t1Tr(this, QStringLiteral("تبديل الكاشير"), QStringLiteral("Switch cashier"));
    // The action captures the controller and not the screen, since locking needs nothing from the
    // screen.
    PosController* pos = &PosScope::of(this);
    args.onAction = [pos] { pos->lock(); };
    auto* empty = new t1ui::T1EmptyState(args, this);
    empty->setObjectName(cashier_keys::denied);
    if (empty->actionButton())
        empty->actionButton()->setObjectName(cashier_keys::deniedSwitch);
    m_denied = empty;
    m_page->addWidget(empty, 1);
    empty->show();
}

// Brings the whole screen in line with the controllers and may be called at any time. The
// permission is checked first, so losing it in the middle of an order swaps the work area for the
// notice, and getting it back removes the notice and goes on below.
void RestaurantCashierScreen::rebuild()
{
    PosController& pos = PosScope::of(this);
    RestaurantController& rest = RestaurantScope::of(this);
    if (!allowed()) {
        showDenied();
        return;
    }
    if (m_denied) {
        m_page->removeWidget(m_denied);
        m_denied->hide();
        m_denied->deleteLater();
        m_denied = nullptr;
    }
    m_work->show();

    const std::optional<RestOrder> order = current();
    QString title = t1ui::t1Tr(this, QStringLiteral("طلب جديد"), QStringLiteral("New order"));
    if (order) {
        const QString number = order->number.value_or(QStringLiteral("—"));
        if (const std::optional<QString> table = rest.tableName(order->tableId))
            title = t1ui::t1TrFill(this, QStringLiteral("طلب #{0} · طاولة {1}"), QStringLiteral("Order #{0} · Table {1}"),
                                   {number, *table});
        else
            title = t1ui::t1TrFill(this, QStringLiteral("طلب #{0}"), QStringLiteral("Order #{0}"), {number});
    }
    setTitle(title, false);

    refreshTypeBar(order);
    // Records which layout this build was for; resizeEvent() compares it with the current one to
    // decide on the next rebuild.
    m_builtNarrow = narrow();
    refreshMenu(order);
    // The side panel is hidden on a narrow screen and is not kept up to date there. Crossing back
    // to wide triggers a rebuild, which refreshes it. The sheet's panel is refreshed at any width,
    // since the sheet can still be open after the screen was widened.
    if (!m_builtNarrow)
        m_sidePanel->refresh(pos, rest, order);
    if (m_sheetPanel)
        m_sheetPanel->refresh(pos, rest, order);
    refreshPhoneBar(order);
}

void RestaurantCashierScreen::refreshTypeBar(const std::optional<RestOrder>& order)
{
    RestaurantController& rest = RestaurantScope::of(this);
    // Everything is updated in place: a tab under a finger or the focus is
    // never replaced by a refresh.
    const bool ar = t1ui::t1IsAr(this);
    // An order on screen decides the selected tab; m_type counts only without one. Once the order
    // has an id, the tabs lose their tap and its type can no longer be changed here.
    const OrderType selected = order ? order->type : m_type;
    const bool tappable = !order || !order->id;
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        const OrderType type = kTypes[i];
        RestTile* tab = m_typeTabs[i];
        tab->setText(orderTypeLabel(type, ar));
        tab->setSelected(type == selected);
        if (tappable)
            tab->setOnTap([this, type] { setType(type); });
        else
            tab->setOnTap({});
    }

    refreshOnlineTab();

    if (rest.priceLists().empty()) {
        dropLater(m_priceChip);
        return;
    }
    // A closed order is passed on as none, so whether a list must be chosen is then judged by
    // m_type, as for the next order. The pointer refers into the caller's optional and is valid
    // for this call only.
    const RestOrder* live = order && order->isActive() ? &*order : nullptr;
    // An order's own list comes first, then the controller's current list. Without an order it is
    // the list remembered for the selected type. A list that must still be chosen overrides the
    // name found here.
    std::optional<QString> inForce;
    if (order)
        inForce = order->priceListId ? order->priceListId : rest.priceListId();
    else
        inForce = rest.rememberedList(m_type);
    const bool required = rest.needsPriceList(live, m_type);
    QString label;
    if (required) {
        label = t1ui::t1Tr(this, QStringLiteral("اختر قائمة الأسعار"), QStringLiteral("Choose a price list"));
    } else if (const PriceList* list = rest.priceList(inForce)) {
        label = list->name;
    } else {
        label = t1ui::t1Tr(this, QStringLiteral("أسعار المنيو"), QStringLiteral("Menu prices"));
    }
    // The list is fixed once the order has an id, and already while its "create" step waits in the
    // queue. For example, an order "L1" without an id but with a queued create for "L1" locks the
    // chip, while queued steps of other orders or of other kinds do not.
    bool locked = false;
    if (order) {
        locked = order->id.has_value();
        for (const OrderOp& op : rest.queue()) {
            if (op.orderLocalId == order->localId && op.kind == u"create")
                locked = true;
        }
    }
    // Left empty when locked, so the chip gets no action. The coroutine lambda takes the screen as
    // a parameter and captures nothing: captures live in the lambda object, which is gone after
    // the call, whereas parameters are kept in the coroutine's frame.
    std::function<void()> onTap;
    if (!locked)
        onTap = [this] { spawn([](QPointer<RestaurantCashierScreen> s) -> QCoro::Task<void> {
                                   if (s)
                                       co_await s->choosePriceList();
                               }(QPointer<RestaurantCashierScreen>(this)),
                               QStringLiteral("price list")); };
    if (m_priceChip) {
        m_priceChip->setChoice(label, required, std::move(onTap));
        return;
    }
    m_priceChip = new PriceListChip(label, required, std::move(onTap), m_typeRow);
    // Before the closing stretch.
    m_typeLayout->insertWidget(m_typeLayout->count() - 1, m_priceChip, 0, Qt::AlignVCenter);
    m_priceChip->show();
}

// Also called by the flash timer, apart from rebuild(), so it touches only this tab. No state
// means the tab does not belong on screen and is removed; otherwise an existing tab is updated in
// place.
void RestaurantCashierScreen::refreshOnlineTab()
{
    const std::optional<std::pair<int, bool>> state =
        OnlineTab::stateFor(PosScope::of(this), RestaurantScope::of(this));
    if (!state) {
        dropLater(m_onlineTab);
        return;
    }
    if (m_onlineTab) {
        m_onlineTab->setState(state->first, state->second);
        return;
    }
    // Inserted at index 4, behind tabs 0 to 3. A price chip that is already there moves one place
    // to the right, so the order stays the same whichever of the two appears first.
    m_onlineTab = OnlineTab::forScreen(this, PosScope::of(this), RestaurantScope::of(this), m_typeRow);
    // Right after the four order types.
    m_typeLayout->insertWidget(int(std::size(kTypes)), m_onlineTab);
    m_onlineTab->show();
}

// Keeps the picker as long as the layout stays narrow or wide, and tells it only what changed.
// Item counts and prices are compared separately, so adding a product updates the counts without
// refreshing every tile.
void RestaurantCashierScreen::refreshMenu(const std::optional<RestOrder>& order)
{
    const bool side = !narrow();
    // Where the categories go is fixed when the picker is built, so crossing between narrow and
    // wide needs a new one.
    if (!m_picker || m_pickerSide != side) {
        if (m_picker) {
            m_picker->hide();
            m_picker->deleteLater();
        }
        QPointer<RestaurantCashierScreen> self(this);
        MenuPickerArgs args;
        args.onPick = [self](Product product) { return pickOn(self, std::move(product)); };
        args.priceText = [self](const Product& product) -> std::optional<QString> {
            return self ? self->priceOf(product) : std::nullopt;
        };
        args.onLongPress = [self](Product product) { return soldOutOn(self, std::move(product)); };
        args.sideCategories = side;
        args.asList = false;
        m_picker = new MenuPicker(std::move(args), m_menuSlot);
        m_menuSlot->layout()->addWidget(m_picker);
        m_picker->show();
        m_pickerSide = side;
        // What the old picker showed says nothing about the new one. The price key built below
        // contains at least one separator, so it differs from the cleared value and the new picker
        // is refreshed in this same call.
        m_pricedFor.clear();
        m_counted.clear();
    }
    const bool live = order && order->isActive();
    // The key names what the tile prices depend on here: order, price list and type. A live order
    // "L1" with list "P2" gives "L1|P2|" and the type; without a list it gives "L1||" and the
    // type; with no live order it is "|" and the type. Anything new that priceOf() takes into
    // account must be added to the key, or old prices stay on the tiles.
    const QString pricedFor = (live ? order->localId + u'|' + order->priceListId.value_or(QString()) : QString())
                              + u'|' + orderTypeWire(m_type);
    QHash<QString, int> counts = live ? menuCounts(*order) : QHash<QString, int>{};
    if (counts != m_counted) {
        m_counted = counts;
        m_picker->setInCart(std::move(counts));
    }
    if (pricedFor != m_pricedFor) {
        m_pricedFor = pricedFor;
        m_picker->refresh();
    }
}

// The picker calls this for a tile's price. A closed order is left out, so the menu shows what the
// product would cost in the next order of type m_type.
std::optional<QString> RestaurantCashierScreen::priceOf(const Product& product) const
{
    const std::optional<RestOrder> order = current();
    const std::optional<QString> localId = order && order->isActive() ? std::optional<QString>(order->localId) : std::nullopt;
    return RestaurantScope::of(this).menuPrice(product, localId, m_type);
}

void RestaurantCashierScreen::refreshPhoneBar(const std::optional<RestOrder>& order)
{
    // Counts the order's live lines, not the quantities in them. Exactly one takes the singular
    // text; zero and all others take the plural.
    const int live = order ? int(order->live().size()) : 0;
    const QString n = t1ui::t1Format(this).shape(QString::number(live));
    m_phoneCount->setText(live == 1 ? t1ui::t1TrFill(this, QStringLiteral("الطلب · {0} صنف"), QStringLiteral("Order · {0} item"), {n})
                                    : t1ui::t1TrFill(this, QStringLiteral("الطلب · {0} أصناف"), QStringLiteral("Order · {0} items"), {n}));
    const QString total = order ? order->total().toFixed(2) : QStringLiteral("0.00");
    m_phoneTotal->setAmount(total);
    t1ui::T1A11y::set(m_phoneTotal, QAccessible::StaticText, t1ui::t1TrFill(this, QStringLiteral("الإجمالي {0}"), QStringLiteral("Total {0}"), {total}));
    if (auto* open = m_phoneBar->findChild<t1ui::T1Button*>(cashier_keys::openOrder))
        open->setLabel(t1ui::t1Tr(this, QStringLiteral("عرض الطلب"), QStringLiteral("Open order")));
}

// --- actions -------------------------------------------------------------------

void RestaurantCashierScreen::setType(OrderType type)
{
    const std::optional<RestOrder> order = current();
    // Dine-in needs a table, so without one the cashier is taken to the tables screen. The order
    // on screen is not changed on this road; only m_type is, which the next order starts with.
    if (type == OrderType::dineIn && (!order || !order->tableId)) {
        m_type = OrderType::dineIn;
        rebuild();
        if (AppScope* app = AppScope::maybeOf(this))
            app->push(QString::fromUtf16(routes::tables));
        return;
    }
    m_type = type;
    // Only an order without an id takes the new type. The empty second argument is the customer's
    // place, which customer() fills.
    if (order && !order->id)
        RestaurantScope::of(this).setOrderInfo(order->localId, std::nullopt, type);
    rebuild();
}

// Only lets go of the order; it stays with the controller and nothing new is stored. The next
// order comes into being in ensureOrder(), with the type that is selected now.
void RestaurantCashierScreen::newOrder()
{
    m_orderId.reset();
    rebuild();
}

// Gives the id of an order that can take items, making one if there is none or the present one is
// closed. Calling it again returns the same id while that order is active. Callers wrap it in a
// catch for PosError, since it handles none itself.
QString RestaurantCashierScreen::ensureOrder()
{
    if (const std::optional<RestOrder> order = current(); order && order->isActive())
        return order->localId;
    const RestOrder made = RestaurantScope::of(this).newOrder(m_type);
    m_orderId = made.localId;
    rebuild();
    return made.localId;
}

void RestaurantCashierScreen::openOrderSheet()
{
    // One sheet at a time: a second press while its panel exists opens nothing.
    if (m_sheetPanel)
        return;
    auto* sheet = new BottomSheet(this, 0.85, this);
    sheet->setObjectName(cashier_keys::orderSheet);
    t1ui::T1A11y::set(sheet, QAccessible::Dialog, t1ui::t1Tr(this, QStringLiteral("الطلب"), QStringLiteral("Order")));
    sheet->setLayoutDirection(layoutDirection());
    sheet->setLocale(locale());
    CashierPanelActions panel;
    panel.send = [this](bool fire) { spawn(send(fire), QStringLiteral("send order")); };
    panel.fireHeld = [this] { spawn(fireHeld(), QStringLiteral("fire course")); };
    panel.pay = [this] { spawn(pay(), QStringLiteral("pay order")); };
    panel.split = [this] { spawn(split(), QStringLiteral("split order")); };
    panel.cancel = [this] { spawn(cancel(), QStringLiteral("cancel order")); };
    panel.customer = [this] { spawn(customer(), QStringLiteral("order customer")); };
    panel.newOrder = [this] { newOrder(); };
    panel.tables = [this] {
        if (AppScope* app = AppScope::maybeOf(this))
            app->push(QString::fromUtf16(routes::tables));
    };
    panel.line = [this](const RestItem& item) { spawn(lineMenuOf(item), QStringLiteral("order line")); };
    auto* content = new CashierPanel(panel, sheet->content());
    content->setObjectName(cashier_keys::sheetPanel);
    sheet->contentLayout()->addWidget(content);
    // Set before the refresh, so that rebuild() reaches this panel too from now on and changes
    // made behind the open sheet show in it.
    m_sheetPanel = content;
    content->refresh(PosScope::of(this), RestaurantScope::of(this), current());
    // The sheet can be destroyed while it is open, for instance with its parent screen, so it is
    // checked again after the wait before it is released. It is passed as a parameter for the same
    // reason as in refreshTypeBar().
    QPointer<BottomSheet> guardSheet(sheet);
    spawn([](QPointer<BottomSheet> s) -> QCoro::Task<void> {
              co_await openAndWait(s);
              if (s)
                  s->deleteLater();
          }(guardSheet),
          QStringLiteral("order sheet"));
}

QCoro::Task<void> RestaurantCashierScreen::openOrder(QString localId)
{
    QPointer<RestaurantCashierScreen> self(this);
    RestaurantController* rest = &RestaurantScope::of(this);
    // The order is loaded before m_orderId changes, so the earlier order stays on screen during
    // the wait, and the rebuild then finds the new one in the controller.
    co_await rest->loadOrder(localId);
    if (!self)
        co_return;
    m_orderId = localId;
    if (const std::optional<RestOrder> order = rest->byLocal(localId))
        m_type = order->type;
    rebuild();
}

// Takes the item by value: the panel passes a reference, and a refresh while the menu is open may
// replace the item it refers to.
QCoro::Task<void> RestaurantCashierScreen::lineMenuOf(RestItem item)
{
    const std::optional<RestOrder> order = current();
    if (!order)
        co_return;
    co_await lineMenu(this, *order, item);
}

// Adds a product in three steps: a price list if one is still required, an order to put it in,
// then the product dialog. Giving up on the list ends the pick before any order is made.
QCoro::Task<void> RestaurantCashierScreen::pick(Product product)
{
    QPointer<RestaurantCashierScreen> self(this);
    RestaurantController* rest = &RestaurantScope::of(this);
    {
        // The block keeps this copy of the order from being used later. choosePriceList() may
        // create an order or change its list, so the order is read again further down.
        const std::optional<RestOrder> order = current();
        const RestOrder* live = order && order->isActive() ? &*order : nullptr;
        if (rest->needsPriceList(live, m_type)) {
            const bool chosen = co_await choosePriceList();
            if (!chosen)
                co_return;
        }
    }
    if (!self)
        co_return;
    QString localId;
    try {
        // If a list was just chosen, that already made the order, and this returns the same one
        // while it is active.
        localId = ensureOrder();
    } catch (const PosError& e) {
        showPosError(this, e);
        co_return;
    }
    const std::optional<RestOrder> order = rest->byLocal(localId);
    PickOptions options;
    // Seat and course are asked only for dine-in, and only for a product that has options. If the
    // order has no table or the table is unknown, the number of seats is passed as 0.
    if (order && order->type == OrderType::dineIn && !rest->optionsFor(product.id).isEmpty()) {
        options.askSeatCourse = true;
        const std::optional<DiningTable> table = order->tableId ? rest->table(*order->tableId) : std::nullopt;
        options.seats = table ? table->seats : 0;
    }
    co_await pickProduct(this, localId, product, options);
}

// Sends the new items, either fired to the kitchen or held. Two answers arrive at different times:
// the kitchen's, which the cashier is told about, and the back office's, which ends the task. The
// message is given at the first moment the kitchen's answer is known, and once only.
QCoro::Task<void> RestaurantCashierScreen::send(bool fire)
{
    const std::optional<RestOrder> order = current();
    // Read at the press, not from what the panel showed: a second press
    // after the items went finds nothing new and sends nothing.
    if (!order || !order->hasNew())
        co_return;
    const QString localId = order->localId;
    // Taken before the first wait and kept until the send is over, so that another step that needs
    // the hold on this order cannot start in between. fireHeld() takes the same one.
    std::optional<OrderStepHold> hold = OrderStepHold::take(this, localId);
    if (!hold)
        co_return;
    const bool dineIn = order->type == OrderType::dineIn;
    QPointer<RestaurantCashierScreen> self(this);
    RestaurantController* rest = &RestaurantScope::of(this);
    // Refusals noted before this press are not this send's.
    const std::uint64_t refusedBefore = rest->lastRefusalSerial();
    using FireAnswer = RestaurantController::FireAnswer;
    // Shared by the two places below that may report. The lambda sets it on its first call, and
    // the later branch reads it to avoid waiting for an answer that was already given.
    bool told = false;
    // Told once the kitchen answered, or the hub was waited for long
    // enough: a fire the hub refused is never told as sent, nor one it has
    // not confirmed; such an order stays on screen (Pay works on it).
    const auto tell = [this, rest, localId, dineIn, refusedBefore, &told](FireAnswer answer) {
        if (std::exchange(told, true))
            return;
        if (answer == FireAnswer::refused) {
            if (const std::optional<RestaurantController::KitchenRefusal> refused = rest->refusalSince(localId, refusedBefore)) {
                if (NoticeHost* host = NoticeHost::maybeOf(this))
                    host->show(fireRefusalText(this, *rest, refused->orderLocalId, refused->number, refused->code),
                               kErrorNoticeMs, QStringLiteral("pos-error"));
            }
            return;
        }
        // Read again because the order may have got its number since the press; the copy from the
        // start would still lack it.
        const std::optional<RestOrder> after = rest->byLocal(localId);
        const QString number = after && after->number ? *after->number : QString();
        if (answer == FireAnswer::unconfirmed) {
            if (NoticeHost* host = NoticeHost::maybeOf(this))
                host->show(fireUnconfirmedText(this, *rest, localId), kErrorNoticeMs, QStringLiteral("pos-error"));
            return;
        }
        // An order the back office has not numbered yet is named by none.
        showPosInfo(this, number.isEmpty() ? t1ui::t1Tr(this, QStringLiteral("انرسل للمطبخ"), QStringLiteral("Sent to the kitchen"))
                                           : t1ui::t1TrFill(this, QStringLiteral("انرسل الطلب #{0} للمطبخ"),
                                                            QStringLiteral("Order #{0} sent to the kitchen"), {number}));
        // Dine-in orders stay on screen after firing; the other types make room for the next
        // guest. The id is compared because the cashier may have opened another order during the
        // wait, and that one must not be cleared away.
        if (!dineIn && m_orderId == localId)
            newOrder();
    };
    // The order is stored and fired over the branch network before the back
    // office hears of it (the task runs up to there at once): the screen
    // moves on to the next guest once the kitchen has the items, not once
    // the back office answered, however long that takes.
    QCoro::Task<void> sending = rest->send(localId, std::nullopt, fire);
    // Looks at the order right after the send's first stretch. No new items left means they have
    // been handed over, so the kitchen's answer can be awaited now. If some are still new, this
    // wait is skipped and the answer is fetched after the send has finished.
    const std::optional<RestOrder> fired = rest->byLocal(localId);
    if (fire && fired && !fired->hasNew()) {
        // The hub device answers within the send; a hub on the network a
        // moment later (or the link drops and the back office takes over),
        // and one that keeps silent is waited for a bounded time only.
        const FireAnswer answer = co_await rest->fireAnswer(localId, refusedBefore);
        if (self)
            tell(answer);
    }
    // The screen may have closed while the hub was asked.
    const bool sent = co_await guard(self.data(), std::move(sending));
    // Let go here rather than at the end, so that the order is free again while a late kitchen
    // answer is awaited below.
    hold.reset();
    if (!self || !sent)
        co_return;
    if (fire) {
        // Reached untold when the items were still new at the early check. If the answer was
        // already given, nothing more is said.
        if (!told) {
            const FireAnswer answer = co_await rest->fireAnswer(localId, refusedBefore);
            if (self)
                tell(answer);
        }
    } else {
        showPosInfo(this, t1ui::t1Tr(this, QStringLiteral("تعلّق الطلب — ينرسل للمطبخ لما تطلقه"), QStringLiteral("Order held — it goes to the kitchen when you fire it")));
    }
}

// Fires one course for each press. With course 1 fired and courses 2 and 3 held, in that item
// order, a press fires course 2; once that is no longer held, the next press takes course 3. It is
// the first held item in the list that decides, not the lowest course number.
QCoro::Task<void> RestaurantCashierScreen::fireHeld()
{
    const std::optional<RestOrder> order = current();
    // With new items in the order nothing is fired here; they have to go through send() first.
    if (!order || order->hasNew())
        co_return;
    const auto held = std::find_if(order->items.begin(), order->items.end(),
                                   [](const RestItem& i) { return i.status == u"held"; });
    if (held == order->items.end())
        co_return;
    const QString localId = order->localId;
    const int course = held->course;
    std::optional<OrderStepHold> hold = OrderStepHold::take(this, localId);
    if (!hold)
        co_return;
    RestaurantController* rest = &RestaurantScope::of(this);
    co_await guard(this, rest->fireCourse(localId, course));
}

QCoro::Task<void> RestaurantCashierScreen::pay()
{
    const std::optional<RestOrder> order = current();
    if (!order || order->live().empty())
        co_return;
    const QString localId = order->localId;
    QPointer<RestaurantCashierScreen> self(this);
    // The payment holds the order itself: a second press opens nothing.
    const std::optional<IssuedDoc> doc = co_await payOrder(this, localId, m_printer);
    if (!self)
        co_return;
    // Without a document the order stays on screen, so the cashier can try again. With one, the
    // screen is cleared only if it still shows the order that was paid.
    if (doc && m_orderId == localId)
        newOrder();
}

QCoro::Task<void> RestaurantCashierScreen::split()
{
    const std::optional<RestOrder> order = current();
    if (!order || order->live().empty())
        co_return;
    QPointer<RestaurantCashierScreen> self(this);
    // The split holds the order itself: a second press opens nothing.
    const std::optional<std::vector<RestOrder>> parts = co_await splitDialog(this, *order);
    if (!self)
        co_return;
    if (!parts || parts->empty())
        co_return;
    // The first part takes the place of the order that was split, so the cashier can go on with it
    // straight away.
    m_orderId = parts->front().localId;
    rebuild();
    const QString n = t1ui::t1Format(this).shape(QString::number(parts->size()));
    showPosInfo(this, t1ui::t1TrFill(this, QStringLiteral("انقسم الحساب إلى {0} فواتير. ادفع كل جزء من «الطاولات» أو من هنا."),
                                     QStringLiteral("Split into {0} bills. Pay each part from Tables or here."), {n}));
}

QCoro::Task<void> RestaurantCashierScreen::cancel()
{
    const std::optional<RestOrder> order = current();
    if (!order)
        co_return;
    RestaurantController* rest = &RestaurantScope::of(this);
    // True for an order without items as well, since all_of holds on an empty list. Such an order,
    // if it has no id yet, is dropped without a question.
    const bool onlyNew = std::all_of(order->items.begin(), order->items.end(), [](const RestItem& i) { return i.isNew(); });
    // Two roads: an order with no id and only new items is simply discarded, while any other needs
    // a reason and goes through cancelOrder(). An order that has no id yet but holds one item
    // already sent therefore still asks for the reason.
    if (!order->id && onlyNew) {
        rest->discard(order->localId);
        newOrder();
        co_return;
    }
    const QString localId = order->localId;
    const QString number = order->number.value_or(QString());
    QPointer<RestaurantCashierScreen> self(this);
    const QString title =
        t1ui::t1TrFill(this, QStringLiteral("إلغاء الطلب #{0}"), QStringLiteral("Cancel order #{0}"), QStringList{number});
    const std::optional<QString> reason = co_await askReason(this, title);
    if (!reason || !self)
        co_return;
    const bool cancelled = co_await guard(this, rest->cancelOrder(localId, *reason));
    // A failed cancel leaves the order on screen, and so does a success if the cashier has moved
    // to another order meanwhile.
    if (self && cancelled && m_orderId == localId)
        newOrder();
}

QCoro::Task<void> RestaurantCashierScreen::customer()
{
    QPointer<RestaurantCashierScreen> self(this);
    PosController* pos = &PosScope::of(this);
    co_await customerSheet(this);
    // The sheet returns nothing here; the choice is read from the controller's cart. No customer
    // there ends the action before an order is made for it.
    if (!self || !pos->cart().customer())
        co_return;
    const QString customerId = pos->cart().customer()->id;
    try {
        const QString localId = ensureOrder();
        RestaurantScope::of(this).setOrderInfo(localId, customerId);
    } catch (const PosError& e) {
        showPosError(this, e);
    }
}

// True only once the list is stored on an order, which pick() relies on before it goes on. Leaving
// the dialog, a closed screen or a PosError give false.
QCoro::Task<bool> RestaurantCashierScreen::choosePriceList()
{
    QPointer<RestaurantCashierScreen> self(this);
    RestaurantController* rest = &RestaurantScope::of(this);
    std::optional<RestOrder> order = current();
    // A closed order counts as none, so the choice then goes to a new order made below, and type
    // and present list come from the screen's own selection.
    if (order && !order->isActive())
        order.reset();
    const OrderType type = order ? order->type : m_type;
    const std::optional<QString> currentList = order ? order->priceListId : rest->rememberedList(type);
    const std::optional<QString> choice = co_await pickPriceList(this, currentList, type);
    if (!choice || !self)
        co_return false;
    try {
        const QString localId = ensureOrder();
        // Two kinds of nothing are kept apart: no choice means the dialog was left and ended the
        // method above, while an empty choice is an answer and is stored as no list.
        rest->setPriceList(localId, choice->isEmpty() ? std::nullopt : choice);
    } catch (const PosError& e) {
        showPosError(this, e);
        co_return false;
    }
    rebuild();
    co_return true;
}

QCoro::Task<void> RestaurantCashierScreen::toggleSoldOut(Product product)
{
    QPointer<RestaurantCashierScreen> self(this);
    RestaurantController* rest = &RestaurantScope::of(this);
    // Read once, before the question. The change made at the end is the opposite of this value, so
    // it matches what the dialog asked even if the state changed while it was open.
    const bool sold = rest->soldOut().contains(product.id);
    const QString nameEn = product.name(false);
    const QString title = sold ? t1ui::t1TrFill(this, QStringLiteral("«{0}» متوفر من جديد؟"),
                                                QStringLiteral("\"{0}\" available again?"), {product.nameAr}, {nameEn})
                               : t1ui::t1TrFill(this, QStringLiteral("«{0}» نفد؟"), QStringLiteral("Mark \"{0}\" sold out?"),
                                                {product.nameAr}, {nameEn});
    // Held in a QPointer because the dialog is a child of the screen and may be destroyed with it
    // while the answer is awaited.
    QPointer<t1ui::T1Dialog> dialog = new t1ui::T1Dialog(title, this);
    dialog->setObjectName(cashier_keys::soldOutDialog);
    dialog->setLayoutDirection(layoutDirection());
    dialog->setLocale(locale());
    dialog->setDialogSize(t1ui::T1DialogSize::sm);
    dialog->setShowClose(true);
    dialog->setDescription(t1ui::t1Tr(this, QStringLiteral("يتغير في كل قنوات هذا الفرع (الكاشير، الكشك، الأونلاين)."), QStringLiteral("Changes on every channel of this branch (cashier, kiosk, online).")));
    t1ui::T1Dialog* raw = dialog.data();
    auto* back = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("رجوع"), QStringLiteral("Back")), [raw] { raw->reject(); }, t1ui::T1ButtonVariant::outline);
    back->setObjectName(cashier_keys::soldOutBack);
    auto* ok = new t1ui::T1Button(sold ? t1ui::t1Tr(this, QStringLiteral("متوفر"), QStringLiteral("Available")) : t1ui::t1Tr(this, QStringLiteral("نفد"), QStringLiteral("Sold out")),
                                  [raw] { raw->accept(); }, t1ui::T1ButtonVariant::primary);
    ok->setObjectName(cashier_keys::soldOutOk);
    dialog->setActions({back, ok});
    const int answer = co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    // Anything but the confirm button leaves the product as it was.
    if (answer != QDialog::Accepted || !self)
        co_return;
    co_await guard(this, rest->setSoldOut(product.id, !sold));
}

} // namespace pos
