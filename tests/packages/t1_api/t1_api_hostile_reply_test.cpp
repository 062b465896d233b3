// Replies a broken or hostile back office can send: too deep, too big,
// endless, compressed badly, in broken UTF-8, with thousands of cookies.
// Each must end as a clear T1ApiException and leave the till running.
#include "t1_api/t1_api_client.h"
#include "t1_api/t1_json_parse.h"

#include "async_wait.h"
#include "fake_back_office/fake_back_office.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using pos::test::FakeBackOffice;
using pos::test::FakeReply;
using t1api::Json;
using t1api::T1ApiClient;
using t1api::T1ApiException;

namespace {

QByteArray nested(int depth, const QByteArray& inner = "1")
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

class HostileReplyTest : public ::testing::Test {
protected:
    HostileReplyTest()
        : client(office.baseUrl(), QStringLiteral("ar"), 20s, /*useCookies=*/true)
    {
    }

    // The call's exception; a failed expectation when it succeeds or throws
    // anything else.
    T1ApiException failureOf(QCoro::Task<Json> task, std::chrono::milliseconds deadline = 30s)
    {
        try {
            pos::test::await(std::move(task), deadline);
        } catch (const T1ApiException& e) {
            return e;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a T1ApiException: " << e.what();
            return T1ApiException(-1, QStringLiteral("other"));
        }
        ADD_FAILURE() << "the call did not fail";
        return T1ApiException(-1, QStringLiteral("none"));
    }

    T1ApiException failureOf(const QByteArray& method, const QString& path, t1api::T1RequestOptions options = {})
    {
        return failureOf(client.request(method, path, std::move(options)));
    }

    FakeBackOffice office;
    T1ApiClient client;
};

} // namespace

