#pragma once

#include "update/update_info.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace pos {

// A downloaded package that passed its checks, kept open read-only: the
// installer is handed this open file (through /proc/<pid>/fd/<n>), so the
// bytes that were verified are the bytes that are installed even if the
// folder entry were replaced afterwards.
class VerifiedPackage {
public:
    VerifiedPackage(QString path, int fd);
    ~VerifiedPackage();
    VerifiedPackage(const VerifiedPackage&) = delete;
    VerifiedPackage& operator=(const VerifiedPackage&) = delete;

    const QString& path() const { return m_path; }
    int fd() const { return m_fd; }
    // The name under which another process reads this very open file.
    QString handOffPath() const;

private:
    QString m_path;
    int m_fd = -1;
};

// How long the update check may take, start to end.
inline constexpr std::chrono::milliseconds kUpdateCheckLimit = std::chrono::seconds(15);

// Bounds of a package download: the whole transfer's time, and the size of a
// package whose size the offer does not announce (an announced size is the
// bound otherwise, and may not exceed this one either).
struct DownloadLimits {
    std::chrono::milliseconds transfer = std::chrono::minutes(30);
    qint64 maxBytes = 512LL * 1024 * 1024;
};

// Asks the update endpoint for the latest version, all within `limit`. None
// on any failure: a failed check is never shown to the user.
QCoro::Task<std::optional<UpdateInfo>> fetchLatest(QNetworkAccessManager& net, QUrl baseUrl,
                                                   std::optional<QString> deviceId, QString platform,
                                                   QString currentVersion, QStringList allowedHosts,
                                                   std::chrono::milliseconds limit = kUpdateCheckLimit);

// The private folder for downloads (created 0700 and checked to be ours).
// Throws UpdateIntegrityError when it is not safe to use.
QString privateUpdateFolder(const QString& base);

// Downloads the package into `folder`, streaming it to disk while hashing,
// then checks the size, the SHA-256 digest and the publisher's detached
// signature (ECDSA or RSA with SHA-256, against `publisherKeyPem`) on the
// file as it lies on disk. A mismatch, a transfer past `limits` or any
// failure deletes the file.
QCoro::Task<std::shared_ptr<VerifiedPackage>> downloadVerified(
    QNetworkAccessManager& net, UpdateInfo info, QString folder, QByteArray publisherKeyPem,
    std::function<void(qint64 received, std::optional<qint64> total)> progress, DownloadLimits limits = {});

// Starts the system installer detached: the command's "{file}" argument is
// replaced by the package's hand-off path. Throws when it cannot start.
void launchInstaller(const VerifiedPackage& package, const QStringList& command);

} // namespace pos
