/*
 * Turns exceptions into error reports and posts them without letting a failure reach the caller. A
 * capture first passes a check for repeats and then a rate limit; what is left is built into an
 * event, wrapped in an envelope and handed to the sender. Error texts, file names and extra tags
 * are scrubbed or redacted while the event is built, whereas the reporter's own tags are copied as
 * they are. Without a parsed DSN, captures end at once.
 */
#include "t1_api/error_reporter.h"

#include "t1_api/envelope.h"
#include "t1_api/envelope_sender.h"
#include "t1_api/scrub.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace t1api {
namespace {

constexpr qint64 kDedupSeconds = 10;
constexpr qint64 kWindowSeconds = 60;
constexpr int kWindowLimit = 20;
// Not a hard cap: above this size, capture sweeps out old keys but keeps the fresh ones.
constexpr int kRecentLimit = 200;
constexpr int kStackLines = 60;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// __cxa_demangle returns a malloc'ed buffer that the caller must free, or null on failure. In that
// case the raw name is used, and freeing null does nothing.
QString demangle(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString out = QString::fromUtf8(status == 0 && readable ? readable : name);
    std::free(readable);
    return out;
}

// Frames in the C++ runtime's own libraries or in Qt are not the app's code.
bool isRuntimeLocation(const QString& location)
{
    // Matches anywhere in the path, so "/usr/lib/libQt6Core.so" counts as runtime; only the last
    // alternative is tied to the start.
    static const QRegularExpression runtime(
        QStringLiteral(R"((/c\+\+/|libstdc\+\+|libgcc|libc\.so|libc-|/glibc/|libQt6|/qt6/|/Qt6|^qt[a-z]*[./]))"),
        QRegularExpression::CaseInsensitiveOption);
    return runtime.match(location).hasMatch();
}

// Whole seconds between two times, as a duration's whole seconds are counted
// (truncated toward zero).
qint64 wholeSeconds(qint64 fromMs, qint64 toMs)
{
    // 9999 ms count as 9 seconds and 10000 ms as 10. A clock set back gives zero or less, which
    // the callers treat as still inside the interval.
    return (toMs - fromMs) / 1000;
}

} // namespace

T1ReportedError T1ReportedError::fromException(std::exception_ptr error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it is answered first.
    if (!error)
        return {QStringLiteral("unknown"), QString()};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // typeid on the reference yields the thrown object's own class, not std::exception.
        return {demangle(typeid(e).name()), QString::fromUtf8(e.what())};
    } catch (...) {
        return {QStringLiteral("unknown"), QString()};
    }
}

T1ErrorReporter::T1ErrorReporter(QString release, T1Tags tags, const QString& dsn, NowMs nowMs, int sendTimeoutMs)
    : m_dsn(T1Dsn::parse(dsn))
    , m_release(std::move(release))
    , m_tags(std::move(tags))
    , m_nowMs(std::move(nowMs))
    , m_sender(std::make_unique<EnvelopeSender>(sendTimeoutMs))
{
}

// Defined where EnvelopeSender is a complete type, which unique_ptr needs to delete it.
T1ErrorReporter::~T1ErrorReporter() = default;

qint64 T1ErrorReporter::nowMs() const
{
    return m_nowMs ? m_nowMs() : QDateTime::currentMSecsSinceEpoch();
}

int T1ErrorReporter::pendingCount() const
{
    return m_sender->pendingCount();
}

// True when nothing is left in flight, at once if nothing was. False means that posts remained or
// that waiting failed.
bool T1ErrorReporter::flush(int timeoutMs)
{
    try {
        return m_sender->waitForDrained(timeoutMs);
    } catch (...) {
        return false;
    }
}

