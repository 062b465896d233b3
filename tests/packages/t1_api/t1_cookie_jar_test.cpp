#include "t1_api/t1_cookie_jar.h"

#include <gtest/gtest.h>

using t1api::T1CookieJar;

TEST(T1CookieJarTest, CapturesSeveralCookiesOfOneHeader)
{
    T1CookieJar jar;
    EXPECT_FALSE(jar.header().has_value());
    jar.capture(QStringLiteral("sid=abc; Path=/; HttpOnly, theme=\"dark\"; Max-Age=3600"));
    EXPECT_EQ(jar.header(), "sid=abc; theme=dark");
}

TEST(T1CookieJarTest, CommaInsideAnExpiryDateDoesNotSplit)
{
    T1CookieJar jar;
    jar.capture(QStringLiteral("a=1; Expires=Wed, 21 Oct 2099 07:28:00 GMT, b=2"));
    EXPECT_EQ(jar.header(), "a=1; b=2");
}

TEST(T1CookieJarTest, RepeatedHeadersJoinedByLineFeeds)
{
    // Qt joins repeated Set-Cookie headers with "\n".
    T1CookieJar jar;
    jar.capture(QStringLiteral("a=1; Path=/\nb=2; HttpOnly"));
    EXPECT_EQ(jar.header(), "a=1; b=2");
}

TEST(T1CookieJarTest, ReplacingKeepsThePlaceAndDeletingRemoves)
{
    T1CookieJar jar;
    jar.capture(QStringLiteral("sid=abc, theme=dark, lang=ar, cart=7"));
    jar.capture(QStringLiteral("sid=xyz"));
    EXPECT_EQ(jar.header(), "sid=xyz; theme=dark; lang=ar; cart=7");

    struct Case {
        const char* name;
        QString setCookie;
    };
    const Case deletions[] = {
        {"empty_value_max_age_0", QStringLiteral("sid=; Max-Age=0")},
        {"negative_max_age", QStringLiteral("theme=dark; max-age=-1")},
        {"expired_in_1970", QStringLiteral("lang=ar; Expires=Thu, 01 Jan 1970 00:00:00 GMT")},
        {"max_age_0_with_a_value", QStringLiteral("cart=8; Max-Age=0")},
    };
    for (const Case& c : deletions) {
        SCOPED_TRACE(c.name);
        const int before = jar.size();
        jar.capture(c.setCookie);
        EXPECT_EQ(jar.size(), before - 1);
    }
    EXPECT_FALSE(jar.header().has_value());
}

TEST(T1CookieJarTest, IgnoresMalformedPiecesAndUnknownAttributes)
{
    T1CookieJar jar;
    jar.capture(QStringLiteral("=nameless; Path=/"));
    jar.capture(QStringLiteral("novalue"));
    jar.capture(QStringLiteral("keep=1; Max-Age=soon; Secure; SameSite=Lax"));
    jar.capture(QStringLiteral("empty=\"\""));
    EXPECT_EQ(jar.header(), "keep=1");
    EXPECT_EQ(jar.value(QStringLiteral("keep")), "1");
}

TEST(T1CookieJarTest, KeepsABoundedNumberOfBoundedCookies)
{
    // A hostile answer with thousands of cookies must not make every later
    // request carry them all: as browsers do, the jar keeps a limited number
    // (the oldest give way) and ignores a cookie that is too big.
    T1CookieJar jar;
    QStringList many;
    for (int i = 0; i < 5000; ++i)
        many.append(QStringLiteral("c%1=v%1").arg(i));
    jar.capture(many.join(QLatin1Char('\n')));
    EXPECT_EQ(jar.size(), T1CookieJar::kMaxCookies);
    EXPECT_EQ(jar.value(QStringLiteral("c4999")), "v4999");
    EXPECT_FALSE(jar.value(QStringLiteral("c0")).has_value());

    T1CookieJar small;
    small.capture(QStringLiteral("sid=abc"));
    small.capture(QStringLiteral("big=") + QString(T1CookieJar::kMaxCookieBytes, QLatin1Char('x')));
    small.capture(QStringLiteral("sid=") + QString(T1CookieJar::kMaxCookieBytes, QLatin1Char('y')));
    EXPECT_EQ(small.header(), "sid=abc");
    const QString fits = QString(T1CookieJar::kMaxCookieBytes - 4, QLatin1Char('z'));
    small.capture(QStringLiteral("fit=") + fits);
    EXPECT_EQ(small.value(QStringLiteral("fit")), fits);
}
