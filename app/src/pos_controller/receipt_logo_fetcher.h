#pragma once

#include <QByteArray>
#include <QImage>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace pos {

// Downloads the tenant's receipt logo, and the pictures the customer display
// shows. The address comes from the back office's settings, so it is treated
// as outside input: only https is fetched (plain http only to a loopback
// host, and only when allowed, which tests do), the body is capped, and
// every failure is an empty answer. Decoding is bounded too (decode).
class ReceiptLogoFetcher {
public:
    // For the whole transfer, not only silences: a server that trickles a
    // byte now and then is cut off all the same.
    static constexpr std::chrono::milliseconds kTransferLimit{20000};
    // A receipt logo is a small monochrome-ish picture; anything bigger is
    // not a logo and would only cost memory and store space.
    static constexpr qint64 kMaxBytes = 1024 * 1024;
    // A small file can announce a huge picture; its size is read before any
    // pixel is decoded, and one beyond this many pixels is refused.
    static constexpr qint64 kMaxPixels = 4096LL * 4096;

    explicit ReceiptLogoFetcher(bool allowLoopbackHttp = false,
                                std::chrono::milliseconds transferLimit = kTransferLimit);
    ~ReceiptLogoFetcher();

    // Whether the address may be fetched under the rules above.
    bool allowed(const QUrl& url) const;

    // The body of a 200 answer; none for a refused address, a network
    // failure, the time limit, another status, an empty or oversized body.
    QCoro::Task<std::optional<QByteArray>> fetch(QUrl url);

    // The first frame of a fetched picture; none when it does not decode, its
    // size cannot be read first, or it has more than kMaxPixels pixels.
    static std::optional<QImage> decode(const QByteArray& bytes);

private:
    bool m_allowLoopbackHttp;
    std::chrono::milliseconds m_transferLimit;
    std::unique_ptr<QNetworkAccessManager> m_http;
};

} // namespace pos
