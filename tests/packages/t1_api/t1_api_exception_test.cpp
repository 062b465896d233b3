#include "t1_api/t1_api_exception.h"

#include <gtest/gtest.h>

using t1api::Json;
using t1api::T1ApiException;

namespace {

struct FromResponseCase {
    const char* name;
    int status;
    QString body;
    std::optional<QString> headerRequestId;
    QString code;
    std::optional<QString> message;
    std::optional<QString> messageAr;
    std::optional<QString> messageEn;
    Json details;
    std::optional<QString> requestId;
};

const QString kHtml = QStringLiteral("<html>") + QString(2000 - 13, QLatin1Char('x')) + QStringLiteral("</html>");

std::vector<FromResponseCase> fromResponseCases()
{
    return {
        {"server_code_and_texts", 409,
         R"({"error":{"code":"shift.already_open","messageAr":"الوردية مفتوحة","messageEn":"Shift already open"}})",
         QStringLiteral("hdr-1"), "shift.already_open", std::nullopt, QStringLiteral("الوردية مفتوحة"),
         QStringLiteral("Shift already open"), nullptr, QStringLiteral("hdr-1")},
        {"code_only_has_no_texts", 422, R"({"error":{"code":"cart.invalid","details":{"line":2}}})", std::nullopt,
         "cart.invalid", std::nullopt, std::nullopt, std::nullopt, Json{{"line", 2}}, std::nullopt},
        {"message_only_gets_status_texts_and_body_request_id", 500,
         R"({"error":{"message":"boom","requestId":"body-7"}})", QStringLiteral("hdr-7"), "http.500",
         QStringLiteral("boom"), T1ApiException::httpAr(500), T1ApiException::httpEn(500), nullptr,
         QStringLiteral("body-7")},
        {"html_page_cut_to_500", 502, kHtml, std::nullopt, "http.502", std::nullopt, T1ApiException::httpAr(502),
         T1ApiException::httpEn(502), kHtml.left(500).toStdString(), std::nullopt},
        {"empty_body", 404, QString(), std::nullopt, "http.404", std::nullopt, T1ApiException::httpAr(404),
         T1ApiException::httpEn(404), nullptr, std::nullopt},
        {"json_array", 400, "[1,2]", std::nullopt, "http.400", std::nullopt, T1ApiException::httpAr(400),
         T1ApiException::httpEn(400), "[1,2]", std::nullopt},
        {"object_without_error", 403, R"({"message":"no"})", QStringLiteral("h"), "http.403", std::nullopt,
         T1ApiException::httpAr(403), T1ApiException::httpEn(403), R"({"message":"no"})", QStringLiteral("h")},
        {"numeric_code_is_no_code", 401, R"({"error":{"code":7}})", std::nullopt, "http.401", std::nullopt,
         T1ApiException::httpAr(401), T1ApiException::httpEn(401), nullptr, std::nullopt},
        {"empty_code_is_no_code_but_keeps_no_texts", 409, R"({"error":{"code":""}})", std::nullopt, "http.409",
         std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt},
    };
}

} // namespace

TEST(T1ApiExceptionTest, FromResponseReadsTheErrorBody)
{
    for (const FromResponseCase& c : fromResponseCases()) {
        SCOPED_TRACE(c.name);
        const T1ApiException e = T1ApiException::fromResponse(c.status, c.body, c.headerRequestId);
        EXPECT_EQ(e.status(), c.status);
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.message(), c.message);
        EXPECT_EQ(e.messageAr(), c.messageAr);
        EXPECT_EQ(e.messageEn(), c.messageEn);
        EXPECT_EQ(e.details(), c.details);
        EXPECT_EQ(e.requestId(), c.requestId);
        EXPECT_FALSE(e.cause().has_value());
        EXPECT_FALSE(e.isNetwork());
    }
}

TEST(T1ApiExceptionTest, StatusTextsCarryTheStatus)
{
    EXPECT_EQ(T1ApiException::httpEn(503), "The server returned an unexpected error (HTTP 503). Try again shortly.");
    EXPECT_EQ(T1ApiException::httpAr(503), "حدث خطأ غير متوقع من الخادم (HTTP 503). حاول مرة أخرى بعد قليل.");
}

TEST(T1ApiExceptionTest, MessageForPicksTheLanguageThenFallsBack)
{
    const T1ApiException both(400, "x.y", {.message = QStringLiteral("plain"), .messageAr = QStringLiteral("عربي"),
                                           .messageEn = QStringLiteral("English")});
    EXPECT_EQ(both.messageFor("en"), "English");
    EXPECT_EQ(both.messageFor("EN-gb"), "English");
    for (const char* lang : {"ar", "ur", "fil", "hi"})
        EXPECT_EQ(both.messageFor(lang), "عربي") << lang;

    const T1ApiException plainOnly(400, "x.y", {.message = QStringLiteral("plain")});
    EXPECT_EQ(plainOnly.messageFor("en"), "plain");
    EXPECT_EQ(plainOnly.messageFor("ar"), "plain");
    const T1ApiException arabicOnly(400, "x.y", {.messageAr = QStringLiteral("عربي")});
    EXPECT_EQ(arabicOnly.messageFor("en"), "عربي");

    const T1ApiException codeOnly = T1ApiException::fromResponse(422, R"({"error":{"code":"cart.invalid"}})", {});
    EXPECT_EQ(codeOnly.messageFor("en"), "cart.invalid");
    EXPECT_EQ(codeOnly.messageFor("ar"), "cart.invalid");
}

TEST(T1ApiExceptionTest, NetworkErrorFormAndText)
{
    const T1ApiException e = T1ApiException::network(QStringLiteral("ConnectionRefusedError"));
    EXPECT_TRUE(e.isNetwork());
    EXPECT_EQ(e.status(), 0);
    EXPECT_EQ(e.code(), "network.unreachable");
    EXPECT_EQ(e.message(), e.messageAr());
    EXPECT_EQ(e.messageAr(), "تعذّر الاتصال بالخادم. تأكد من الإنترنت ثم حاول مرة أخرى.");
    EXPECT_EQ(e.toString(),
              "T1ApiException(0 network.unreachable: Could not reach the server. Check the internet connection and "
              "try again. cause=ConnectionRefusedError)");
    EXPECT_STREQ(e.what(), e.toString().toStdString().c_str());
}

TEST(T1ApiExceptionTest, ToStringShowsRequestIdAndFallsBackToOtherTexts)
{
    const T1ApiException e(409, "shift.open", {.messageAr = QStringLiteral("عربي"), .requestId = QStringLiteral("r1")});
    EXPECT_EQ(e.toString(), "T1ApiException(409 shift.open: عربي [requestId=r1])");
    const T1ApiException bare(422, "a.b");
    EXPECT_EQ(bare.toString(), "T1ApiException(422 a.b)");
}

TEST(T1ApiExceptionTest, InvalidAnswerKeepsStatusAndReadingError)
{
    const T1ApiException e = T1ApiException::invalid(200, QStringLiteral("AuthResult.ok is required but missing"),
                                                     QStringLiteral("r9"));
    EXPECT_EQ(e.code(), "response.invalid");
    EXPECT_EQ(e.status(), 200);
    EXPECT_EQ(e.messageEn(), "The server sent an unexpected response. Update the app and try again.");
    EXPECT_EQ(e.messageAr(), "وصل رد غير متوقع من الخادم. حدّث التطبيق ثم حاول مرة أخرى.");
    EXPECT_FALSE(e.message().has_value());
    EXPECT_EQ(e.details(), "AuthResult.ok is required but missing");
    EXPECT_EQ(e.requestId(), "r9");
}
