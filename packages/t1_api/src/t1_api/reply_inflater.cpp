/*
 * Inflates a body chunk by chunk through one zlib stream that lives as long as the object, or
 * copies it unchanged when there is no encoding. The constructor picks the mode, feed() takes the
 * chunks in order, and finish() judges the end from the flags feed() left behind.
 */
#include "t1_api/reply_inflater.h"

#include <zlib.h>

namespace t1api {

struct ReplyInflater::Stream {
    z_stream z{};
    bool gzip = false;
    bool started = false; // any compressed byte inflated
    bool ended = false;   // the (last) stream ended cleanly

    explicit Stream(bool isGzip)
        : gzip(isGzip)
    {
        // "deflate" is meant to carry a zlib header; 15 + 32 detects either
        // header, and a bare stream is tried when there is none.
        inflateInit2(&z, gzip ? 15 + 16 : 15 + 32);
    }
    ~Stream() { inflateEnd(&z); }

    // Negative window bits select deflate data without header or checksum. Clearing the z_stream
    // also drops its input pointers, so the caller must set them again.
    void restartRaw()
    {
        inflateEnd(&z);
        z = z_stream{};
        inflateInit2(&z, -15);
    }
};

ReplyInflater::ReplyInflater(const QByteArray& encoding)
{
    const QByteArray e = encoding.trimmed().toLower();
    if (e.isEmpty() || e == "identity")
        return;
    if (e == "gzip" || e == "x-gzip")
        m_stream = std::make_unique<Stream>(true);
    else if (e == "deflate")
        m_stream = std::make_unique<Stream>(false);
    else
        m_unknown = true;
}

ReplyInflater::~ReplyInflater() = default;

ReplyInflater::Step ReplyInflater::feed(const QByteArray& chunk, QByteArray& out, qint64 limit)
{
    if (chunk.isEmpty())
        return Step::ok;
    if (m_unknown)
        return Step::corrupt;
    if (!m_stream) {
        if (out.size() + chunk.size() > limit)
            return Step::tooLarge;
        out += chunk;
        return Step::ok;
    }
    Stream& s = *m_stream;
    z_stream& z = s.z;
    auto input = [&z, &chunk]() {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
        z.avail_in = uInt(chunk.size());
    };
    input();
    char buffer[64 * 1024];
    do {
        if (s.ended) {
            // More after the end: the next member of a multi-member gzip.
            if (inflateReset(&z) != Z_OK)
                return Step::corrupt;
            s.ended = false;
        }
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        const int rc = inflate(&z, Z_NO_FLUSH);
        // Only the first chunk can get here, since any step that passes sets started. Rewinding to
        // the chunk's start therefore loses nothing, and setting started here makes a second data
        // error count as corrupt.
        if (rc == Z_DATA_ERROR && !s.gzip && !s.started && z.total_out == 0) {
            s.restartRaw();
            s.started = true;
            input();
            continue;
        }
        // Z_BUF_ERROR only says that no progress was possible; it does not mean bad data.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return Step::corrupt;
        const qsizetype produced = qsizetype(sizeof buffer - z.avail_out);
        // Checked before appending: with a limit of 100000 and 65536 bytes already in out, another
        // full buffer would make 131072 and is refused.
        if (out.size() + produced > limit)
            return Step::tooLarge;
        out.append(buffer, produced);
        s.started = true;
        if (rc == Z_STREAM_END)
            s.ended = true;
        else if (rc == Z_BUF_ERROR)
            break; // needs more input than this chunk holds
    } while (z.avail_in > 0 || z.avail_out == 0);
    return Step::ok;
}

// An empty gzip or deflate body passes, because started is still false; an unknown encoding fails
// even without a body.
ReplyInflater::Step ReplyInflater::finish() const
{
    if (m_unknown)
        return Step::corrupt;
    if (m_stream && m_stream->started && !m_stream->ended)
        return Step::corrupt;
    return Step::ok;
}

} // namespace t1api
