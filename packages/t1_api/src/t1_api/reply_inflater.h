#pragma once

#include <QByteArray>

#include <memory>

namespace t1api {

// Inflates a reply body sent with "content-encoding: gzip" or "deflate" as
// it arrives, never past the call's size limit, so a compression bomb costs
// no more memory than an honest reply of the limit's size. The client asks
// for these encodings itself and inflates here, rather than leaving it to
// Qt, so that a corrupt or cut-off stream is noticed (Qt hands back what it
// could inflate) and the limit applies to the inflated bytes.
class ReplyInflater {
public:
    enum class Step { ok, tooLarge, corrupt };

    // `encoding` is the reply's content-encoding; empty or "identity" means
    // the body is passed through as it is.
    explicit ReplyInflater(const QByteArray& encoding);
    ~ReplyInflater();
    ReplyInflater(const ReplyInflater&) = delete;
    ReplyInflater& operator=(const ReplyInflater&) = delete;

    // Appends the body bytes of `chunk` (inflated when compressed) to `out`,
    // which must not grow beyond `limit` bytes.
    Step feed(const QByteArray& chunk, QByteArray& out, qint64 limit);
    // At the end of the body: corrupt when a compressed body stopped before
    // its stream's end (or the encoding is one the client did not ask for).
    Step finish() const;

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    bool m_unknown = false;
};

} // namespace t1api
