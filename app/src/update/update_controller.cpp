/*
 * Looks for a newer version at start and at intervals, and on request downloads and installs it.
 * check() fills m_info, install() works from it, and m_stage decides which of the two may run.
 * Each stage change and progress step emits changed(), so listeners must read the state back from
 * the controller. Both are coroutines during which the controller can be destroyed, so they test a
 * QPointer after the wait before touching any member.
 */
#include "update/update_controller.h"

#include "core/spawn.h"
#include "device/pos_api.h"
#include "update/update_files.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace pos {

namespace {

QByteArray pinnedPublisherKey()
{
    QFile key(QStringLiteral(":/update/publisher.pem"));
    if (!key.open(QIODevice::ReadOnly))
        return {};
    return key.readAll();
}

} // namespace

UpdateController::Options UpdateController::defaults()
{
    Options options;
    options.currentVersion = QString::fromLatin1(PosApi::kAppVersion);
    options.allowedHosts = parseDownloadHosts(QStringLiteral(T1_UPDATE_HOSTS));
    options.downloadSite = QStringLiteral(T1_UPDATE_SITE);
    options.publisherKeyPem = pinnedPublisherKey();
    options.folderBase = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    options.installerCommand = {QStringLiteral("pkexec"), QStringLiteral("dpkg"), QStringLiteral("-i"),
                                QStringLiteral("{file}")};
    return options;
}

UpdateController::UpdateController(QUrl baseUrl, std::optional<QString> deviceId, Options options, QObject* parent)
    : QObject(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_deviceId(std::move(deviceId))
    , m_options(std::move(options))
    , m_net(std::make_unique<QNetworkAccessManager>())
{
}

// Defined here, where QNetworkAccessManager is a complete type, as deleting it through m_net
// requires.
UpdateController::~UpdateController() = default;

void UpdateController::setStage(UpdateStage stage)
{
    // Set before the signal, because listeners read the stage from within it.
    m_stage = stage;
    emit changed();
}

void UpdateController::start()
{
    // The pointer is passed as a parameter, not captured: parameters are copied into the
    // coroutine, while captures would vanish with the temporary lambda.
    spawn([](QPointer<UpdateController> self) -> QCoro::Task<void> {
        if (self)
            co_await self->check();
    }(this), QStringLiteral("update check"));
    // A second start() checks again at once but keeps the one timer.
    if (m_timer)
        return;
    m_timer = new QTimer(this);
    m_timer->setInterval(m_options.interval);
    connect(m_timer, &QTimer::timeout, this, [this] {
        spawn([](QPointer<UpdateController> self) -> QCoro::Task<void> {
            if (self)
                co_await self->check();
        }(this), QStringLiteral("update check"));
    });
    m_timer->start();
}

QCoro::Task<std::optional<UpdateInfo>> UpdateController::check()
{
    // co_return copies from locals only: GCC 12 moves from a member named
    // in co_return.
    if (m_stage == UpdateStage::downloading || m_stage == UpdateStage::installing || m_stage == UpdateStage::checking) {
        // A check or install is already under way, so the caller gets the last known info and no
        // new request is made.
        std::optional<UpdateInfo> held = m_info;
        co_return held;
    }
    QPointer<UpdateController> self(this);
    setStage(UpdateStage::checking);
    std::optional<UpdateInfo> info;
    try {
        const QUrl base = m_baseUrl;
        const std::optional<QString> device = m_deviceId;
        const QString platform = m_options.platform;
        const QString version = m_options.currentVersion;
        const QStringList hosts = m_options.allowedHosts;
        const std::chrono::milliseconds limit = m_options.checkLimit;
        info = co_await fetchLatest(*m_net, base, device, platform, version, hosts, limit);
    } catch (...) {
        // A failed check counts as no update: it also drops info found earlier, and the stage goes
        // to idle.
        info.reset();
    }
    if (!self)
        co_return std::nullopt;
    m_info = info;
    setStage(info ? UpdateStage::available : UpdateStage::idle);
    co_return info;
}

QCoro::Task<void> UpdateController::install()
{
    // A second call during a download ends here, while a failed install may be repeated with the
    // same info.
    if (!m_info || (m_stage != UpdateStage::available && m_stage != UpdateStage::failed))
        co_return;
    QPointer<UpdateController> self(this);
    const UpdateInfo info = *m_info;
    // Cleared before the stage changes, so that listeners don't see the last attempt's progress or
    // error.
    m_progress = 0.0;
    m_error.reset();
    setStage(UpdateStage::downloading);
    try {
        const QString folder = privateUpdateFolder(m_options.folderBase);
        // Arguments are named locals: GCC 12 mishandles temporaries inside
        // a co_await expression.
        const QByteArray key = m_options.publisherKeyPem;
        std::function<void(qint64, std::optional<qint64>)> onProgress =
            [this, self](qint64 received, std::optional<qint64> total) {
                // The download may still report after the controller is gone.
                if (!self)
                    return;
                // 3 MB of 12 MB gives 0.25; an unknown or zero total leaves no fraction to show.
                if (total && *total > 0)
                    m_progress = static_cast<double>(received) / static_cast<double>(*total);
                else
                    m_progress.reset();
                emit changed();
            };
        const DownloadLimits limits = m_options.download;
        auto package = co_await downloadVerified(*m_net, info, folder, key, onProgress, limits);
        if (!self)
            co_return;
        // Kept in a member so that the package outlives this coroutine, which ends right after the
        // launch.
        m_package = package;
        setStage(UpdateStage::installing);
        // If this throws, the handlers below set the failed stage. Otherwise the stage stays at
        // installing, and later calls of check() and install() return early.
        launchInstaller(*m_package, m_options.installerCommand);
    } catch (const UpdateIntegrityError& error) {
        if (!self)
            co_return;
        // The error is stored before the stage changes, since the banner reads it during the
        // signal.
        m_error = error.message();
        setStage(UpdateStage::failed);
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        m_error = QString::fromUtf8(error.what());
        setStage(UpdateStage::failed);
    }
}

} // namespace pos
