#include "pos_main.h"

#include "app/pos_app.h"
#include "app/single_instance.h"
#include "core/spawn.h"
#include "device/pos_api.h"
#include "diagnostics/error_reporting.h"
#include "pos_controller/pos_controller.h"
#include "pos_shell.h"

#include "t1_api/trusted_roots.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QScreen>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace pos {

namespace {

// Qt ends the process when it cannot reach a display; say so and exit 1
// instead, as a window that cannot be made should.
bool displayAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

QtMessageHandler g_qtMessages = nullptr;

// Qt aborts when its platform plugin cannot start (a display that does not
// answer, a missing plugin): a window that cannot be made ends the program
// with exit 1 and the reason, not with a crash.
void startupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (g_qtMessages)
            g_qtMessages(type, context, message);
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        std::fprintf(stderr, "%s\npos: cannot open the window\n", qPrintable(message));
    else
        std::fprintf(stderr, "%s\npos: cannot open the window (is the display %s running?)\n", qPrintable(message),
                     display.constData());
    std::fflush(stderr);
    std::_Exit(1);
}

// Prints "pos: screen <route>" on standard output for the screen the window
// shows once it is up, and for every screen after it, and "pos: catalog <n>
// products" whenever a catalog built in the background takes its place, and
// "pos: catalog pull over" when a catalog pull has ended (its catalog built):
// how a start is timed and measured from outside the program.
void printScreens(PosShell& shell)
{
    const auto print = [](const QString& route) {
        std::printf("pos: screen %s\n", qUtf8Printable(route));
        std::fflush(stdout);
    };
    // A retried start makes a new root view: each is followed from its start.
    QObject::connect(&shell, &PosShell::started, &shell, [&shell, print] {
        PosApp* app = shell.app();
        if (!app)
            return;
        if (const QStringList routes = app->stackPaths(); !routes.isEmpty())
            print(routes.last());
        QObject::connect(app, &PosApp::routeChanged, app, print);
        PosController* controller = &app->controller();
        auto catalogIn = [controller, shown = quint64(0), pulling = false]() mutable {
            const Catalog& catalog = controller->catalog();
            if (!catalog.isEmpty() && catalog.serial() != shown) {
                shown = catalog.serial();
                std::printf("pos: catalog %lld products\n", static_cast<long long>(catalog.productCount()));
            }
            if (pulling && !controller->pullingCatalog())
                std::printf("pos: catalog pull over\n");
            pulling = controller->pullingCatalog();
            std::fflush(stdout);
        };
        catalogIn();
        QObject::connect(controller, &PosController::changed, app, catalogIn);
    });
}

} // namespace

QRect mainWindowGeometry(const QRect& available)
{
    const QSize size(1280, 720);
    if (available.width() < size.width() || available.height() < size.height())
        return available;
    const int margin = 10;
    const int x = std::min(margin, available.width() - size.width());
    const int y = std::min(margin, available.height() - size.height());
    return QRect(available.topLeft() + QPoint(x, y), size);
}

void placeMainWindow(QWidget& window)
{
    QScreen* screen = window.screen();
    if (!screen) {
        window.setGeometry(mainWindowGeometry(QRect(0, 0, 1280, 720)));
        return;
    }
    const QRect available = screen->availableGeometry();
    const QRect where = mainWindowGeometry(available);
    window.setGeometry(where);
    // A window that takes the whole area is maximised as well, so that a
    // window manager keeps its frame on the screen too.
    if (where == available)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

int runPos(int argc, char** argv)
{
    if (!displayAvailable()) {
        std::fputs("pos: no display to open the window on (run it in a desktop session, or under Xvfb: "
                   "xvfb-run -a pos)\n",
                   stderr);
        return 1;
    }
    QApplication::setOrganizationName(QStringLiteral("Tavlo Hub"));
    QApplication::setApplicationName(QStringLiteral("Tavlo One POS"));
    QApplication::setApplicationVersion(QString::fromLatin1(PosApi::kAppVersion));
    QApplication::setDesktopFileName(QStringLiteral("one.tavlo.pos"));
    g_qtMessages = qInstallMessageHandler(startupMessages);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_qtMessages);

    const QStringList arguments = app.arguments().mid(1);
    SingleInstance instance(SingleInstance::defaultFolder());
    if (instance.claim(arguments) == SingleInstance::Outcome::handedOver)
        return 0;

    // Reading the system's roots takes about a tenth of a second: the window
    // does not wait for it (a request made before it is done waits instead).
    t1api::installTrustedRootsInBackground();
    t1ui::registerFonts();
    t1ui::T1Theme::installApp(t1ui::T1Mode::light);

    QMainWindow window;
    window.setObjectName(QStringLiteral("pos.window"));
    window.setWindowTitle(QStringLiteral("تافلو ون – نقاط البيع"));
    placeMainWindow(window);
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window](const QStringList&) {
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.show();
        window.raise();
        window.activateWindow();
    });

    PosShell shell(window);
    // The window shows once the first screen is in it.
    QObject::connect(&shell, &PosShell::started, &window, [&window] {
        if (!window.isVisible())
            window.show();
    });
    if (qEnvironmentVariableIsSet("T1_PRINT_SCREENS"))
        printScreens(shell);
    spawn(runWithErrorReporting([&shell]() -> QCoro::Task<void> { co_await shell.start(); }),
          QStringLiteral("start"));

    const int code = app.exec();

    // Let the till finish what it started before its store closes.
    bool drained = false;
    spawn([](PosShell& s, bool& done) -> QCoro::Task<void> {
        co_await s.shutdown();
        done = true;
    }(shell, drained), QStringLiteral("shutdown"));
    QElapsedTimer timer;
    timer.start();
    while (!drained && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return code;
}

} // namespace pos
