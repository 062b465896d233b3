#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace pos {

// A published update, as the back office's update endpoint describes it.
struct UpdateInfo {
    QString version;
    QUrl url;
    QString sha256;           // 64 lowercase hexadecimal digits
    std::optional<qint64> size;
    QByteArray signature;     // detached signature of the package, decoded
    std::optional<QString> notesAr;
    std::optional<QString> notesEn;
    bool updateRequired = false;

    // None unless the reply offers an update this till may take: the url is
    // https on an allowed host (plain http only to a loopback address), the
    // digest is 64 hexadecimal digits, a signature is present, and the
    // version is higher than `currentVersion` (a downgrade is never offered).
    // A member of the wrong type rejects the reply.
    static std::optional<UpdateInfo> fromJson(const Json& reply, const QStringList& allowedHosts,
                                              const QString& currentVersion);
};

// Compares dotted version numbers ("1.0.10" > "1.0.9"); none when either is
// not made of decimal numbers separated by dots.
std::optional<int> compareVersions(const QString& a, const QString& b);

// Host names from the comma-separated setting: trimmed, lower-cased, empty
// entries dropped.
QStringList parseDownloadHosts(const QString& setting);

// The error of a download or signature check; its message is its text.
class UpdateIntegrityError : public std::runtime_error {
public:
    explicit UpdateIntegrityError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace pos
