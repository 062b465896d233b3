/*
 * Talks to the CUPS server to list print queues, send raw jobs and read queue state. Each public
 * call opens its own connection, fetches the destination list over it and has released both by the
 * time it returns, so no state carries over between calls. The queue's options feed both the
 * listing and the status, which share one rule for what counts as offline. Printing keeps a fixed
 * order of lookup, job, document, data and finish, and a failure after the job exists cancels it.
 */
#include "hardware/cups_printers.h"

#include <cups/cups.h>

#include <QStringList>

#include <algorithm>

#include <memory>

namespace pos {

namespace {

constexpr int kConnectMs = 5000;
// Largest piece given to one write call: 150000 bytes go out as 65536, 65536 and 18928.
constexpr qsizetype kPiece = 65536;
const char* const kDocumentName = "Tavlo One receipt";

struct HttpCloser {
    void operator()(http_t* http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpCloser>;

Http connectServer()
{
    // The time limit applies to making the connection. The holder is empty when that fails, so
    // callers test it before use.
    return Http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMs, nullptr));
}

// The destinations of one server, freed with the holder.
struct Dests {
    int count = 0;
    cups_dest_t* list = nullptr;
    explicit Dests(http_t* http) { count = cupsGetDests2(http, &list); }
    ~Dests() { cupsFreeDests(count, list); }
    Dests(const Dests&) = delete;
    Dests& operator=(const Dests&) = delete;
    cups_dest_t* find(const QString& name) const
    {
        // The result points into list, so it is valid only while this holder lives. The null
        // instance selects the queue itself; an unknown name gives null.
        return cupsGetDest(name.toUtf8().constData(), nullptr, count, list);
    }
};

QString option(const cups_dest_t* dest, const char* name)
{
    // A missing option comes back as null, which becomes an empty string here.
    return QString::fromUtf8(cupsGetOption(name, dest->num_options, dest->options));
}

QStringList stateReasons(const cups_dest_t* dest)
{
    // For example, "media-empty-warning,none" ends as a list holding only "media-empty-warning"; a
    // missing option gives an empty list.
    QStringList out = option(dest, "printer-state-reasons").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString& r : out)
        r = r.trimmed();
    out.removeAll(QStringLiteral("none"));
    return out;
}

bool anyReason(const QStringList& reasons, std::initializer_list<const char*> prefixes)
{
    for (const QString& reason : reasons) {
        for (const char* prefix : prefixes) {
            // Matched by prefix because a reason may carry a severity suffix: "offline" also
            // matches "offline-report".
            if (reason.startsWith(QLatin1String(prefix)))
                return true;
        }
    }
    return false;
}

bool isOffline(const cups_dest_t* dest)
{
    // A queue stopped by hand carries "paused" and counts as paused, not
    // offline, as a paused spooler queue does; one stopped for any other
    // reason (its device failed) is offline.
    const QStringList reasons = stateReasons(dest);
    // State 5 is the IPP value for a stopped printer.
    const bool stopped = option(dest, "printer-state") == QLatin1String("5") && !reasons.contains(QStringLiteral("paused"));
    return stopped || anyReason(reasons, {"offline", "shutdown", "timed-out"});
}

} // namespace

QVariantList listCupsPrinters()
{
    QVariantList out;
    Http http = connectServer();
    if (!http)
        return out;
    Dests dests(http.get());
    for (int i = 0; i < dests.count; ++i) {
        const cups_dest_t* dest = &dests.list[i];
        // An instance is a saved set of options for a queue, so listing it would show the same
        // printer twice.
        if (dest->instance)
            continue;
        out.append(QVariantMap{{QStringLiteral("name"), QString::fromUtf8(dest->name)},
                               {QStringLiteral("port"), option(dest, "device-uri")},
                               {QStringLiteral("driver"), option(dest, "printer-make-and-model")},
                               {QStringLiteral("isDefault"), dest->is_default != 0},
                               {QStringLiteral("offline"), isOffline(dest)}});
    }
    return out;
}

QString cupsPrintRaw(const QString& printer, const QByteArray& bytes)
{
    Http http = connectServer();
    if (!http)
        return QStringLiteral("win_open");
    {
        Dests dests(http.get());
        if (!dests.find(printer))
            return QStringLiteral("win_not_found");
    }
    const QByteArray name = printer.toUtf8();
    const int job = cupsCreateJob(http.get(), name.constData(), kDocumentName, 0, nullptr);
    // The queue can vanish between the lookup and this call, so not-found is told apart here too.
    if (job <= 0)
        return cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? QStringLiteral("win_not_found") : QStringLiteral("win_doc");

    const auto cancel = [&] { cupsCancelJob2(http.get(), name.constData(), job, 0); };
    if (cupsStartDocument(http.get(), name.constData(), job, kDocumentName, CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
        cancel();
        return QStringLiteral("win_doc");
    }
    for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
        const qsizetype n = std::min(kPiece, bytes.size() - at);
        if (cupsWriteRequestData(http.get(), bytes.constData() + at, static_cast<size_t>(n)) != HTTP_STATUS_CONTINUE) {
            // Ends the document request first, as the cancel goes over the same connection.
            cupsFinishDocument(http.get(), name.constData());
            cancel();
            return QStringLiteral("win_write");
        }
    }
    // The server's verdict on the document is known only here, after the data was sent; statuses
    // up to ok-conflicting count as accepted.
    if (cupsFinishDocument(http.get(), name.constData()) > IPP_STATUS_OK_CONFLICTING) {
        cancel();
        return QStringLiteral("win_write");
    }
    return {};
}

QString cupsPrinterStatus(const QString& printer, QVariantMap& value)
{
    Http http = connectServer();
    if (!http)
        return QStringLiteral("win_open");
    Dests dests(http.get());
    const cups_dest_t* dest = dests.find(printer);
    if (!dest)
        return QStringLiteral("win_not_found");
    const QStringList reasons = stateReasons(dest);
    cups_job_t* jobs = nullptr;
    const QByteArray name = printer.toUtf8();
    // The 0 asks for the jobs of all users. Only the count is kept; a failed query returns -1,
    // which is reported as 0 jobs below.
    const int active = cupsGetJobs2(http.get(), &jobs, name.constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(active, jobs);
    value = QVariantMap{
        {QStringLiteral("offline"), isOffline(dest)},
        {QStringLiteral("paperOut"), anyReason(reasons, {"media-empty", "media-needed"})},
        {QStringLiteral("error"), anyReason(reasons, {"media-jam", "door-open", "cover-open", "interlock-open", "other-error"})
                                      || std::any_of(reasons.begin(), reasons.end(),
                                                     [](const QString& r) { return r.endsWith(QLatin1String("-error")); })},
        {QStringLiteral("jobs"), std::max(active, 0)},
    };
    return {};
}

} // namespace pos
