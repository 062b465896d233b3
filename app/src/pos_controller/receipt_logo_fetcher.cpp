/*
 * Downloads a small picture and, as a separate step, decodes it. fetch() first asks allowed(),
 * then waits for the reply while a timer and a size check may abort it, so one wait covers a
 * finished and a cut-off transfer. decode() keeps no state and checks the pixel count before and
 * after decoding.
 */
#include "pos_controller/receipt_logo_fetcher.h"

#include "t1_api/trusted_roots.h"

#include <QBuffer>
#include <QHostAddress>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

namespace pos {

ReceiptLogoFetcher::ReceiptLogoFetcher(bool allowLoopbackHttp, std::chrono::milliseconds transferLimit)
    : m_allowLoopbackHttp(allowLoopbackHttp)
    , m_transferLimit(transferLimit)
    , m_http(std::make_unique<QNetworkAccessManager>())
{
}

ReceiptLogoFetcher::~ReceiptLogoFetcher() = default;

bool ReceiptLogoFetcher::allowed(const QUrl& url) const
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http") || !m_allowLoopbackHttp)
        return false;
    const QHostAddress host(url.host());
    return url.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback());
}

QCoro::Task<std::optional<QByteArray>> ReceiptLogoFetcher::fetch(QUrl url)
{
    if (!allowed(url))
        co_return std::nullopt;
    t1api::waitForTrustedRoots();
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(m_transferLimit.count()));
    // Redirects may not lead from https to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QPointer<QNetworkReply> reply = m_http->get(request);
    bool tooBig = false;
    // Qt's transfer timeout only measures silence; this one ends the whole.
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit->start(m_transferLimit);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, &tooBig](qint64 received, qint64 total) {
        // The total is -1 while the length is unknown, so the received count catches a body that
        // announces no size; an announced one is stopped early.
        if (received > kMaxBytes || total > kMaxBytes) {
            tooBig = true;
            reply->abort();
        }
    });
    co_await qCoro(reply.data()).waitForFinished();
    // The QPointer turns null if the reply was destroyed during the wait, so it must be tested
    // before the reply is touched.
    if (!reply)
        co_return std::nullopt;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An aborted reply finishes with an error, so a transfer cut off by the time limit also ends
    // here.
    if (tooBig || reply->error() != QNetworkReply::NoError || status != 200)
        co_return std::nullopt;
    const QByteArray body = reply->readAll();
    if (body.isEmpty() || body.size() > kMaxBytes)
        co_return std::nullopt;
    co_return body;
}

std::optional<QImage> ReceiptLogoFetcher::decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The product is taken in 64 bits: 70000 x 70000 is 4.9 billion, which would overflow an int
    // and could slip under the limit.
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > kMaxPixels)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull() || qint64(image.width()) * image.height() > kMaxPixels)
        return std::nullopt;
    return image;
}

} // namespace pos
