// The hostile answers of FakeReply: endless, compressed and bomb bodies.
#include "fake_back_office/fake_reply.h"

#include <zlib.h>

#include <stdexcept>

namespace pos::test {
namespace {

// Streams `inflated` bytes (the given data, or `blanks` blanks when data is
// empty) through a gzip deflater, so a bomb never exists uncompressed.
QByteArray deflateGzip(const QByteArray& data, qint64 blanks)
{
    z_stream z{};
    // Adding 16 to the window size of 15 makes zlib write a gzip header and trailer instead of its
    // own zlib wrapper.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    QByteArray out;
    char buffer[1 << 16];
    const QByteArray blankBlock(1 << 20, ' ');
    auto pump = [&](const char* in, uInt size, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
        z.avail_in = size;
        // A completely filled buffer means deflate may hold more output, so it is called again
        // until some room is left over. Stopping earlier would cut the stream short.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    };
    if (!data.isEmpty()) {
        pump(data.constData(), uInt(data.size()), Z_FINISH);
    } else {
        // Feeds one reused block of 1 MiB: 2.5 MiB of blanks go in as 1, 1 and 0.5 MiB. Z_FINISH
        // comes with the last piece, as it closes the stream and writes the trailer.
        while (blanks > 0) {
            const qint64 n = std::min<qint64>(blanks, blankBlock.size());
            blanks -= n;
            pump(blankBlock.constData(), uInt(n), blanks > 0 ? Z_NO_FLUSH : Z_FINISH);
        }
    }
    deflateEnd(&z);
    return out;
}

} // namespace

FakeReply FakeReply::endlessChunked()
{
    FakeReply reply;
    reply.endless = true;
    return reply;
}

QByteArray FakeReply::gzip(const QByteArray& data)
{
    // Empty data would select the blanks path with a count of 0 and yield no bytes at all, so one
    // blank stands in to give a complete gzip stream.
    return deflateGzip(data.isEmpty() ? QByteArray(" ") : data, 0);
}

FakeReply FakeReply::gzipped(int status, const QByteArray& body, const QByteArray& contentType)
{
    return raw(status, gzip(body), contentType).withHeader("content-encoding", "gzip");
}

FakeReply FakeReply::gzipBomb(qint64 inflatedBytes)
{
    return raw(200, deflateGzip({}, inflatedBytes), "application/json").withHeader("content-encoding", "gzip");
}

} // namespace pos::test
