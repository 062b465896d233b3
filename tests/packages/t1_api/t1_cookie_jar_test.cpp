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
    jar.capture(QStringLiteral("sid=abc, theme=dark, lang=ar"));
    jar.capture(QStringLiteral("sid=xyz"));
    EXPECT_EQ(jar.header(), "sid=xyz; theme=dark; lang=ar");

    struct Case {
        const char* name;
        QString setCookie;
    };
    const Case deletions[] = {
        {"empty_value_max_age_0", QStringLiteral("sid=; Max-Age=0")},
        {"negative_max_age", QStringLiteral("theme=dark; max-age=-1")},
        {"expired_in_1970", QStringLiteral("lang=ar; Expires=Thu, 01 Jan 1970 00:00:00 GMT")},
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
