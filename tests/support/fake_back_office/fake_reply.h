#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

namespace pos::test {

// What the fake back office answers to one request: a status, a body and
// headers, or one of the faults a real network shows (a delay, a dropped
// connection, an answer that never comes).
struct FakeReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;   // wait this long before answering (or dropping)
    bool drop = false; // close the connection without any answer
    bool hang = false; // never answer; the client has to give up
    int trickleMs = 0; // send the head, then one body byte per interval, never finishing
    bool endless = false; // a chunked body that never ends, as fast as the client reads
    QByteArray wire; // sent as it stands in place of an HTTP answer, then the connection closes
    bool held = false; // made now, sent only when the test releases it (a slow answer)

    static FakeReply json(const nlohmann::ordered_json& body, int status = 200);
    // The back office's error body {"error": {"code", "messageAr", "messageEn"[, "details"]}}.
    static FakeReply error(int status, const QString& code, const QString& messageAr = {},
                           const QString& messageEn = {},
                           const nlohmann::ordered_json& details = nlohmann::ordered_json());
    // Any body with any content type (empty: no content-type header).
    static FakeReply raw(int status, const QByteArray& body, const QByteArray& contentType = {});
    static FakeReply html(int status, const QByteArray& page);
    static FakeReply empty(int status);
    static FakeReply dropped();
    // Bytes that are no HTTP answer, then the connection closes.
    static FakeReply notHttp();
    static FakeReply hanging();
    // An answer that starts at once and keeps coming, a byte at a time, but
    // never ends: the connection is never idle, only slow.
    static FakeReply trickling(int intervalMs);
    // A chunked JSON-looking body ("[0,0,0,…") that never ends and comes as
    // fast as the client takes it: only a size limit stops it.
    static FakeReply endlessChunked();
    // `body` sent gzip-compressed with "content-encoding: gzip".
    static FakeReply gzipped(int status, const QByteArray& body, const QByteArray& contentType = "application/json");
    // A small gzip body that inflates to `inflatedBytes` of blanks.
    static FakeReply gzipBomb(qint64 inflatedBytes);
    // gzip bytes of `data` (for hand-made broken ones).
    static QByteArray gzip(const QByteArray& data);

    FakeReply withDelay(int ms) const;
    FakeReply withHeader(const QByteArray& name, const QByteArray& value) const;
};

} // namespace pos::test
