/*
 * Turns set-cookie header text into an ordered list of name and value pairs and renders that list
 * back as one request header. The text is cut at line feeds, then at commas that start a new
 * cookie, and captureOne applies the pieces one by one, so a later piece wins over an earlier one
 * of the same name. A piece ends up replacing, adding or removing one entry, or is dropped without
 * touching the list.
 */
#include "t1_api/t1_cookie_jar.h"

#include <QRegularExpression>

namespace t1api {

void T1CookieJar::capture(const QString& setCookie)
{
    // A comma starts a new cookie only when a cookie name and "=" follow, so
    // the comma inside "Expires=Thu, 01 Jan 1970 …" does not split.
    static const QRegularExpression cookieBoundary(
        QStringLiteral(R"(,(?=\s*[!#$%&'*+\-.^_`|~0-9A-Za-z]+=))"));
    const QStringList lines = setCookie.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList pieces = line.split(cookieBoundary);
        for (const QString& piece : pieces)
            captureOne(piece);
    }
}

void T1CookieJar::captureOne(const QString& piece)
{
    const QStringList parts = piece.split(QLatin1Char(';'));
    const QString first = parts.value(0).trimmed();
    const qsizetype eq = first.indexOf(QLatin1Char('='));
    // The index is -1 without a "=" and 0 when nothing stands before it; neither piece names a
    // cookie. Cutting at the first "=" keeps later ones in the value: "a=b=c" gives the name a and
    // the value b=c.
    if (eq < 1)
        return;
    const QString name = first.left(eq).trimmed();
    QString value = first.mid(eq + 1).trimmed();
    if (name.isEmpty())
        return;
    // The size check keeps a value of one lone quote from counting as both ends. A value of two
    // quotes becomes empty here, so it deletes the cookie below.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);

    // An empty value passes whatever the length of its name, because it stores nothing and only
    // asks for a deletion.
    if (!value.isEmpty() && name.toUtf8().size() + value.toUtf8().size() > kMaxCookieBytes)
        return;

    bool remove = value.isEmpty();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString attribute = parts[i].trimmed().toLower();
        if (attribute.startsWith(QLatin1String("max-age="))) {
            bool ok = false;
            const qlonglong seconds = attribute.mid(8).toLongLong(&ok);
            // A number that does not parse leaves the decision as it was, so "max-age=abc" neither
            // deletes the cookie nor cancels a deletion.
            if (ok && seconds <= 0)
                remove = true;
        } else if (attribute.startsWith(QLatin1String("expires="))) {
            // Only the conventional "deleted" date counts: the till's own clock
            // may be wrong, so other dates are not compared with it.
            if (attribute.contains(QLatin1String("1970")))
                remove = true;
        }
    }

    // An update keeps the cookie's place in the list, so it does not count as newer when the
    // oldest is pushed out. Removing inside the loop is fine because the method returns straight
    // after.
    for (qsizetype i = 0; i < m_cookies.size(); ++i) {
        if (m_cookies[i].first == name) {
            if (remove)
                m_cookies.removeAt(i);
            else
                m_cookies[i].second = value;
            return;
        }
    }
    if (remove)
        return;
    if (m_cookies.size() >= kMaxCookies)
        m_cookies.removeFirst();
    m_cookies.append({name, value});
}

std::optional<QString> T1CookieJar::header() const
{
    if (m_cookies.isEmpty())
        return std::nullopt;
    QStringList parts;
    for (const auto& [name, value] : m_cookies)
        parts.append(name + QLatin1Char('=') + value);
    return parts.join(QStringLiteral("; "));
}

std::optional<QString> T1CookieJar::value(const QString& name) const
{
    for (const auto& [n, v] : m_cookies) {
        if (n == name)
            return v;
    }
    return std::nullopt;
}

} // namespace t1api
