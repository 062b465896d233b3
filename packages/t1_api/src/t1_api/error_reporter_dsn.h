#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace t1api {

// The error collector's address, parsed from a DSN of the form
// scheme://publickey@host[:port][/prefix]/projectid.
struct T1Dsn {
    // Where envelopes are posted: .../<prefix>/api/<project>/envelope/ with the
    // protocol's query (sentry_version, sentry_key, sentry_client).
    QUrl endpoint;
    // The DSN as written into each envelope header; anything after a ":" in
    // the user info (a secret key) is left out.
    QString dsn;

    // None for an empty text, a text that is not a URL, a scheme other than
    // http(s), no host, no public key, no project id, or a project id with
    // characters other than letters, digits, "_" and "-".
    static std::optional<T1Dsn> parse(const QString& text);
};

// The DSN this build reports to (a build setting, T1_ERROR_REPORT_DSN);
// empty, which turns reporting off, unless the build names one.
QString buildErrorReportDsn();

} // namespace t1api
