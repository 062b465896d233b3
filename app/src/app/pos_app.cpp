/*
 * Root widget that keeps a stack of pages and decides which one shows. navigate() replaces the
 * stack, push() and pop() work on its top, and all three ask redirectFor() whether the phase,
 * device mode, shift and session allow the route. Changes in the controller, the session or the
 * restaurant choice lead to refresh(), which checks the top page again. When a screen is replaced,
 * the new one is made and shown before the old one is dropped, and deletion is deferred because
 * one of the old screen's own controls may have caused the change.
 */
#include "app/pos_app.h"

#include "account/session.h"
#include "bookings_screen/bookings_screen.h"
#include "kitchen_screens/lan_screen.h"
#include "kitchen_screens/kiosk_screen.h"
#include "kitchen_screens/ready_board_screen.h"
#include "kitchen_screens/kitchen_screen.h"
#include "l10n/pos_l10n.h"
#include "pos_controller/controller_print_host.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/restaurant_controller.h"
#include "restaurant_screens/cashier_screen.h"
#include "restaurant_screens/tables_screen.h"
#include "restaurant_screens/waiter_screen.h"
#include "sale/refund_screen.h"
#include "sale/sell_screen.h"
#include "screens/account_pair_screen.h"
#include "screens/close_shift_screen.h"
#include "screens/customer_display_screen.h"
#include "screens/login_screen.h"
#include "screens/mfa_screen.h"
#include "screens/pair_screen.h"
#include "screens/pin_screen.h"
#include "screens/placeholder_screen.h"
#include "screens/set_pin_screen.h"
#include "screens/settings_screen.h"
#include "screens/splash_screen.h"
#include "screens/status_screen.h"
#include "settings/app_settings.h"
#include "ui/common/app_scope.h"
#include "ui/common/mode_screen.h"
#include "ui/common/notice_host.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/top_bar/restaurant_mode.h"
#include "ui/printing/print_service.h"
#include "update/update_banner.h"
#include "update/update_controller.h"

#include "t1_ui/foundation/t1_theme.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_scope.h"

#include <QApplication>
#include <QEvent>
#include <QStackedLayout>

