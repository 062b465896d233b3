/*
 * Turns the update endpoint's JSON into an UpdateInfo, or into nothing when a test fails. fromJson
 * first collects the members, then tests address, digest, signature and version in turn. The URL's
 * host is lowered before it is looked up, so the allowed hosts must be in lower case, as
 * parseDownloadHosts returns them. The signature is only decoded here; whether it fits the package
 * can be told only after the download.
 */
#include "update/update_info.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace pos {

namespace {

bool isLoopbackHost(const QString& host)
{
    if (host == u"localhost")
        return true;
    // QHostAddress parses numeric addresses and looks up no names, so a name other than localhost
    // gives a null address and fails.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// "Taken as text": a text as it is, anything else as its JSON form.
QString asText(const Json& value)
{
    return value.is_string() ? qstr(value.get<std::string>()) : qstr(value.dump());
}

// wrongType is set but never cleared, so one flag serves several calls; a missing or null member
// leaves it alone.
std::optional<QString> optionalText(const Json& reply, const char* key, bool& wrongType)
{
    auto it = reply.find(key);
    if (it == reply.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string()) {
        wrongType = true;
        return std::nullopt;
    }
    return qstr(it->get<std::string>());
}

} // namespace

std::optional<int> compareVersions(const QString& a, const QString& b)
{
    // Nine digits at most keep each part within int, as 999999999 is below 2147483647.
    static const QRegularExpression form(QStringLiteral(R"(^\d{1,9}(\.\d{1,9})*$)"));
    if (!form.match(a).hasMatch() || !form.match(b).hasMatch())
        return std::nullopt;
    const QStringList left = a.split(u'.');
    const QStringList right = b.split(u'.');
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        // Missing parts count as 0, so 1.2 equals 1.2.0; for 1.0.10 against 1.0.9 the third parts
        // decide, 10 over 9.
        const int l = i < left.size() ? left[i].toInt() : 0;
        const int r = i < right.size() ? right[i].toInt() : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

QStringList parseDownloadHosts(const QString& setting)
{
    QStringList hosts;
    for (const QString& entry : setting.split(u',')) {
        const QString host = entry.trimmed().toLower();
        if (!host.isEmpty())
            hosts.append(host);
    }
    return hosts;
}

std::optional<UpdateInfo> UpdateInfo::fromJson(const Json& reply, const QStringList& allowedHosts,
                                               const QString& currentVersion)
{
    if (!reply.is_object())
        return std::nullopt;
    bool wrongType = false;
    UpdateInfo info;
    if (auto it = reply.find("version"); it != reply.end() && !it->is_null())
        info.version = asText(*it);
    if (auto it = reply.find("url"); it != reply.end() && !it->is_null())
        info.url = QUrl(asText(*it), QUrl::StrictMode);
    if (auto it = reply.find("sha256"); it != reply.end() && !it->is_null())
        info.sha256 = asText(*it).toLower();
    if (auto it = reply.find("size"); it != reply.end() && !it->is_null()) {
        if (!it->is_number())
            return std::nullopt;
        const double size = it->get<double>();
        // The upper bound keeps the cast to qint64 in range; the cast drops a fraction.
        if (!(size >= 0 && size < 1e15))
            return std::nullopt;
        info.size = static_cast<qint64>(size);
    }
    if (auto it = reply.find("build"); it != reply.end() && !it->is_null() && !it->is_number())
        return std::nullopt;
    // The value is not kept; the call only rejects a reply whose minSupported is not text.
    optionalText(reply, "minSupported", wrongType);
    info.notesAr = optionalText(reply, "notesAr", wrongType);
    info.notesEn = optionalText(reply, "notesEn", wrongType);
    if (wrongType)
        return std::nullopt;
    if (auto it = reply.find("updateRequired"); it != reply.end() && it->is_boolean())
        info.updateRequired = it->get<bool>();
    // With this option, bad Base64 decodes to an empty array, which the emptiness test below
    // refuses.
    if (auto it = reply.find("signature"); it != reply.end() && it->is_string())
        info.signature = QByteArray::fromBase64(QByteArray::fromStdString(it->get<std::string>()),
                                                QByteArray::AbortOnBase64DecodingErrors);

    if (!info.url.isValid())
        return std::nullopt;
    const QString host = info.url.host().toLower();
    const bool https = info.url.scheme() == u"https" && allowedHosts.contains(host);
    const bool loopbackHttp = info.url.scheme() == u"http" && isLoopbackHost(host) && allowedHosts.contains(host);
    if (!https && !loopbackHttp)
        return std::nullopt;
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    if (!hex.match(info.sha256).hasMatch())
        return std::nullopt;
    if (info.signature.isEmpty())
        return std::nullopt;
    const auto order = compareVersions(info.version, currentVersion);
    // An equal version compares as 0 and is refused like a lower one.
    if (!order || *order <= 0)
        return std::nullopt;
    return info;
}

} // namespace pos
