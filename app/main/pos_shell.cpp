/*
 * Builds the till's long-lived objects in dependency order and mounts the root view in the main
 * window, or a failure screen when a build step throws. start() wraps boot(), and both outcomes
 * end in started(), so a listener has to look at app() to tell them apart. boot() leaves
 * afterStart() to run on its own: it initialises the controller, then starts the updater, then
 * restores the account session. shutdown() drains the controller and has to finish while the
 * shell, which owns the store, still exists.
 */
#include "pos_shell.h"

#include "account/session.h"
#include "app/pos_app.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "core/secure_secret_store.h"
#include "device/api_clients.h"
#include "device/pos_api.h"
#include "diagnostics/error_reporting.h"
#include "hardware/device_printer_transport.h"
#include "hardware/display_hub_server.h"
#include "hardware/native_hardware.h"
#include "hardware/system_print_channel.h"
#include "hardware/win_print.h"
#include "invoicing/key_vault.h"
#include "invoicing/zatca_device.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/restaurant_controller.h"
#include "settings/app_settings.h"
#include "startup/startup_failure.h"
#include "startup/startup_log.h"
#include "store/open_pos_store.h"
#include "store/sqlite_pos_store.h"
#include "ui/printing/qprinter_image_printer.h"
#include "update/update_controller.h"

#include <QDateTime>
#include <QMainWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

