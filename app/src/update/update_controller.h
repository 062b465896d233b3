#pragma once

#include "update/update_files.h"
#include "update/update_info.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QTimer;

namespace pos {

enum class UpdateStage { idle, checking, available, downloading, installing, failed };

// Offers program updates: checks the back office's update endpoint at start
// and every six hours; on the user's request downloads the package into a
// private folder, checks its size, digest and the publisher's signature, and
// hands exactly those verified bytes to the system installer.
class UpdateController : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString currentVersion;
        QString platform = QStringLiteral("linux");
        QStringList allowedHosts;   // download hosts
        QString downloadSite;       // named in the failure text
        QByteArray publisherKeyPem; // pinned in the build; empty: nothing verifies
        QString folderBase;         // where the private update folder lives
        QStringList installerCommand; // "{file}" is replaced by the package
        std::chrono::milliseconds interval{std::chrono::hours(6)};
        std::chrono::milliseconds checkLimit = kUpdateCheckLimit;
        DownloadLimits download;
    };

    // The build's options: version, hosts, site, key, the user's cache
    // folder and the system installer.
    static Options defaults();

    UpdateController(QUrl baseUrl, std::optional<QString> deviceId, Options options, QObject* parent = nullptr);
    ~UpdateController() override;

    UpdateStage stage() const { return m_stage; }
    const std::optional<UpdateInfo>& info() const { return m_info; }
    std::optional<double> progress() const { return m_progress; }
    const std::optional<QString>& error() const { return m_error; }
    const Options& options() const { return m_options; }

    // Checks now and then every interval.
    void start();
    QCoro::Task<std::optional<UpdateInfo>> check();
    QCoro::Task<void> install();

signals:
    void changed();

private:
    void setStage(UpdateStage stage);

    QUrl m_baseUrl;
    std::optional<QString> m_deviceId;
    Options m_options;
    std::unique_ptr<QNetworkAccessManager> m_net;
    QTimer* m_timer = nullptr;
    UpdateStage m_stage = UpdateStage::idle;
    std::optional<UpdateInfo> m_info;
    std::optional<double> m_progress;
    std::optional<QString> m_error;
    // Held until the program ends: the installer reads it through our open
    // descriptor.
    std::shared_ptr<VerifiedPackage> m_package;
};

} // namespace pos
