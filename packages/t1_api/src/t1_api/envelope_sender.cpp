#include "t1_api/envelope_sender.h"

#include "t1_api/trusted_roots.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <functional>

namespace t1api {
namespace {

// Waits for the reply and hands it back. The reply is aborted at the limit;
// abort() finishes it, so the wait always ends and the coroutine frame is freed.
QCoro::Task<void> await(QNetworkReply* reply, int timeoutMs, std::function<void(QNetworkReply*)> done)
{
    QTimer::singleShot(timeoutMs, reply, &QNetworkReply::abort);
    co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    done(reply);
}

} // namespace

EnvelopeSender::EnvelopeSender(int timeoutMs, QObject* parent)
    : QObject(parent)
    , m_timeoutMs(timeoutMs)
{
}

EnvelopeSender::~EnvelopeSender()
{
    if (!m_http || m_pending.isEmpty())
        return;
    for (QNetworkReply* reply : std::as_const(m_pending))
        reply->abort();
    // The waiting coroutines resume through queued calls on their replies, so
    // the replies (children of the HTTP client) must outlive this object until
    // the event loop has delivered those calls; deleting them now would leave
    // the coroutines suspended for ever.
    m_http->setParent(nullptr);
    m_http->deleteLater();
}

void EnvelopeSender::post(const QUrl& endpoint, const QByteArray& body)
{
    try {
        if (!m_http) {
            m_http = new QNetworkAccessManager(this);
        }
        waitForTrustedRoots();
        QNetworkRequest request(endpoint);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain;charset=UTF-8"));
        // Reports carry no cookies, and none are kept from the collector.
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        QNetworkReply* reply = m_http->post(request, body);
        m_pending.insert(reply);
        // The guard matters when a reply finishes after this sender is gone.
        (void)await(reply, m_timeoutMs, [self = QPointer<EnvelopeSender>(this)](QNetworkReply* r) {
            if (self)
                self->finished(r);
        });
    } catch (...) {
        // A report that cannot be posted is lost; the caller never sees why.
    }
}

bool EnvelopeSender::waitForDrained(int timeoutMs)
{
    if (m_pending.isEmpty())
        return true;
    if (!QCoreApplication::instance() || QThread::currentThread() != thread())
        return false;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &EnvelopeSender::drained, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return m_pending.isEmpty();
}

void EnvelopeSender::finished(QNetworkReply* reply)
{
    if (!m_pending.remove(reply))
        return;
    reply->deleteLater();
    if (m_pending.isEmpty())
        emit drained();
}

} // namespace t1api
