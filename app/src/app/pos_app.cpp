#include "app/pos_app.h"

#include "account/session.h"
#include "app/app_scope.h"
#include "app/controller_print_host.h"
#include "app/pos_scope.h"
#include "l10n/pos_l10n.h"
#include "pos_controller/pos_controller.h"
#include "sale/sell_screen.h"
#include "screens/account_pair_screen.h"
#include "screens/login_screen.h"
#include "screens/mfa_screen.h"
#include "screens/pair_screen.h"
#include "screens/pin_screen.h"
#include "screens/placeholder_screen.h"
#include "screens/set_pin_screen.h"
#include "screens/splash_screen.h"
#include "ui/common/mode_screen.h"
#include "ui/common/notice_host.h"
#include "settings/app_settings.h"
#include "ui/printing/print_service.h"

#include "t1_ui/foundation/t1_theme.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_scope.h"

#include <QApplication>
#include <QEvent>
#include <QStackedLayout>

namespace pos {

namespace {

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
    connect(appScope, &AppScope::navigationRequested, this,
            [this](const QString& path, bool) { navigate(path); });
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    // The till prints every issued document through the print service.
    PrintReceiptHook hook = m_printService->receiptHook();
    m_controller.setPrintReceipt([hook](LocalDoc doc, ReceiptPrintOptions options) -> QCoro::Task<void> {
        const PrintFlags flags{options.copy, options.gift, options.openDrawer};
        co_await hook(std::move(doc), flags);
    });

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

    connect(&m_controller, &PosController::changed, this, &PosApp::refresh);
    connect(&m_session, &SessionController::changed, this, &PosApp::refresh);
    connect(&m_settings, &AppSettings::changed, this, &PosApp::applySettings);
    // Any press or key anywhere counts as activity for the idle lock.
    qApp->installEventFilter(this);

    applyDashboard();
    applySettings();
    // The first location is "/", which the redirect turns into a real one.
    navigate(QStringLiteral("/"));
}

PosApp::~PosApp()
{
    if (qApp)
        qApp->removeEventFilter(this);
    m_controller.setPrintReceipt({});
}

void PosApp::setScreen(const QString& path, ScreenFactory factory)
{
    m_screens.insert(path, std::move(factory));
    if (path == m_path)
        show(m_path, m_query);
}

RouteState PosApp::routeState() const
{
    RouteState state;
    state.phase = m_controller.phase();
    if (m_controller.device())
        state.deviceMode = m_controller.device()->mode;
    state.shiftOpen = m_controller.shift() && m_controller.shift()->status == u"open";
    state.session = m_session.status();
    state.cashierRestaurant = false;
    return state;
}

void PosApp::navigate(const QString& location)
{
    const qsizetype q = location.indexOf(u'?');
    const QString path = q < 0 ? location : location.left(q);
    const QUrlQuery query(q < 0 ? QString() : location.mid(q + 1));
    if (const auto target = redirectFor(path, query, routeState())) {
        show(*target, QUrlQuery());
        return;
    }
    show(path, query);
}

void PosApp::applyDashboard()
{
    const Json& settings = m_controller.posSettings();
    Json deviceSettings = Json::object();
    if (auto device = settings.find("device"); device != settings.end() && device->is_object()) {
        if (auto inner = device->find("settings"); inner != device->end() && inner->is_object())
            deviceSettings = *inner;
    }
    if (m_lastDeviceSettings && *m_lastDeviceSettings == deviceSettings)
        return;
    m_lastDeviceSettings = deviceSettings;
    m_settings.applyDashboard(deviceSettings);
}

void PosApp::refresh()
{
    applyDashboard();
    if (m_refreshing)
        return;
    m_refreshing = true;
    if (const auto target = redirectFor(m_path, m_query, routeState()))
        show(*target, QUrlQuery());
    m_refreshing = false;
}

void PosApp::show(const QString& path, const QUrlQuery& query)
{
    if (path == m_path && query.toString() == m_query.toString() && m_screen)
        return;
    m_path = path;
    m_query = query;
    QWidget* next = nullptr;
    if (auto it = m_screens.find(path); it != m_screens.end())
        next = it.value()(*this, query);
    else
        next = new PlaceholderScreen(path);
    next->setParent(this);
    m_stack->addWidget(next);
    m_stack->setCurrentWidget(next);
    if (m_screen) {
        m_stack->removeWidget(m_screen);
        m_screen->deleteLater();
    }
    m_screen = next;
    emit routeChanged(path);
}

void PosApp::applySettings()
{
    const QString locale = m_settings.locale();
    t1ui::T1Theme::installApp(m_settings.mode(), !isRtl(locale));
    setLayoutDirection(isRtl(locale) ? Qt::RightToLeft : Qt::LeftToRight);
    setLocale(QLocale(locale));
    t1ui::T1Scope::installOn(this, m_settings.digits());
    setWindowTitle(locale == u"ar" ? QStringLiteral("تافلو ون – نقاط البيع") : QStringLiteral("Tavlo One POS"));
    update();
}

bool PosApp::eventFilter(QObject* watched, QEvent* event)
{
    // Keyboard-wedge scanners type their codes: a key counts like a press.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        m_controller.touch();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pos
