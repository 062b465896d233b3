#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace t1api {

// The cookies of one client, in memory for the client's life: name → value in
// the order they first arrived. Domain, path, flags and future expiry dates
// are not kept; the jar only ever talks to its one back office.
class T1CookieJar {
public:
    // Takes a "set-cookie" answer header. Several cookies may arrive in one
    // value, joined by commas (or by line feeds, as Qt joins repeated
    // headers). An empty value, "Max-Age" ≤ 0 or an "Expires" date in 1970
    // deletes the cookie; a malformed piece is skipped.
    void capture(const QString& setCookie);

    // "name=value; name2=value2", or nothing when the jar is empty.
    std::optional<QString> header() const;

    bool isEmpty() const { return m_cookies.isEmpty(); }
    int size() const { return int(m_cookies.size()); }
    std::optional<QString> value(const QString& name) const;

    // Bounds as browsers keep them, so a hostile answer cannot make every
    // later request carry thousands of cookies: at most kMaxCookies (a new
    // one pushes out the oldest), each at most kMaxCookieBytes of name and
    // value in UTF-8 (a bigger one is ignored, the one it would replace kept).
    static constexpr int kMaxCookies = 50;
    static constexpr int kMaxCookieBytes = 4096;

private:
    void captureOne(const QString& piece);

    QList<QPair<QString, QString>> m_cookies;
};

} // namespace t1api