// The returned id says that a report was handed to the sender, not that it arrived. None covers a
// missing DSN, a repeat, the rate limit and any exception on the way.
std::optional<QString> T1ErrorReporter::captureException(std::exception_ptr error,
                                                         const std::optional<QString>& stack, const T1Tags& extra,
                                                         const QString& level)
{
    if (!m_dsn)
        return std::nullopt;
    try {
        return capture(T1ReportedError::fromException(error), stack, extra, level);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> T1ErrorReporter::captureException(const T1ReportedError& error,
                                                         const std::optional<QString>& stack, const T1Tags& extra,
                                                         const QString& level)
{
    if (!m_dsn)
        return std::nullopt;
    try {
        return capture(error, stack, extra, level);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> T1ErrorReporter::capture(const T1ReportedError& error, const std::optional<QString>& stack,
                                                const T1Tags& extra, const QString& level)
{
    const qint64 now = nowMs();
    // The first stack line is part of the key, so the same error raised from two places counts as
    // two different reports.
    const QString firstLine = stack ? stack->section(u'\n', 0, 0) : QStringLiteral("null");
    const QString key = error.type + u'|' + error.text + u'|' + firstLine;

    const auto seen = m_recent.constFind(key);
    // A dropped repeat does not renew the stored time. An error at 0, 4, 8 and 12 seconds is
    // reported at 0 and 12, instead of being silenced for as long as it recurs.
    if (seen != m_recent.constEnd() && wholeSeconds(*seen, now) < kDedupSeconds)
        return std::nullopt;
    // The window is fixed, not sliding: it restarts at the first non-repeat that comes 60 seconds
    // or more after the last start.
    if (wholeSeconds(m_windowStart, now) >= kWindowSeconds) {
        m_windowStart = now;
        m_windowCount = 0;
    }
    // Refused before the key is stored, so this error is not taken for a repeat once a new window
    // opens.
    if (m_windowCount >= kWindowLimit)
        return std::nullopt;
    ++m_windowCount;
    m_recent.insert(key, now);
    if (m_recent.size() > kRecentLimit) {
        // erase returns the next valid iterator, so the loop advances by itself only when an entry
        // is kept.
        for (auto it = m_recent.begin(); it != m_recent.end();) {
            if (wholeSeconds(it.value(), now) > kDedupSeconds)
                it = m_recent.erase(it);
            else
                ++it;
        }
    }

    const nlohmann::ordered_json event = buildEvent(error, stack, level, extra);
    // Both captureException overloads have checked m_dsn before calling capture, which the
    // dereference relies on.
    m_sender->post(m_dsn->endpoint, envelope(event));
    return QString::fromStdString(event["event_id"].get<std::string>());
}

nlohmann::ordered_json T1ErrorReporter::buildEvent(const T1ReportedError& error, const std::optional<QString>& stack,
                                                   const QString& level, const T1Tags& extra)
{
    nlohmann::ordered_json tags = nlohmann::ordered_json::object();
    for (const auto& [name, value] : m_tags)
        tags[utf8(name)] = utf8(value);
    // Extra tags are written second and replace a reporter tag of the same name; an empty extra
    // value is skipped and leaves that tag in place.
    for (const auto& [name, value] : extra) {
        if (value.isEmpty())
            continue;
        // A sensitive name hides the whole value; with other names only what scrubText finds in
        // the value is changed.
        const bool sensitive = sensitiveKey().match(name).hasMatch();
        tags[utf8(name)] = sensitive ? std::string("[redacted]") : utf8(scrubText(value));
    }

    nlohmann::ordered_json event;
    event["event_id"] = utf8(uuid());
    // Seconds with a fraction: 1500 ms becomes 1.5.
    event["timestamp"] = static_cast<double>(nowMs()) / 1000.0;
    event["platform"] = kPlatform;
    event["level"] = utf8(level);
    if (!m_release.isEmpty())
        event["release"] = utf8(m_release);
    event["environment"] = utf8(m_environment);
    nlohmann::ordered_json exception;
    exception["type"] = utf8(scrubText(error.type));
    exception["value"] = utf8(scrubText(error.text));
    exception["stacktrace"] = {{"frames", parseStackTrace(stack)}};
    // The explicit array call keeps the single exception inside a list.
    event["exception"] = {{"values", nlohmann::ordered_json::array({exception})}};
    event["tags"] = tags;
    event["sdk"] = {{"name", "t1.report.app"}, {"version", "1.0.0"}};
    return event;
}

// The send time is read from the clock here, separately from the event's own timestamp.
QByteArray T1ErrorReporter::envelope(const nlohmann::ordered_json& event) const
{
    return buildEnvelope(event, m_dsn ? m_dsn->dsn : QString(),
                         QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC));
}

// 32 random hex digits without dashes; bounded(16) yields 0 to 15, the valid indexes of `digits`.
QString T1ErrorReporter::uuid() const
{
    static const char digits[] = "0123456789abcdef";
    QString id;
    id.reserve(32);
    for (int i = 0; i < 32; ++i)
        id += QLatin1Char(digits[QRandomGenerator::global()->bounded(16)]);
    return id;
}

nlohmann::ordered_json T1ErrorReporter::parseStackTrace(const std::optional<QString>& stack)
{
    nlohmann::ordered_json frames = nlohmann::ordered_json::array();
    if (!stack)
        return frames;
    static const QRegularExpression frameLine(
        QStringLiteral(R"(^#\d+\s+(.+?)\s+\((.+?)(?::(\d+))?(?::(\d+))?\)$)"));
    const QStringList lines = stack->split(u'\n');
    std::vector<nlohmann::ordered_json> parsed;
    // The limit counts lines looked at, so lines that do not match use it up too.
    for (qsizetype i = 0; i < lines.size() && i < kStackLines; ++i) {
        const QRegularExpressionMatch m = frameLine.match(lines.at(i).trimmed());
        if (!m.hasMatch())
            continue;
        nlohmann::ordered_json frame;
        frame["function"] = utf8(m.captured(1));
        frame["filename"] = utf8(scrubText(m.captured(2)));
        bool ok = false;
        // An absent number is captured as an empty text, which fails to convert, and the key is
        // left out.
        if (const qlonglong line = m.captured(3).toLongLong(&ok); ok)
            frame["lineno"] = line;
        if (const qlonglong column = m.captured(4).toLongLong(&ok); ok)
            frame["colno"] = column;
        // Tested on the raw path, since scrubbing may change the parts the pattern looks for.
        frame["in_app"] = !isRuntimeLocation(m.captured(2));
        parsed.push_back(std::move(frame));
    }
    // Frames go out in reverse: a stack of #0, #1, #2 is listed as #2, #1, #0.
    for (auto it = parsed.rbegin(); it != parsed.rend(); ++it)
        frames.push_back(std::move(*it));
    return frames;
}

} // namespace t1api