TEST(JsonDepthTest, CountsOnlyBracketsOutsideStrings)
{
    struct Case {
        const char* name;
        QByteArray text;
        bool tooDeep;
    };
    const Case cases[] = {
        {"at_the_limit", nested(t1api::kMaxJsonDepth), false},
        {"one_beyond", nested(t1api::kMaxJsonDepth + 1), true},
        {"objects", QByteArray("{\"a\":").repeated(300) + "1" + QByteArray("}").repeated(300), true},
        {"brackets_in_a_string", "[\"" + QByteArray(1000, '[') + "\"]", false},
        {"escaped_quote_keeps_the_string", "[\"\\\"" + QByteArray(1000, '{') + "\"]", false},
        {"siblings_do_not_add_up", QByteArray("[[]],").repeated(1000), false},
        {"unbalanced_closers", QByteArray(1000, ']') + nested(10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t1api::jsonTooDeep(std::string_view(c.text.constData(), size_t(c.text.size()))), c.tooDeep);
    }
    EXPECT_THROW(t1api::parseJsonBounded(nested(50000).toStdString()), t1api::JsonTooDeep);
    EXPECT_EQ(t1api::parseJsonBounded("[[1]]"), Json::parse("[[1]]"));
}

TEST_F(HostileReplyTest, DeepNestingIsResponseInvalidEverywhere)
{
    // 50,000 levels used to end the process by stack overflow.
    for (const int depth : {t1api::kMaxJsonDepth + 1, 50000}) {
        SCOPED_TRACE(depth);
        office.scriptOnce("/v1/deep", FakeReply::raw(200, nested(depth), "application/json"));
        T1ApiException e = failureOf("GET", "/v1/deep");
        EXPECT_EQ(e.code(), "response.invalid");
        EXPECT_EQ(e.status(), 200);

        office.scriptOnce("/v1/deep", FakeReply::raw(401, "{\"error\":" + nested(depth) + "}", "application/json"));
        e = failureOf("GET", "/v1/deep");
        EXPECT_EQ(e.code(), "response.invalid");
        EXPECT_EQ(e.status(), 401);

        office.scriptOnce("/v1/auth/login", FakeReply::raw(200, "{\"ok\":true,\"x\":" + nested(depth) + "}"));
        try {
            t1api::Login login{QStringLiteral("a"), QStringLiteral("b")};
            pos::test::await(client.authLogin(login));
            ADD_FAILURE() << "a deep sign-in reply was accepted";
        } catch (const T1ApiException& signIn) {
            EXPECT_EQ(signIn.code(), "response.invalid");
        }
    }
    office.scriptOnce("/v1/deep", FakeReply::raw(200, nested(t1api::kMaxJsonDepth), "application/json"));
    EXPECT_TRUE(pos::test::await(client.request("GET", "/v1/deep")).is_array());
    // Brackets in a text answer are no JSON at all.
    office.scriptOnce("/v1/text", FakeReply::raw(200, QByteArray(5000, '['), "text/plain"));
    EXPECT_EQ(pos::test::await(client.request("GET", "/v1/text")), Json(std::string(5000, '[')));
}

TEST_F(HostileReplyTest, RepliesPastTheirLimitAreRefused)
{
    // Declared and undeclared sizes: the ordinary limit refuses what the
    // generous one, asked for by a bulk call, takes.
    const QByteArray big = "[\"" + QByteArray(t1api::kReplyLimit, 'x') + "\"]";
    office.script("/v1/big", FakeReply::raw(200, big, "application/json"));
    EXPECT_EQ(failureOf("GET", "/v1/big").code(), "response.invalid");
    EXPECT_EQ(failureOf("GET", "/v1/big", {.replyLimit = 1000}).code(), "response.invalid");
    const Json bulk = pos::test::await(client.request("GET", "/v1/big", {.replyLimit = t1api::kBulkReplyLimit}));
    EXPECT_EQ(bulk[0].get_ref<const std::string&>().size(), size_t(t1api::kReplyLimit));
    // An error answer is held to the same limit.
    office.script("/v1/big-error", FakeReply::raw(500, big, "text/html"));
    T1ApiException e = failureOf("GET", "/v1/big-error");
    EXPECT_EQ(e.code(), "response.invalid");
    EXPECT_EQ(e.status(), 500);
}

TEST_F(HostileReplyTest, EndlessBodiesAreCutAtTheLimit)
{
    // An endless chunked body used to fill memory until the process died.
    office.script("/v1/endless", FakeReply::endlessChunked());
    T1ApiException e = failureOf("GET", "/v1/endless");
    EXPECT_EQ(e.code(), "response.invalid");
    EXPECT_EQ(e.status(), 200);
    EXPECT_TRUE(e.details().dump().find("larger than") != std::string::npos) << e.details().dump();
    // The generous limit stops it too; reading that far takes a while on a
    // busy machine (and under the sanitizers), so this call gets a client
    // with a longer time limit.
    T1ApiClient patient(office.baseUrl(), QStringLiteral("ar"), 100s, /*useCookies=*/true);
    e = failureOf(patient.request("GET", "/v1/endless", {.replyLimit = t1api::kBulkReplyLimit}), 110s);
    EXPECT_EQ(e.code(), "response.invalid");
}

TEST_F(HostileReplyTest, CompressedBodiesAreReadOrRefused)
{
    office.scriptOnce("/v1/z", FakeReply::gzipped(200, R"({"ok":true})"));
    EXPECT_EQ(pos::test::await(client.request("GET", "/v1/z")), (Json{{"ok", true}}));

    // A 100 MB bomb used to come back as a successful empty answer.
    office.scriptOnce("/v1/z", FakeReply::gzipBomb(100 * 1024 * 1024));
    T1ApiException e = failureOf("GET", "/v1/z");
    EXPECT_EQ(e.code(), "response.invalid");
    office.scriptOnce("/v1/z", FakeReply::gzipBomb(100 * 1024 * 1024));
    EXPECT_EQ(failureOf("GET", "/v1/z", {.replyLimit = t1api::kBulkReplyLimit}).code(), "response.invalid");
    // A big catalog page compresses well; within the bulk limit it is read.
    const QByteArray page = "[\"" + QByteArray(12 * 1024 * 1024, 'x') + "\"]";
    office.scriptOnce("/v1/z", FakeReply::gzipped(200, page));
    const Json read = pos::test::await(client.request("GET", "/v1/z", {.replyLimit = t1api::kBulkReplyLimit}));
    EXPECT_EQ(read[0].get_ref<const std::string&>().size(), size_t(12 * 1024 * 1024));

    QByteArray broken = FakeReply::gzip(QByteArray(R"({"ok":true,"pad":")") + QByteArray(2000, 'a') + "\"}");
    for (qsizetype i = 12; i < broken.size() - 8; i += 7)
        broken[i] = char(broken[i] ^ 0x5a);
    const FakeReply corrupt = FakeReply::raw(200, broken, "application/json").withHeader("content-encoding", "gzip");
    const FakeReply truncated =
        FakeReply::raw(200, FakeReply::gzip(R"({"ok":true})").left(15), "application/json").withHeader("content-encoding", "gzip");
    // Encodings the client did not ask for cannot be read.
    const FakeReply unknown = FakeReply::raw(200, "{}", "application/json").withHeader("content-encoding", "br");
    for (const FakeReply& reply : {corrupt, truncated, unknown}) {
        office.scriptOnce("/v1/z", reply);
        e = failureOf("GET", "/v1/z");
        EXPECT_EQ(e.code(), "response.invalid");
        EXPECT_EQ(e.status(), 200);
    }
}

TEST_F(HostileReplyTest, EveryDeflateFormIsRead)
{
    const QByteArray body = R"({"ok":true,"name":"قهوة"})";
    const QByteArray zlib = qCompress(body).mid(4); // qCompress puts the length first
    const QByteArray bare = zlib.mid(2).chopped(4); // without zlib header and checksum
    const QByteArray twoMembers = FakeReply::gzip(R"({"ok":)") + FakeReply::gzip("true}");
    struct Case {
        const char* name;
        QByteArray encoding;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"deflate_zlib", "deflate", zlib},
        {"deflate_bare", "deflate", bare},
        {"gzip_two_members", "gzip", twoMembers},
        {"identity", "identity", body},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        office.scriptOnce("/v1/z", FakeReply::raw(200, c.bytes, "application/json").withHeader("content-encoding", c.encoding));
        const Json read = pos::test::await(client.request("GET", "/v1/z"));
        EXPECT_EQ(read.value("ok", false), true);
    }
    // The request says which encodings the client reads.
    EXPECT_EQ(office.lastRequest().header("accept-encoding"), "gzip, deflate");
}