namespace pos {

namespace {

// The customer-display pairing code, made once per device and kept with the
// program's preferences; the status screen shows it.
QString displayPairingCode()
{
    QSettings prefs;
    QString code = prefs.value(QStringLiteral("t1.displayCode")).toString();
    // The length is the only test. A missing value reads as an empty string, so a first run and a
    // stored code of another length both get a new code, which is saved for the next start.
    if (code.size() != 6) {
        code = DisplayHubServer::newPairingCode();
        prefs.setValue(QStringLiteral("t1.displayCode"), code);
    }
    return code;
}

} // namespace

DisplayHubServer::Options tillDisplayHubOptions(const QString& pairingCode)
{
    DisplayHubServer::Options options;
    options.port = AppSettings::resolveDisplayPort();
    options.pairingCode = pairingCode;
    return options;
}

// The log is made here because start() writes to it before boot() runs. Its time callback makes
// its own SystemClock, as m_clock is still null then.
PosShell::PosShell(QMainWindow& window, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_log(std::make_unique<StartupLog>(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                                         [] { return SystemClock().wallMs(); }))
{
}

// m_app is a QPointer, so the delete does nothing if the window has already destroyed the view.
// The members then go in reverse order of declaration: the controller before the signer, store and
// clock it was given.
PosShell::~PosShell()
{
    // The root view refers to the controller and the session: it goes first.
    delete m_app;
}

QCoro::Task<void> PosShell::start()
{
    m_log->write(QStringLiteral("start pos %1 (linux)").arg(QString::fromLatin1(PosApi::kAppVersion)));
    // Only boot() runs inside the try, so an exception from a listener of started() is not taken
    // for a failed start.
    std::exception_ptr failure;
    try {
        co_await boot();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        emit started();
        co_return;
    }
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("unknown error");
    }
    m_log->write(QStringLiteral("startup failed: ") + text);
    errorReporter().captureException(failure, std::nullopt, {{QStringLiteral("kind"), QStringLiteral("startup")}},
                                     QStringLiteral("fatal"));
    // The retry starts on the next turn of the loop: starting replaces this
    // screen, which must not go while its own button is being pressed.
    auto* screen = new StartupFailureApp(
        text, [this] { QTimer::singleShot(0, this, [this] { spawn(start(), QStringLiteral("retry start")); }); },
        m_log->path());
    // A boot that threw after making the view leaves it here. Deleting it makes app() null, which
    // tells listeners of started() that the failure screen is up.
    delete m_app;
    m_window.setCentralWidget(screen);
    emit started();
}

QCoro::Task<void> PosShell::boot()
{
    // A retry starts from nothing: objects of a failed attempt are dropped.
    delete m_app;
    m_clock = std::make_unique<SystemClock>();
    m_settings = std::make_unique<AppSettings>();
    m_settings->load();
    // Both clients follow the settings' language (ApiClients listens).
    m_clients = std::make_unique<ApiClients>(AppSettings::resolveApiUrl(), *m_settings);
    m_tokenSecrets = std::make_unique<SecureSecretStore>();
    m_session = std::make_unique<SessionController>(m_clients->session(), SecureTokenStore(*m_tokenSecrets));
    m_store = co_await openPosStore();
    m_secrets = std::make_unique<SecureSecretStore>();
    m_api = std::make_unique<PosApi>(m_clients->device());
    m_vault = std::make_unique<KeyVault>(*m_secrets);
    m_signer = std::make_unique<ZatcaDeviceSigner>(*m_store, *m_vault, *m_clock);

    // The printer transport factory and the view's printer lists are given the same objects, hence
    // the shared pointers.
    auto channel = std::make_shared<SystemPrintChannel>(qprinterImagePrinter());
    auto windows = std::make_shared<WinPrint>(channel);
    auto native = std::make_shared<NativeHardware>();
    const DisplayHubServer::Options hubOptions = tillDisplayHubOptions(displayPairingCode());
    PosControllerDeps deps{*m_api, *m_store, *m_secrets, *m_signer, *m_clock};
    deps.platform = QStringLiteral("linux");
    deps.printers = devicePrinterTransportFactory(windows, native);
    auto hub = std::make_unique<DisplayHubServer>(hubOptions);
    // A code replaced after wrong tries stays replaced after a restart.
    connect(hub.get(), &DisplayHub::pairingCodeReplaced, this,
            [](const QString& code) { QSettings().setValue(QStringLiteral("t1.displayCode"), code); });
    deps.hub = std::move(hub);
    // A factory, not an object: the restaurant side needs the controller, which is only made from
    // these deps.
    deps.restaurant = [](PosController& controller) -> std::unique_ptr<RestaurantLink> {
        auto rest = std::make_unique<RestaurantController>(controller);
        rest->lanPort = AppSettings::resolveLanPort();
        return rest;
    };
    m_controller = std::make_unique<PosController>(std::move(deps));

    m_app = new PosApp(*m_session, *m_settings, *m_controller);
    m_app->setPrinterLists(PrinterLists{windows, native});
    m_window.setCentralWidget(m_app);
    // The view set its title in its constructor, before anything was connected, so the first title
    // is copied by hand and later ones arrive by the signal.
    m_window.setWindowTitle(m_app->windowTitle());
    connect(m_app, &PosApp::windowTitleChanged, &m_window, &QMainWindow::setWindowTitle);
    m_log->write(QStringLiteral("ui up"));
    // Not awaited, so started() does not wait for the controller's init() to finish.
    spawn(afterStart(), QStringLiteral("after start"));
}

QCoro::Task<void> PosShell::afterStart()
{
    // The shell may be destroyed while init() is suspended; no member may be touched after that.
    QPointer<PosShell> self(this);
    PosController* controller = m_controller.get();
    co_await controller->init();
    if (!self)
        co_return;
    // Read after init(); stays empty when the controller has no device.
    std::optional<QString> deviceId;
    if (controller->device())
        deviceId = controller->device()->deviceId;
    m_updates = std::make_unique<UpdateController>(AppSettings::resolveApiUrl(), deviceId, UpdateController::defaults());
    m_updates->start();
    if (m_app)
        m_app->setUpdates(m_updates.get());
    co_await m_session->restore();
}

QCoro::Task<void> PosShell::shutdown()
{
    // There is no controller when boot() failed before making one.
    if (m_controller)
        co_await m_controller->shutdown();
}

} // namespace pos