namespace pos {

namespace {

// Compares bare language codes: "ar" and "ur" match, while a tagged form such as "ar-SA" does not.
bool isRtl(const QString& locale)
{
    return locale == u"ar" || locale == u"ur";
}

} // namespace

PosApp::PosApp(SessionController& session, AppSettings& settings, PosController& controller, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_settings(settings)
    , m_controller(controller)
    , m_printHost(std::make_unique<ControllerPrintHost>(controller))
    , m_printService(std::make_unique<PrintService>(*m_printHost))
{
    setObjectName(QStringLiteral("PosApp"));
    registerPosTranslations();
    // Screens find the controllers and the notice area through these.
    AppScope* appScope = AppScope::installOn(this, session, settings);
    PosScope::installOn(this, controller);
    NoticeHost::installOn(this);
    // Kept so that showTop() can tell the screens whether there is a page to go back to.
    m_appScope = appScope;
    connect(appScope, &AppScope::navigationRequested, this, [this](const QString& path, bool replace) {
        if (replace)
            navigate(path);
        else
            push(path);
    });
    connect(appScope, &AppScope::popRequested, this, [this] { pop(); });
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    // The till prints every issued document through the print service.
    PrintReceiptHook hook = m_printService->receiptHook();
    m_controller.setPrintReceipt([hook](LocalDoc doc, ReceiptPrintOptions options) -> QCoro::Task<void> {
        // Filled by position, so the order copy, gift, open drawer has to match the fields of
        // PrintFlags.
        const PrintFlags flags{options.copy, options.gift, options.openDrawer};
        co_await hook(std::move(doc), flags);
    });

    // Only factories are registered here. A screen is made when its route is opened, so it gets
    // the query and the state of that moment.
    const auto route = [this](const char16_t* path, ScreenFactory factory) {
        setScreen(QString::fromUtf16(path), std::move(factory));
    };
    route(routes::splash, [](PosApp& app, const QUrlQuery&) { return new SplashScreen(&app); });
    route(routes::pair, [](PosApp& app, const QUrlQuery&) { return new PairScreen(&app); });
    route(routes::mode, [](PosApp& app, const QUrlQuery&) { return new ModeScreen(&app); });
    route(routes::pin, [](PosApp& app, const QUrlQuery&) { return new PinScreen(&app); });
    route(routes::account, [](PosApp& app, const QUrlQuery&) { return new LoginScreen(&app); });
    route(routes::accountVerify, [](PosApp& app, const QUrlQuery&) { return new MfaScreen(&app); });
    route(routes::accountPin, [](PosApp& app, const QUrlQuery&) { return new SetPinScreen(&app); });
    route(routes::accountPair, [](PosApp& app, const QUrlQuery&) { return new AccountPairScreen(&app); });
    route(routes::sell, [](PosApp& app, const QUrlQuery&) { return new SellScreen(*app.m_printService, &app); });
    route(routes::close, [](PosApp& app, const QUrlQuery&) { return new CloseShiftScreen(*app.m_printService, &app); });
    route(routes::display, [](PosApp& app, const QUrlQuery& query) {
        // Only preview=1 turns the preview on; an absent item or another value leaves it off.
        return new CustomerDisplayScreen(query.queryItemValue(QStringLiteral("preview")) == u"1", &app);
    });
    route(routes::bookings, [](PosApp& app, const QUrlQuery&) { return new BookingsScreen(*app.m_printService, &app); });
    route(routes::board, [](PosApp& app, const QUrlQuery&) { return new ReadyBoardScreen(&app); });
    route(routes::kitchen, [](PosApp& app, const QUrlQuery&) { return new KitchenScreen(&app); });
    route(routes::kiosk, [](PosApp& app, const QUrlQuery&) { return new KioskScreen(&app, KioskScreen::kIdleMs); });
    route(routes::refund, [](PosApp& app, const QUrlQuery&) { return new RefundScreen(*app.m_printService, &app); });
    route(routes::lan, [](PosApp& app, const QUrlQuery&) { return new LanScreen(&app); });
    route(routes::restaurant, [](PosApp& app, const QUrlQuery& query) {
        // An absent item and an empty one differ here: no order item gives nullopt, while "order="
        // gives an empty string. The waiter route below treats both as no order.
        std::optional<QString> order;
        if (query.hasQueryItem(QStringLiteral("order")))
            order = query.queryItemValue(QStringLiteral("order"));
        return new RestaurantCashierScreen(*app.m_printService, order, &app);
    });
    route(routes::tables,
          [](PosApp& app, const QUrlQuery&) { return new TablesScreen(*app.m_printService, /*waiterMode=*/false, &app); });
    route(routes::waiter, [](PosApp& app, const QUrlQuery& query) {
        const QString order = query.queryItemValue(QStringLiteral("order"));
        return new WaiterScreen(*app.m_printService, order.isEmpty() ? std::nullopt : std::optional<QString>(order), &app);
    });
    route(routes::status, [](PosApp& app, const QUrlQuery&) {
        // The printer lists are taken as they stand when the screen is made, not at registration.
        return new StatusScreen(*app.m_printService, app.m_printerLists, &app);
    });
    route(routes::settings, [](PosApp& app, const QUrlQuery&) {
        // The settings screen calls this later, when the view may be gone or the update controller
        // not made yet, so both are checked at the call. Null means there is no banner.
        QPointer<PosApp> root(&app);
        return new SettingsScreen(&app, [root](QWidget* parent) -> QWidget* {
            if (!root || !root->m_updates)
                return nullptr;
            return new UpdateBanner(*root->m_updates, parent);
        });
    });

    connect(&m_controller, &PosController::changed, this, &PosApp::refresh);
    connect(&m_session, &SessionController::changed, this, &PosApp::refresh);
    connect(&m_settings, &AppSettings::changed, this, &PosApp::applySettings);
    // Any press or key anywhere counts as activity for the idle lock.
    qApp->installEventFilter(this);

    // The dashboard's settings go in first, so the language and theme applied next already reflect
    // them. Both come before the first navigate(), so the first screen is made under the right
    // language and direction.
    applyDashboard();
    applySettings();
    // The first location is "/", which the redirect turns into a real one.
    navigate(QStringLiteral("/"));
}

PosApp::~PosApp()
{
    // qApp is null when the application object has already been destroyed.
    if (qApp)
        qApp->removeEventFilter(this);
    // The controller can outlive this view, and the hook it holds leads to m_printService, which
    // goes with the view.
    m_controller.setPrintReceipt({});
}

void PosApp::setScreen(const QString& path, ScreenFactory factory)
{
    // During construction the stack is empty and this only registers the factory. Later, a new
    // factory for the route on top remakes its screen at once, while pages lower down keep the
    // screens they have.
    m_screens.insert(path, std::move(factory));
    if (m_pages.isEmpty() || m_pages.last().path != path)
        return;
    // A copy, because the next line overwrites the screen pointer that dropPage() still needs.
    const Page old = m_pages.last();
    m_pages.last().screen = makeScreen(old.path, old.query);
    showTop();
    dropPage(old);
}

QStringList PosApp::stackPaths() const
{
    QStringList paths;
    for (const Page& page : m_pages)
        paths.append(page.path);
    return paths;
}

RouteState PosApp::routeState() const
{
    RouteState state;
    state.phase = m_controller.phase();
    if (m_controller.device())
        state.deviceMode = m_controller.device()->mode;
    state.shiftOpen = m_controller.shift() && m_controller.shift()->status == u"open";
    state.session = m_session.status();
    // Asked only of a paired cashier: by then the restaurant side is made.
    const bool paired = state.phase == PosPhase::locked || state.phase == PosPhase::selling;
    // A device with no mode, or an empty one, counts as a cashier. The && below then keeps
    // cashierRestaurant() from being called for an unpaired device or another mode.
    const bool cashier = !state.deviceMode || state.deviceMode->isEmpty() || *state.deviceMode == u"cashier";
    state.cashierRestaurant = paired && cashier && cashierRestaurant(m_controller);
    return state;
}

PosApp::Page PosApp::resolve(const QString& location, bool* redirected) const
{
    // "/x?order=7" splits at index 2 into the path "/x" and the query "order=7"; without a
    // question mark the whole location is the path and the query is empty.
    const qsizetype q = location.indexOf(u'?');
    Page page;
    page.path = q < 0 ? location : location.left(q);
    page.query = QUrlQuery(q < 0 ? QString() : location.mid(q + 1));
    // Asked once: the target is not checked again, so redirectFor() has to name a route that may
    // stay. The query belonged to the refused route and is dropped with it.
    const std::optional<QString> target = redirectFor(page.path, page.query, routeState());
    *redirected = target.has_value();
    if (target) {
        page.path = *target;
        page.query = QUrlQuery();
    }
    return page;
}

void PosApp::navigate(const QString& location)
{
    bool redirected = false;
    const Page page = resolve(location, &redirected);
    replaceAll(page.path, page.query);
}

void PosApp::push(const QString& location)
{
    bool redirected = false;
    const Page page = resolve(location, &redirected);
    // The redirect says where the device must be (locked, unpaired, no
    // shift): nothing is stacked under such a route.
    if (redirected || m_pages.isEmpty()) {
        replaceAll(page.path, page.query);
        return;
    }
    // A second tap while the route is already on top opens no second copy.
    const Page& top = m_pages.last();
    // The query counts too: the same path with order=8 over order=7 is stacked as a page of its
    // own.
    if (top.screen && top.path == page.path && top.query == page.query)
        return;
    Page pushed = page;
    pushed.screen = makeScreen(page.path, page.query);
    m_pages.append(pushed);
    showTop();
}

bool PosApp::pop()
{
    // The last page is never popped; false tells the caller that nothing was closed.
    if (m_pages.size() < 2)
        return false;
    // Off the stack but not yet dropped: its screen stays in the layout until the page below is
    // shown. replaceAll() no longer sees it, so it is dropped at the end in both branches.
    const Page closed = m_pages.takeLast();
    // The route under it may no longer be where the device belongs (locked
    // or signed out while the pushed route was shown): the redirect wins.
    const Page& under = m_pages.last();
    if (const auto target = redirectFor(under.path, under.query, routeState())) {
        replaceAll(*target, QUrlQuery());
    } else {
        // A page may be without a screen; its path and query are enough to make it again.
        if (!under.screen)
            m_pages.last().screen = makeScreen(under.path, under.query);
        showTop();
    }
    dropPage(closed);
    return true;
}

void PosApp::replaceAll(const QString& path, const QUrlQuery& query)
{
    Page kept;
    // A screen already made for this path and query is kept with its state, wherever it lies in
    // the stack. With sell, status and settings stacked, going to status leaves only that page,
    // with its old screen, and drops the other two.
    for (const Page& page : std::as_const(m_pages)) {
        if (page.screen && page.path == path && page.query == query) {
            kept = page;
            break;
        }
    }
    if (!kept.screen) {
        kept.path = path;
        kept.query = query;
        kept.screen = makeScreen(path, query);
    }
    // The new stack is in place before showTop(), which reads its last page and emits
    // routeChanged. The old pages are walked in a local list, which a listener that navigates
    // cannot alter.
    const QList<Page> old = std::exchange(m_pages, QList<Page>{kept});
    showTop();
    for (const Page& page : old) {
        // The kept screen is also in the old list and must not be dropped with the rest.
        if (page.screen != kept.screen)
            dropPage(page);
    }
}

QWidget* PosApp::makeScreen(const QString& path, const QUrlQuery& query)
{
    QWidget* next = nullptr;
    // Exact match on the path. A route nobody registered gets a placeholder, so the result is not
    // null for an unknown path.
    if (auto it = m_screens.find(path); it != m_screens.end())
        next = it.value()(*this, query);
    else
        next = new PlaceholderScreen(path, this);
    // A factory given to setScreen() may return a widget with another parent or none; from here on
    // this view owns it.
    next->setParent(this);
    // Adding does not bring a screen to the front, except the first one, which a stacked layout
    // makes current by itself. That is left to showTop().
    m_stack->addWidget(next);
    return next;
}

void PosApp::dropPage(const Page& page)
{
    if (!page.screen)
        return;
    // Removing the current widget would make the layout switch to a neighbour by itself, so
    // callers show the new page first.
    m_stack->removeWidget(page.screen);
    page.screen->deleteLater();
}

void PosApp::showTop()
{
    // Needs at least one page. Set before the early return below, because the depth of the stack
    // can change while the same screen stays on top.
    m_appScope->setCanPop(canPop());
    QWidget* top = m_pages.last().screen;
    m_stack->setCurrentWidget(top);
    // Compares widgets, not paths: a remade screen of the same route emits routeChanged again,
    // while a replaceAll() that keeps the shown screen emits nothing.
    if (m_shown == top)
        return;
    m_shown = top;
    emit routeChanged(m_pages.last().path);
}

void PosApp::applyDashboard()
{
    const Json& settings = m_controller.posSettings();
    // Stays {} when "device" or its "settings" is missing or not an object, and {} is applied like
    // any other value.
    Json deviceSettings = Json::object();
    if (auto device = settings.find("device"); device != settings.end() && device->is_object()) {
        if (auto inner = device->find("settings"); inner != device->end() && inner->is_object())
            deviceSettings = *inner;
    }
    // refresh() calls this at every change of the controller, so equal settings are skipped.
    // Nothing is remembered at first, so the first call applies even {}.
    if (m_lastDeviceSettings && *m_lastDeviceSettings == deviceSettings)
        return;
    m_lastDeviceSettings = deviceSettings;
    m_settings.applyDashboard(deviceSettings);
}

void PosApp::followRestaurant()
{
    // The cashier's screen choice lives on the restaurant side, which tells
    // only its own listeners: a change of it redirects like the till's.
    auto* rest = dynamic_cast<RestaurantController*>(m_controller.restaurant());
    // Null when the restaurant side is absent or of another type. One already followed is skipped,
    // as refresh() comes here again and again and each connect would add another handler.
    if (!rest || m_followedRestaurant == rest)
        return;
    m_followedRestaurant = rest;
    m_restaurantShown = rest->cashierRestaurant();
    connect(rest, &RestaurantController::changed, this, [this, rest] {
        // The first test silences a connection to a restaurant object that is no longer the one
        // followed. The second lets through only a change of the screen choice, the one thing here
        // that affects the route.
        if (m_followedRestaurant != rest || rest->cashierRestaurant() == m_restaurantShown)
            return;
        m_restaurantShown = rest->cashierRestaurant();
        refresh();
    });
}

void PosApp::refresh()
{
    // The same two phases that routeState() treats as paired.
    if (m_controller.phase() == PosPhase::locked || m_controller.phase() == PosPhase::selling)
        followRestaurant();
    applyDashboard();
    // A count, not a flag: if it went from 1 to 3 since the last refresh, one notice shows and 3
    // is remembered. It is stored before the notice, so the same replacement is not announced
    // twice.
    if (m_controller.displayCodeReplacements() > m_displayCodeReplacementsShown) {
        m_displayCodeReplacementsShown = m_controller.displayCodeReplacements();
        // Someone may be guessing the code; a display that reconnects needs the new one.
        if (NoticeHost* notices = NoticeHost::maybeOf(this))
            notices->show(t1ui::t1Tr(this, QStringLiteral("تغيّر رمز شاشة العميل بعد محاولات خاطئة متكررة. اربط الشاشة من جديد بالرمز الجديد من حالة الجهاز."),
                                     QStringLiteral("The customer display code was changed after repeated wrong tries. Pair the display again with the new code from Device status.")),
                          kErrorNoticeMs, QStringLiteral("display-code-replaced"));
    }
    // replaceAll() makes screens and emits routeChanged, either of which may lead back here; the
    // flag keeps that nested call from redirecting again. The stack is empty only before the
    // constructor's first navigate().
    if (m_refreshing || m_pages.isEmpty())
        return;
    m_refreshing = true;
    // Only the top page is checked; pop() checks a lower one when it comes up.
    const Page& top = m_pages.last();
    if (const auto target = redirectFor(top.path, top.query, routeState()))
        replaceAll(*target, QUrlQuery());
    m_refreshing = false;
}

void PosApp::applySettings()
{
    const QString locale = m_settings.locale();
    // False on the first call, when m_language is still empty: "" to "en" is no change, "en" to
    // "ar" is.
    const bool languageChanged = !m_language.isEmpty() && m_language != locale;
    m_language = locale;
    t1ui::T1Theme::installApp(m_settings.mode(), !isRtl(locale));
    // Child widgets inherit the direction unless they set their own, so the screens turn with the
    // root.
    setLayoutDirection(isRtl(locale) ? Qt::RightToLeft : Qt::LeftToRight);
    setLocale(QLocale(locale));
    t1ui::T1Scope::installOn(this, m_settings.digits());
    // Only "ar" gets the Arabic title; "ur" is laid out right to left but has the English one.
    setWindowTitle(locale == u"ar" ? QStringLiteral("تافلو ون – نقاط البيع") : QStringLiteral("Tavlo One POS"));
    update();
    // Last, so that the remade screens read the new language, direction and digits.
    if (languageChanged)
        remakeForLanguage();
}

void PosApp::remakeForLanguage()
{
    // The language changes for the whole program at once: a screen that
    // reads its texts only when made (and the pages under the top, which the
    // user returns to) is made again in the new language. The old screen
    // goes later, since the change may come from one of its own controls.
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        QWidget* screen = m_pages[i].screen;
        // A screen with the kFollowsLanguage property set stays as it is. The others are made
        // again from path and query alone, so what the old screen held only in itself is not
        // carried over.
        if (!screen || screen->property(kFollowsLanguage).toBool())
            continue;
        const Page old = m_pages[i];
        m_pages[i].screen = makeScreen(old.path, old.query);
        // Screens made for lower pages wait in the layout until pop() brings them up.
        if (i == m_pages.size() - 1)
            showTop();
        dropPage(old);
    }
}

bool PosApp::eventFilter(QObject* watched, QEvent* event)
{
    // Keyboard-wedge scanners type their codes: a key counts like a press.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        // Installed on the application, the filter sees an event once for each object it is
        // delivered to, so one press can call touch() several times.
        m_controller.touch();
        break;
    default:
        break;
    }
    // The base class returns false, so the event goes on to its receiver; the filter only watches.
    return QWidget::eventFilter(watched, event);
}

} // namespace pos
