#pragma once

#include <QObject>
#include <QSet>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace t1api {

// Posts error-report envelopes without making anyone wait. Each post has a
// total time limit (not just an inactivity limit): when it passes, the request
// is aborted. Answers and failures are ignored; a post that cannot be made is
// dropped. The HTTP client is made at the first post and kept.
class EnvelopeSender : public QObject {
    Q_OBJECT
public:
    explicit EnvelopeSender(int timeoutMs, QObject* parent = nullptr);
    // Aborts the posts still in flight; the HTTP client and its replies are
    // deleted by the event loop once their waits have ended.
    ~EnvelopeSender() override;

    // Starts the post and returns at once; never throws.
    void post(const QUrl& endpoint, const QByteArray& body);

    // Posts started and not yet finished (answered, failed or aborted).
    int pendingCount() const { return static_cast<int>(m_pending.size()); }

    // Runs a local event loop (user input excluded) until every post in
    // flight has finished or timeoutMs has passed; true when none is left.
    // For a process about to end, whose own event loop will not run again.
    // Does nothing off the sender's thread or without an application object.
    bool waitForDrained(int timeoutMs);

signals:
    // A post finished and none is left in flight.
    void drained();

private:
    void finished(QNetworkReply* reply);

    int m_timeoutMs;
    QNetworkAccessManager* m_http = nullptr;
    QSet<QNetworkReply*> m_pending;
};

} // namespace t1api
