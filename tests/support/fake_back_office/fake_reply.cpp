/*
 * Builds the plain answers and the simple faults as values: each factory starts from a default
 * FakeReply and sets the fields that make its case. The error answer is assembled as JSON and goes
 * through the same path as any JSON reply, while pages and empty answers go through the raw one.
 * The with-functions return changed copies, so calls can be chained and a reply kept by a test
 * stays as it was.
 */
#include "fake_back_office/fake_reply.h"

namespace pos::test {

FakeReply FakeReply::json(const nlohmann::ordered_json& body, int status)
{
    FakeReply reply;
    reply.status = status;
    reply.body = QByteArray::fromStdString(body.dump());
    return reply;
}

FakeReply FakeReply::error(int status, const QString& code, const QString& messageAr, const QString& messageEn,
                           const nlohmann::ordered_json& details)
{
    nlohmann::ordered_json err{{"code", code.toStdString()}};
    if (!messageAr.isEmpty())
        err["messageAr"] = messageAr.toStdString();
    if (!messageEn.isEmpty())
        err["messageEn"] = messageEn.toStdString();
    // The default argument is a null value, which leaves the key out; an empty object passed on
    // purpose is still sent.
    if (!details.is_null())
        err["details"] = details;
    return json(nlohmann::ordered_json{{"error", err}}, status);
}

FakeReply FakeReply::raw(int status, const QByteArray& body, const QByteArray& contentType)
{
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}

FakeReply FakeReply::html(int status, const QByteArray& page)
{
    return raw(status, page, "text/html; charset=utf-8");
}

FakeReply FakeReply::empty(int status)
{
    // The empty content type replaces the default "application/json", which a body-less answer
    // must not claim.
    return raw(status, {}, {});
}

FakeReply FakeReply::dropped()
{
    FakeReply reply;
    reply.drop = true;
    return reply;
}

FakeReply FakeReply::notHttp()
{
    FakeReply reply;
    reply.wire = "\x16\x03\x01 garbled line noise\r\n\r\n";
    return reply;
}

FakeReply FakeReply::hanging()
{
    FakeReply reply;
    reply.hang = true;
    return reply;
}

FakeReply FakeReply::trickling(int intervalMs)
{
    FakeReply reply;
    reply.trickleMs = intervalMs;
    return reply;
}

FakeReply FakeReply::withDelay(int ms) const
{
    FakeReply copy = *this;
    copy.delayMs = ms;
    return copy;
}

FakeReply FakeReply::withHeader(const QByteArray& name, const QByteArray& value) const
{
    FakeReply copy = *this;
    // Appends without looking for the name, so adding one twice keeps both entries in order.
    copy.headers.append({name, value});
    return copy;
}

} // namespace pos::test