TEST_F(HostileReplyTest, BrokenUtf8IsNeverReadAsAnotherEncoding)
{
    // The code used to come out as "bad.ÿ" (Latin-1).
    office.scriptOnce("/v1/u", FakeReply::raw(400, "{\"error\":{\"code\":\"bad.\xff\"}}", "application/json"));
    T1ApiException e = failureOf("GET", "/v1/u");
    EXPECT_EQ(e.status(), 400);
    EXPECT_EQ(e.code(), QStringLiteral("bad.") + QChar(QChar::ReplacementCharacter));

    for (const QByteArray& type : {QByteArray("application/json"), QByteArray("text/plain"), QByteArray()}) {
        SCOPED_TRACE(type.toStdString());
        office.scriptOnce("/v1/u", FakeReply::raw(200, "{\"name\":\"caf\xe9\"}", type));
        e = failureOf("GET", "/v1/u");
        EXPECT_EQ(e.code(), "response.invalid");
        EXPECT_EQ(e.status(), 200);
    }

    // A charset the answer names is honoured.
    office.scriptOnce("/v1/u", FakeReply::raw(200, "caf\xe9", "text/plain; charset=iso-8859-1"));
    EXPECT_EQ(pos::test::await(client.request("GET", "/v1/u")), Json("café"));
}

TEST_F(HostileReplyTest, ThousandsOfCookiesAreNotAllKept)
{
    FakeReply reply = FakeReply::json(Json::object());
    for (int i = 0; i < 5000; ++i)
        reply = reply.withHeader("set-cookie", "c" + QByteArray::number(i) + "=v");
    office.scriptOnce("/v1/c", reply);
    try {
        pos::test::await(client.request("GET", "/v1/c"));
    } catch (const T1ApiException&) {
        // Qt may refuse so many headers outright; either way nothing piles up.
    }
    EXPECT_LE(client.cookies().size(), t1api::T1CookieJar::kMaxCookies);
}
