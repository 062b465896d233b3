#include "diagnostics/error_reporting.h"

#include "core/clock.h"
#include "core/spawn.h"
#include "t1_api/scrub.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pos {
namespace {

using t1api::T1ErrorReporter;
using t1api::T1ReportedError;
using t1api::T1Tags;

// How long a process that is about to end waits for its last report to leave.
constexpr int kFatalFlushMs = 2'000;

// The hooks are plain function pointers, so what they need lives here. Only
// the event loop's thread touches the reporter.
struct Hooks {
    // Read by Qt's message handler on whatever thread logs.
    std::atomic<T1ErrorReporter*> reporter = nullptr;
    QtMessageHandler previousMessageHandler = nullptr;
    std::terminate_handler previousTerminate = nullptr;
};

Hooks& hooks()
{
    static Hooks installed;
    return installed;
}

bool onEventLoopThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // A message logged while a report is being made must not be reported again.
    static bool reporting = false;
    T1ErrorReporter* reporter = hooks().reporter;
    if ((type == QtCriticalMsg || type == QtFatalMsg) && reporter && onEventLoopThread() && !reporting) {
        reporting = true;
        T1Tags extra{{QStringLiteral("kind"), QStringLiteral("framework")}};
        if (context.category && std::strcmp(context.category, "default") != 0)
            extra.emplace_back(QStringLiteral("library"), QString::fromUtf8(context.category));
        std::optional<QString> stack;
        if (context.file) {
            stack = QStringLiteral("#0 %1 (%2:%3)")
                        .arg(context.function ? QString::fromUtf8(context.function) : QStringLiteral("<unknown>"),
                             QString::fromUtf8(context.file))
                        .arg(context.line);
        }
        const QString typeName = type == QtFatalMsg ? QStringLiteral("qFatal") : QStringLiteral("qCritical");
        reporter->captureException(T1ReportedError{typeName, message}, stack, extra);
        // Qt ends the process after a fatal message: the report leaves now or never.
        if (type == QtFatalMsg)
            reporter->flush(kFatalFlushMs);
        reporting = false;
    }
    if (const QtMessageHandler previous = hooks().previousMessageHandler)
        previous(type, context, message);
}

[[noreturn]] void onTerminate()
{
    T1ErrorReporter* reporter = hooks().reporter;
    if (reporter && onEventLoopThread()) {
        const std::exception_ptr error = std::current_exception();
        const T1ReportedError reported = error
            ? T1ReportedError::fromException(error)
            : T1ReportedError{QStringLiteral("std::terminate"), QStringLiteral("terminate called without an exception")};
        reporter->captureException(reported, std::nullopt, {{QStringLiteral("kind"), QStringLiteral("platform")}},
                                   QStringLiteral("fatal"));
        // The process ends below, and with it the event loop that would send
        // the report.
        reporter->flush(kFatalFlushMs);
    }
    // Not handled here: the platform's own handling ends the process.
    if (const std::terminate_handler previous = hooks().previousTerminate)
        previous();
    std::abort();
}

void install(T1ErrorReporter& reporter)
{
    Hooks& h = hooks();
    h.reporter = &reporter;
    h.previousMessageHandler = qInstallMessageHandler(onQtMessage);
    h.previousTerminate = std::set_terminate(onTerminate);
    setSpawnErrorHandler([&reporter](std::exception_ptr error, const QString& what) {
        const T1ReportedError reported = T1ReportedError::fromException(error);
        // The log line names the work and the error's type; its text may hold
        // personal data and goes scrubbed.
        qWarning().noquote() << "spawn:" << what << "failed:" << reported.type << t1api::scrubText(reported.text);
        reporter.captureException(error, std::nullopt, {{QStringLiteral("kind"), QStringLiteral("zone")}});
    });
}

} // namespace

t1api::T1ErrorReporter& errorReporter()
{
    // Never destroyed: hooks may still call it while the process exits, after
    // the event loop and its network objects are gone.
    static T1ErrorReporter* reporter = new T1ErrorReporter(
        QStringLiteral("pos@1.0.4+8"), {{QStringLiteral("service"), QStringLiteral("pos")}},
        t1api::buildErrorReportDsn(), [clock = std::make_shared<SystemClock>()] { return clock->wallMs(); });
    return *reporter;
}

QCoro::Task<void> runWithErrorReporting(AppMain appMain)
{
    co_await runWithErrorReporting(std::move(appMain), errorReporter());
}

QCoro::Task<void> runWithErrorReporting(AppMain appMain, t1api::T1ErrorReporter& reporter)
{
    if (!reporter.enabled()) {
        co_await appMain();
        co_return;
    }
    stopErrorReporting();
    install(reporter);
    try {
        co_await appMain();
    } catch (...) {
        reporter.captureException(std::current_exception(), std::nullopt,
                                  {{QStringLiteral("kind"), QStringLiteral("zone")}});
    }
}

void stopErrorReporting()
{
    Hooks& h = hooks();
    if (!h.reporter)
        return;
    h.reporter = nullptr;
    // The previous handlers stay recorded: another thread may be inside
    // onQtMessage right now and still pass its message on.
    qInstallMessageHandler(h.previousMessageHandler);
    std::set_terminate(h.previousTerminate);
    setSpawnErrorHandler({});
}

} // namespace pos
