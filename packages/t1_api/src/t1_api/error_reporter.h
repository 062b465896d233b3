#pragma once

#include "t1_api/error_reporter_dsn.h"

#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace t1api {

class EnvelopeSender;

// Tags in the order they are given; a later tag of the same name replaces the
// value of an earlier one in place.
using T1Tags = std::vector<std::pair<QString, QString>>;

// What is reported of one error: the name of its type and its text.
struct T1ReportedError {
    QString type;
    QString text;

    // The dynamic type's name (demangled) and what() of a C++ exception;
    // "unknown" with an empty text for anything that is not a std::exception.
    static T1ReportedError fromException(std::exception_ptr error);
};

// Sends unexpected errors to the error collector as envelopes, with personal
// data and secrets scrubbed out of every text. At most 20 events leave per
// 60-second window and the same error (type, text, first stack line) at most
// once per 10 seconds. Capturing never throws, never waits for the post, and
// a collector that is down or slow costs the caller nothing.
//
// Stack texts are read one frame per line in the form
//   #3      Foo.bar (file:///a/b.x:12:7)
// (line and column optional); lines of any other form are skipped.
class T1ErrorReporter {
public:
    using NowMs = std::function<qint64()>;

    // dsn: the collector's address; an unusable one turns every capture into
    // a no-op. nowMs gives the current time in ms since the epoch (UTC); by
    // default the system clock. sendTimeoutMs bounds each post in total.
    T1ErrorReporter(QString release, T1Tags tags, const QString& dsn = buildErrorReportDsn(), NowMs nowMs = {},
                    int sendTimeoutMs = 10'000);
    ~T1ErrorReporter();

    T1ErrorReporter(const T1ErrorReporter&) = delete;
    T1ErrorReporter& operator=(const T1ErrorReporter&) = delete;

    bool enabled() const { return m_dsn.has_value(); }
    const std::optional<T1Dsn>& dsn() const { return m_dsn; }

    // Reports the error and returns the event id, or none when nothing was
    // sent: reporting is off, the same error was sent less than 10 seconds
    // ago, the window's 20 events are used up, or building the event failed.
    // Extra tags with an empty value are left out; those whose name says they
    // hold personal data or secrets are sent as "[redacted]".
    std::optional<QString> captureException(const T1ReportedError& error, const std::optional<QString>& stack = {},
                                            const T1Tags& extra = {}, const QString& level = QStringLiteral("error"));
    std::optional<QString> captureException(std::exception_ptr error, const std::optional<QString>& stack = {},
                                            const T1Tags& extra = {}, const QString& level = QStringLiteral("error"));

    // The event for one error, keys in the collector's order; every text
    // scrubbed.
    nlohmann::ordered_json buildEvent(const T1ReportedError& error, const std::optional<QString>& stack,
                                      const QString& level, const T1Tags& extra);
    // The envelope that carries the event (see envelope.h).
    QByteArray envelope(const nlohmann::ordered_json& event) const;
    // 32 random lowercase hexadecimal digits.
    QString uuid() const;
    // The frames of a stack text, outermost call first; at most the first 60
    // lines are read.
    static nlohmann::ordered_json parseStackTrace(const std::optional<QString>& stack);

    // Posts in flight.
    int pendingCount() const;
    // Waits, running a local event loop, until the posts in flight have
    // finished or timeoutMs has passed; true when none is left. Only for a
    // process that is about to end (a fatal error), so that its last report
    // still leaves; never throws.
    bool flush(int timeoutMs);
    // Errors remembered for de-duplication.
    int rememberedCount() const { return static_cast<int>(m_recent.size()); }
    // Emits drained() when the last post in flight finishes.
    EnvelopeSender* sender() const { return m_sender.get(); }

    static constexpr const char* kPlatform = "native";

private:
    qint64 nowMs() const;
    std::optional<QString> capture(const T1ReportedError& error, const std::optional<QString>& stack,
                                   const T1Tags& extra, const QString& level);

    std::optional<T1Dsn> m_dsn;
    QString m_release;
    QString m_environment = QStringLiteral("production");
    T1Tags m_tags;
    NowMs m_nowMs;
    std::unique_ptr<EnvelopeSender> m_sender;
    QHash<QString, qint64> m_recent;
    qint64 m_windowStart = 0;
    int m_windowCount = 0;
};

} // namespace t1api
