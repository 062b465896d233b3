/*
 * Reads a received request for the route handlers: headers, bearer token, query values and JSON
 * body. Nothing is cached or changed; each call works from the raw fields again, and missing or
 * malformed input comes back as an empty or null value instead of an exception.
 */
#include "fake_back_office/fake_request.h"

#include <QUrl>

namespace pos::test {
namespace {

QString formDecode(QByteArray part)
{
    // Has to come before percent-decoding: "a+b%2Bc" becomes "a b+c", while the other order would
    // turn the encoded plus into a blank too.
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

} // namespace

std::optional<QByteArray> FakeRequest::header(const QByteArray& name) const
{
    // Lowers the asked name alone; the stored names must already be in lower case. The first match
    // wins when a header is repeated.
    const QByteArray lower = name.toLower();
    for (const auto& [n, v] : headers) {
        if (n == lower)
            return v;
    }
    return std::nullopt;
}

QString FakeRequest::bearer() const
{
    const QByteArray value = header("authorization").value_or(QByteArray());
    if (!value.startsWith("Bearer "))
        return {};
    return QString::fromUtf8(value.mid(7)).trimmed();
}

QStringList FakeRequest::queryValues(const QString& name) const
{
    QStringList out;
    if (rawQuery.isEmpty())
        return out;
    for (const QByteArray& pair : rawQuery.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QString key = formDecode(eq < 0 ? pair : pair.left(eq));
        // A name without "=" still counts as present, with an empty value.
        if (key == name)
            out.append(eq < 0 ? QString() : formDecode(pair.mid(eq + 1)));
    }
    return out;
}

std::optional<QString> FakeRequest::queryValue(const QString& name) const
{
    const QStringList values = queryValues(name);
    if (values.isEmpty())
        return std::nullopt;
    return values.first();
}

Json FakeRequest::json() const
{
    if (body.isEmpty())
        return nullptr;
    // With exceptions off, bad input yields a discarded value, which is turned into null below.
    Json parsed = Json::parse(body.toStdString(), nullptr, /*allow_exceptions=*/false);
    return parsed.is_discarded() ? Json() : parsed;
}

} // namespace pos::test
