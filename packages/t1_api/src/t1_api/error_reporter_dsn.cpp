/*
 * Reads a DSN piece by piece from one strictly parsed QUrl and gives up at the first piece that
 * does not fit. The accepted pieces are then joined twice: into the endpoint, with the key in its
 * query, and into a DSN text that leaves out any password. No state is kept between calls.
 */
#include "t1_api/error_reporter_dsn.h"

#include <QRegularExpression>
#include <QUrlQuery>

#ifndef T1_ERROR_REPORT_DSN
#define T1_ERROR_REPORT_DSN ""
#endif

namespace t1api {

std::optional<T1Dsn> T1Dsn::parse(const QString& raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return std::nullopt;
    // QUrl returns an IPv6 host without its brackets, so "::1" must become "[::1]" again before a
    // port such as ":9000" is appended.
    QString host = url.host(QUrl::FullyEncoded);
    if (host.isEmpty())
        return std::nullopt;
    if (host.contains(u':'))
        host = u'[' + host + u']'; // an IPv6 address
    // QUrl splits the user info at its first ":" already.
    const QString publicKey = url.userName(QUrl::FullyEncoded);
    if (publicKey.isEmpty())
        return std::nullopt;

    QStringList segments = url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return std::nullopt;
    // The last segment is the project and the rest a prefix: "/a/b/42" gives project "42", prefix
    // "/a/b" and the endpoint path "/a/b/api/42/envelope/".
    const QString project = segments.takeLast();
    static const QRegularExpression projectPattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!projectPattern.match(project).hasMatch())
        return std::nullopt;
    const QString prefix = segments.isEmpty() ? QString() : QStringLiteral("/") + segments.join(u'/');
    // port() is -1 when the URL names none; nothing is written then.
    const QString port = url.port() >= 0 ? QStringLiteral(":%1").arg(url.port()) : QString();

    QUrlQuery query;
    query.addQueryItem(QStringLiteral("sentry_version"), QStringLiteral("7"));
    query.addQueryItem(QStringLiteral("sentry_key"), publicKey);
    query.addQueryItem(QStringLiteral("sentry_client"), QStringLiteral("t1-report-app/1.0"));
    QUrl endpoint(scheme + QStringLiteral("://") + host + port + prefix + QStringLiteral("/api/") + project
                  + QStringLiteral("/envelope/"));
    endpoint.setQuery(query);

    T1Dsn dsn;
    dsn.endpoint = endpoint;
    dsn.dsn = scheme + QStringLiteral("://") + publicKey + u'@' + host + port + prefix + u'/' + project;
    return dsn;
}

QString buildErrorReportDsn()
{
    return QStringLiteral(T1_ERROR_REPORT_DSN);
}

} // namespace t1api
