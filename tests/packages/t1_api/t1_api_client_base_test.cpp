/*
 * Runs T1ApiClient against a fake back office and checks both ends of the exchange: what the
 * server recorded, and the Json or T1ApiException that came back. A test scripts an answer for a
 * path, drives the request coroutine to its end with await, then looks at the result and at
 * office.lastRequest(). The script has to be in place before the request goes out. Token, cookies,
 * time limit, scripts and recorded requests last through a test, so the order of its steps
 * matters, but the fixture builds a new office and client for the next one. The URL and header
 * tests build their own clients and send nothing.
 */
#include "t1_api/t1_api_client.h"

#include "async_wait.h"
#include "fake_back_office/fake_back_office.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using pos::test::FakeBackOffice;
using pos::test::FakeReply;
using pos::test::FakeRequest;
using t1api::Json;
using t1api::T1ApiClient;
using t1api::T1ApiException;

namespace {

// Runs the task to its end and returns the T1ApiException it threw, so that a test can check
// several of its properties. A task that succeeds is recorded as a failure, and an exception built
// with -1 is returned so that the test can go on. Exceptions of other types are not caught here
// and fail the test by themselves.
T1ApiException failureOf(QCoro::Task<Json> task)
{
    try {
        // A QCoro::Task can be moved but not copied, so it is handed over to await.
        pos::test::await(std::move(task));
    } catch (const T1ApiException& e) {
        return e;
    }
    ADD_FAILURE() << "the call did not fail";
    return T1ApiException(-1, QStringLiteral("none"));
}

class ClientTest : public ::testing::Test {
protected:
    ClientTest()
        : client(office.baseUrl(), QStringLiteral("ar"), 5s, /*useCookies=*/true)
    {
        // A plain answer on /v1/b for the whole fixture. Tests use it as the next request after
        // the one that matters, to see which headers the client sends now, and as the target of
        // redirects.
        office.script("/v1/b", FakeReply::json(Json::object()));
    }

    // For calls that should succeed: a T1ApiException is not caught here and fails the test. Where
    // a failure is expected, failureOf is used instead.
    Json get(const QString& path, t1api::T1RequestOptions options = {})
    {
        return pos::test::await(client.request("GET", path, std::move(options)));
    }

    // Must stay above client: members are built in the order of declaration, and client's
    // initializer asks office for its base URL. They are destroyed in reverse, so the server
    // outlives the client that talks to it.
    FakeBackOffice office;
    T1ApiClient client;
};

} // namespace

TEST(T1ApiUrlTest, JoinsBasePathAndEncodesTheQueryAsForm)
{
    // The base ends in a slash and the path begins with one, yet they must join with a single
    // slash: "/api/" and "/v1/me" give "/api/v1/me". User, password and port of the base are kept.
    T1ApiClient withPath(QUrl(QStringLiteral("https://user:pw@api.example.com:8443/api/")), "ar", 1s, false);
    EXPECT_EQ(withPath.buildUri("/v1/me").toString(QUrl::FullyEncoded), "https://user:pw@api.example.com:8443/api/v1/me");
    T1ApiClient bare(QUrl(QStringLiteral("https://api.example.com")), "ar", 1s, false);
    EXPECT_EQ(bare.buildUri("/v1/me").toString(QUrl::FullyEncoded), "https://api.example.com/v1/me");

    Json query = Json::object();
    query["status"] = "open";
    // A list repeats its key once for each entry and skips the null one, so [1, null, 2] gives
    // ids=1&ids=2. A null value and an empty list write nothing at all. Keys keep the order in
    // which they were added, which is why status comes before ids.
    query["ids"] = Json::array({1, nullptr, 2});
    query["x"] = nullptr;
    query["tags"] = Json::array();
    EXPECT_EQ(bare.buildUri("/v1/a", query).query(QUrl::FullyEncoded), "status=open&ids=1&ids=2");
    // An empty object has to leave the URL without a query, exactly as when none is passed, not
    // with a bare question mark at its end.
    EXPECT_FALSE(bare.buildUri("/v1/a", Json::object()).hasQuery());
    EXPECT_FALSE(bare.buildUri("/v1/a").hasQuery());

    Json text = Json::object();
    // In form encoding a blank is written as a plus sign, so a real plus must become %2B or it
    // would be read back as a blank. The letter é is two bytes in UTF-8, hence %C3%A9.
    text["q"] = "a b+c&d=é";
    text["n"] = 1.5;
    text["f"] = false;
    EXPECT_EQ(bare.buildUri("/v1/a", text).query(QUrl::FullyEncoded), "q=a+b%2Bc%26d%3D%C3%A9&n=1.5&f=false");
}

TEST(T1ApiHeadersTest, DefaultsExtrasTokenAndCookies)
{
    T1ApiClient client(QUrl(QStringLiteral("https://api.example.com")), "en", 1s, true);
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    // The second argument tells whether a body goes along, and it alone adds content-type here.
    // The third is the tenant: the null string and the missing value used below send no
    // x-t1-tenant. The lists are compared whole, so the order of the headers is checked too.
    EXPECT_EQ(client.buildHeaders({}, true, QStringLiteral("t-1")),
              (Headers{{"accept", "application/json"}, {"content-type", "application/json"}, {"x-t1-client", "pos"},
                       {"x-t1-tenant", "t-1"}, {"accept-language", "en"}}));
    // A header given without a value is not sent, and leaves a default of
    // that name in place (the bearer token, the language).
    EXPECT_EQ(client.buildHeaders({{"Authorization", std::nullopt}, {"Accept", std::nullopt}}, false, QString()),
              (Headers{{"accept", "application/json"}, {"x-t1-client", "pos"}, {"accept-language", "en"}}));
    client.setToken(QStringLiteral("tok"));
    EXPECT_EQ(client.buildHeaders({{"authorization", std::nullopt}, {"Accept-Language", std::nullopt}}, false,
                                  std::nullopt),
              (Headers{{"accept", "application/json"}, {"x-t1-client", "pos"}, {"authorization", "Bearer tok"},
                       {"accept-language", "en"}}));
    // Given with a value, the header is sent as it stands, even though the client holds a token of
    // its own.
    EXPECT_TRUE(client.buildHeaders({{"authorization", QStringLiteral("Bearer staff")}}, false, std::nullopt)
                    .contains(QPair<QByteArray, QByteArray>{"authorization", "Bearer staff"}));
    // An empty token and a null language count as not set. Neither header may appear, not even as
    // a "Bearer" with nothing after it.
    client.setToken(QStringLiteral(""));
    client.setAcceptLanguage(QString());
    EXPECT_EQ(client.buildHeaders({}, false, std::nullopt), (Headers{{"accept", "application/json"}, {"x-t1-client", "pos"}}));
}

TEST_F(ClientTest, SendsTheStandardRequest)
{
    office.script("/v1/echo", FakeReply::json(Json{{"ok", true}}));
    client.setToken(QStringLiteral("tok-1"));
    t1api::T1RequestOptions options;
    // The Arabic name shows that text beyond ASCII goes out as UTF-8: the server has to read back
    // the same string.
    options.body = Json{{"name", "قهوة"}};
    options.hasBody = true;
    options.tenantId = QStringLiteral("t-9");
    options.headers = {{"x-t1-device", QStringLiteral("dev-1")}};
    options.query = Json{{"since", "2026-01-01 10:00"}};
    EXPECT_EQ(pos::test::await(client.request("POST", "/v1/echo", options)), (Json{{"ok", true}}));

    const FakeRequest r = office.lastRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/v1/echo");
    // The raw query shows the encoding on the wire, with the blank as a plus and the colon as %3A.
    // The next check shows that the server decodes it to the text given above.
    EXPECT_EQ(r.rawQuery, "since=2026-01-01+10%3A00");
    EXPECT_EQ(r.queryValue("since"), "2026-01-01 10:00");
    EXPECT_EQ(r.header("authorization"), "Bearer tok-1");
    EXPECT_EQ(r.header("x-t1-client"), "pos");
    EXPECT_EQ(r.header("x-t1-tenant"), "t-9");
    EXPECT_EQ(r.header("x-t1-device"), "dev-1");
    EXPECT_EQ(r.header("accept-language"), "ar");
    // On the wire the content type also carries the charset, which the list from buildHeaders does
    // not show.
    EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(r.json(), (Json{{"name", "قهوة"}}));

    // hasBody alone decides: a null body is sent as "null", none is not sent.
    options = {};
    options.hasBody = true;
    pos::test::await(client.request("PUT", "/v1/echo", options));
    EXPECT_EQ(office.lastRequest().body, "null");
    get("/v1/echo");
    EXPECT_TRUE(office.lastRequest().body.isEmpty());
    EXPECT_FALSE(office.lastRequest().hasHeader("content-type"));
}

TEST_F(ClientTest, DecodesAnswersByContentTypeAndFirstCharacter)
{
    struct Case {
        const char* name;
        FakeReply reply;
        Json expected;
    };
    // With a JSON content type the body is parsed even when it is a bare 42 or "hi", and a body of
    // blanks gives null. Without a type the first character after any blanks decides: " {" is
    // parsed, while "OK" stays text. Under text/plain nothing is parsed or trimmed, so " 42 "
    // remains a string with its blanks. The last case has a single byte that is an Arabic letter
    // in windows-1256 and would not be valid UTF-8, so the named charset has to be used.
    const Case cases[] = {
        {"no_content_204", FakeReply::empty(204), nullptr},
        {"blank_200", FakeReply::raw(200, " \n ", "application/json"), nullptr},
        {"plain_text", FakeReply::raw(200, "OK", "text/plain"), "OK"},
        {"text_without_type", FakeReply::raw(200, "OK"), "OK"},
        {"object_after_blank_without_type", FakeReply::raw(200, " {\"a\":1}"), Json{{"a", 1}}},
        {"json_scalar", FakeReply::raw(200, "42", "application/json"), 42},
        {"json_text", FakeReply::raw(200, "\"hi\"", "application/problem+json"), "hi"},
        {"text_kept_untrimmed", FakeReply::raw(200, " 42 ", "text/plain"), " 42 "},
        {"named_charset", FakeReply::raw(200, "\xc7", "text/plain; charset=windows-1256"), "ا"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        office.scriptOnce("/v1/x", c.reply);
        EXPECT_EQ(get("/v1/x"), c.expected);
    }
}

TEST_F(ClientTest, UnreadableJsonIsResponseInvalidWithTheRequestId)
{
    office.script("/v1/x", FakeReply::raw(200, "{not json", "application/json").withHeader("x-request-id", "rq-5"));
    const T1ApiException e = failureOf(client.request("GET", "/v1/x"));
    // The exchange itself worked, so the status remains the 200 of the answer. Only the code tells
    // the caller that the body could not be read.
    EXPECT_EQ(e.code(), "response.invalid");
    EXPECT_EQ(e.status(), 200);
    EXPECT_EQ(e.requestId(), "rq-5");
    EXPECT_TRUE(e.details().is_string());

    // A number no double holds is as unreadable as broken syntax.
    office.script("/v1/x", FakeReply::raw(200, "{\"total\": 1e999}", "application/json"));
    // The largest double is about 1.8e308, so 1e999 is well-formed JSON but has no value to stand
    // for it. It must not come through as infinity.
    const T1ApiException overflow = failureOf(client.request("GET", "/v1/x"));
    EXPECT_EQ(overflow.code(), "response.invalid");
    EXPECT_EQ(overflow.status(), 200);
}

// An answer asked to be read off the loop reads as it does on the loop,
// small or past the size that sends it to a worker, and fails the same way
// with the same status and request id.
TEST_F(ClientTest, AnAnswerReadOffTheLoopReadsAndFailsAsOnTheLoop)
{
    // Grows an array until its text is past the size that sends it to a worker. Measuring entry by
    // entry saves dumping the whole array on each turn. The extra byte is for the comma after an
    // entry; the finished text has one comma less but two brackets, so it is one byte longer than
    // written.
    Json big = Json::array();
    std::size_t written = 0;
    while (written < std::size_t(t1api::kReadOffLoopPast) + 1000) {
        big.push_back(Json{{"id", "t-" + std::to_string(big.size())}, {"nameAr", "برجر"}, {"qty", "1"}});
        written += big.back().dump().size() + 1;
    }
    const std::string bigText = big.dump();
    // Blanks in front of JSON change nothing in its meaning but count towards its size. With them
    // a short fault, such as one bad byte, can be put into an answer that is past the limit.
    const std::string padding(std::size_t(t1api::kReadOffLoopPast), ' ');
    struct Case {
        const char* name;
        FakeReply reply;
    };
    // The table names no outcomes, because the read on the loop supplies them. big_broken is good
    // JSON up to one bracket too many at its very end. big_not_utf8 holds the byte 0xFF, which
    // never occurs in UTF-8, and big_too_deep nests 300 arrays.
    const Case cases[] = {
        {"small", FakeReply::raw(200, "[1,2]", "application/json")},
        {"big", FakeReply::raw(200, QByteArray::fromStdString(bigText), "application/json")},
        {"big_without_type", FakeReply::raw(200, QByteArray::fromStdString(padding + bigText))},
        {"big_text", FakeReply::raw(200, QByteArray::fromStdString("OK" + padding), "text/plain")},
        {"big_blank", FakeReply::raw(200, QByteArray::fromStdString(padding), "application/json")},
        {"big_broken", FakeReply::raw(200, QByteArray::fromStdString(bigText + "]"), "application/json")},
        {"big_not_utf8", FakeReply::raw(200, QByteArray::fromStdString(padding + "[\"\xff\"]"), "application/json")},
        {"big_too_deep", FakeReply::raw(200, QByteArray::fromStdString(padding + std::string(300, '[') + std::string(300, ']')),
                                        "application/json")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t1api::T1RequestOptions offLoop;
        offLoop.readOffLoop = true;
        // Both requests get the same reply limit, so that readOffLoop is the only difference
        // between them.
        offLoop.replyLimit = t1api::kBulkReplyLimit;
        t1api::T1RequestOptions onLoop;
        onLoop.replyLimit = t1api::kBulkReplyLimit;
        office.scriptOnce("/v1/x", c.reply.withHeader("x-request-id", "rq-7"));
        // After the read on the loop exactly one of these two is set, the value or the error, and
        // the read off the loop has to end in the same way.
        std::optional<Json> expected;
        std::optional<T1ApiException> expectedError;
        try {
            expected = pos::test::await(client.request("GET", "/v1/x", onLoop));
        } catch (const T1ApiException& e) {
            expectedError = e;
        }
        // Scripted a second time because the first request used the answer up.
        office.scriptOnce("/v1/x", c.reply.withHeader("x-request-id", "rq-7"));
        try {
            const Json read = pos::test::await(client.request("GET", "/v1/x", offLoop));
            // An ASSERT, since the next line reads through expected, which is empty if the read on
            // the loop was refused. The same holds for expectedError in the handler below.
            ASSERT_TRUE(expected.has_value()) << "read off the loop, refused on it";
            EXPECT_EQ(read, *expected);
        } catch (const T1ApiException& e) {
            ASSERT_TRUE(expectedError.has_value()) << "refused off the loop: " << e.toString().toStdString();
            EXPECT_EQ(e.code(), expectedError->code());
            EXPECT_EQ(e.status(), expectedError->status());
            EXPECT_EQ(e.requestId(), QStringLiteral("rq-7"));
            EXPECT_EQ(e.toString(), expectedError->toString());
        }
    }
}

TEST_F(ClientTest, ErrorStatusesBecomeTheServersRefusal)
{
    struct Case {
        const char* name;
        FakeReply reply;
        int status;
        QString code;
        // Empty when the server sent a code but no English text. Where the client makes up the
        // code from the status, the text comes from httpEn.
        std::optional<QString> messageEn;
    };
    const QByteArray page = "<!doctype html><html><body><h1>502 Bad Gateway</h1></body></html>";
    // A body in the server's own error form supplies the code. Anything else, be it empty, a
    // proxy's HTML page, invalid UTF-8 or a bare 17, falls back to the status, so 502 gives
    // "http.502". The two challenge cases are here because Qt acts on www-authenticate by itself,
    // and the server's refusal must still reach the caller.
    const Case cases[] = {
        {"401", FakeReply::error(401, "auth.expired", "انتهت", "Expired"), 401, "auth.expired", QStringLiteral("Expired")},
        {"401_with_challenge", FakeReply::error(401, "auth.expired", "انتهت", "Expired")
                                   .withHeader("www-authenticate", "Bearer realm=\"t1\", error=\"invalid_token\""),
         401, "auth.expired", QStringLiteral("Expired")},
        {"401_basic_challenge", FakeReply::error(401, "auth.expired", "انتهت", "Expired")
                                    .withHeader("www-authenticate", "Basic realm=\"t1\""),
         401, "auth.expired", QStringLiteral("Expired")},
        {"403", FakeReply::error(403, "perm.denied", "ممنوع", "Denied"), 403, "perm.denied", QStringLiteral("Denied")},
        {"409", FakeReply::error(409, "shift.already_open", "", "Open"), 409, "shift.already_open", QStringLiteral("Open")},
        {"422_code_only", FakeReply::error(422, "cart.invalid"), 422, "cart.invalid", std::nullopt},
        {"500_empty", FakeReply::empty(500), 500, "http.500", T1ApiException::httpEn(500)},
        {"502_html", FakeReply::html(502, page), 502, "http.502", T1ApiException::httpEn(502)},
        {"503_invalid_utf8", FakeReply::raw(503, "\xff\xfe\x00oops", "application/json"), 503, "http.503",
         T1ApiException::httpEn(503)},
        {"400_scalar", FakeReply::raw(400, "17", "application/json"), 400, "http.400", T1ApiException::httpEn(400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        office.scriptOnce("/v1/x", c.reply.withHeader("x-request-id", "hdr"));
        const T1ApiException e = failureOf(client.request("GET", "/v1/x"));
        EXPECT_EQ(e.status(), c.status);
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.messageEn(), c.messageEn);
        EXPECT_EQ(e.requestId(), "hdr");
        EXPECT_FALSE(e.isNetwork());
    }
    office.scriptOnce("/v1/x", FakeReply::html(502, page));
    // The page is not dropped when the code falls back to the status: details keeps its whole text
    // for whoever looks into the failure.
    EXPECT_EQ(failureOf(client.request("GET", "/v1/x")).details(), page.toStdString());
}

TEST_F(ClientTest, AWriteIsNeverRedirected)
{
    // Followed, a 302 would turn the sale's POST into a GET of /v1/b, whose
    // object answer would pass for the sale's success.
    for (const QByteArray method : {"POST", "PUT", "DELETE", "PATCH"}) {
        for (const int status : {301, 302, 303, 307, 308}) {
            SCOPED_TRACE((method + " " + QByteArray::number(status)).toStdString());
            // Empties the record, so that the count of one request below covers this method and
            // status alone.
            office.clearRequests();
            office.scriptOnce("/v1/pos/sales", FakeReply::empty(status).withHeader("location", "/v1/b"));
            const T1ApiException e =
                failureOf(client.request(method, "/v1/pos/sales", {.body = Json{{"total", "10.00"}}, .hasBody = true}));
            EXPECT_EQ(e.status(), status);
            // The redirect itself is reported as the refusal, so 307 gives the code "http.307".
            EXPECT_EQ(e.code(), QStringLiteral("http.%1").arg(status));
            EXPECT_TRUE(office.requestsTo("/v1/b").isEmpty());
            EXPECT_EQ(office.requests().size(), 1);
        }
    }

    // A read follows within the back office, never to another host.
    office.scriptOnce("/v1/old", FakeReply::empty(302).withHeader("location", "/v1/b"));
    EXPECT_EQ(get("/v1/old"), Json::object());
    FakeBackOffice elsewhere;
    client.setToken(QStringLiteral("tok"));
    // The second back office has a base URL of its own and so counts as another host. The token is
    // set before this, since a client that followed would risk handing it to that server.
    office.scriptOnce("/v1/old", FakeReply::empty(302).withHeader("location", elsewhere.baseUrl().toEncoded() + "/v1/b"));
    EXPECT_TRUE(failureOf(client.request("GET", "/v1/old")).isNetwork());
    // Looks from the other server's side: the failure must come before it is contacted, not after.
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(ClientTest, TransportFailuresAreNetworkUnreachable)
{
    // Standing scripts: Qt retries a request once when the connection closes
    // before any answer.
    office.script("/v1/x", FakeReply::dropped());
    EXPECT_TRUE(failureOf(client.request("GET", "/v1/x")).isNetwork());
    office.clearScripts();
    office.script("/v1/x", FakeReply::dropped().withDelay(20));
    EXPECT_TRUE(failureOf(client.request("POST", "/v1/x")).isNetwork());

    // Nothing listens on the port of a closed back office.
    QUrl closed;
    {
        FakeBackOffice gone;
        closed = gone.baseUrl();
    }
    T1ApiClient nowhere(closed, "ar", 5s, false);
    const T1ApiException e = failureOf(nowhere.request("GET", "/v1/time"));
    // Status 0 means that no HTTP answer was received, so it cannot be mistaken for a status sent
    // by the server.
    EXPECT_EQ(e.status(), 0);
    EXPECT_EQ(e.code(), "network.unreachable");
    EXPECT_TRUE(e.cause().has_value());
}

// A write whose connection closes before any answer is sent once: sent
// again, the back office would apply it twice (a second order, the lines
// added again). The failure says the answer was lost, not that nothing went.
TEST_F(ClientTest, AWriteWhoseAnswerIsLostIsNotSentAgain)
{
    using Loss = FakeBackOffice::Loss;
    struct Case {
        const char* method;
        bool hasBody;
        Loss loss;
    };
    // Covers writes with and without a body, and two ways of losing the answer: the connection
    // closes, or what comes back is not HTTP.
    const Case cases[] = {
        {"POST", true, Loss::closed},   {"POST", true, Loss::notHttp}, {"POST", false, Loss::closed},
        {"PUT", true, Loss::closed},    {"PATCH", true, Loss::notHttp}, {"DELETE", false, Loss::closed},
        {"DELETE", false, Loss::notHttp},
    };
    const QString path = QStringLiteral("/v1/orders");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + (c.hasBody ? " with a body" : "") + (c.loss == Loss::notHttp ? " not HTTP" : ""));
        office.clearRequests();
        office.loseAnswers([&](const FakeRequest& r) { return r.path == path; }, 1, c.loss);
        t1api::T1RequestOptions options;
        if (c.hasBody)
            options = {.body = Json{{"localId", "L-1"}}, .hasBody = true};
        const T1ApiException e = failureOf(client.request(c.method, path, options));
        EXPECT_TRUE(e.isNetwork());
        EXPECT_FALSE(e.neverSent());
        // An ASSERT, because front() below needs an entry. A count of two would mean that the
        // write reached the server twice, even though the caller sees a single failure either way.
        ASSERT_EQ(office.requestsTo(path).size(), 1) << "sent again by the HTTP layer";
        const FakeRequest sent = office.requestsTo(path).front();
        EXPECT_EQ(sent.method, QByteArray(c.method));
        // The request that did arrive must be whole, with its body unchanged, or with none where
        // the case has none.
        EXPECT_EQ(sent.body, c.hasBody ? QByteArray(R"({"localId":"L-1"})") : QByteArray());
        if (c.hasBody) {
            EXPECT_EQ(sent.header("content-type").value_or(QByteArray()), "application/json; charset=utf-8");
        }
    }

    // The client goes on: the next write is answered (refused: no staff).
    office.clearRequests();
    // An answer of any kind is enough here: a refusal by the server is not a network failure,
    // which shows that the client can still reach it.
    const T1ApiException e = failureOf(client.request("POST", path, {.body = Json::object(), .hasBody = true}));
    EXPECT_FALSE(e.isNetwork()) << qPrintable(e.toString());
    EXPECT_EQ(office.requestsTo(path).size(), 1);
}

// "network.unreachable" either way, so the till goes offline; beside it, a
// failure to connect says nothing of the request left the till, while a
// lost answer or a time-out may stand for a write the back office applied.
TEST_F(ClientTest, AFailureToConnectIsToldApartFromALostAnswer)
{
    // The server lives only inside the block while its address is kept, so closed ends up naming a
    // port on which nobody listens.
    QUrl closed;
    {
        FakeBackOffice gone;
        closed = gone.baseUrl();
    }
    T1ApiClient nowhere(closed, "ar", 5s, false);
    for (const QByteArray method : {"GET", "POST", "DELETE"}) {
        SCOPED_TRACE(method.toStdString());
        // All three methods are given a body object, but only POST sets hasBody, so GET and DELETE
        // go without one.
        const T1ApiException e = failureOf(nowhere.request(method, "/v1/orders", {.body = Json::object(), .hasBody = method == "POST"}));
        EXPECT_EQ(e.code(), "network.unreachable");
        EXPECT_EQ(e.status(), 0);
        EXPECT_TRUE(e.neverSent()) << qPrintable(e.toString());
    }
    // The same back office down for a moment, then back on its port.
    office.refuseConnections(true);
    const T1ApiException refused = failureOf(client.request("POST", "/v1/orders", {.body = Json::object(), .hasBody = true}));
    EXPECT_TRUE(refused.neverSent());
    office.refuseConnections(false);
    // The same client object must recover by itself once the port is open again.
    EXPECT_EQ(get("/v1/b"), Json::object());
    // Checked after the server is back and has answered another request, so a refused write that
    // was held and sent late would show here as well.
    EXPECT_TRUE(office.requestsTo("/v1/orders").isEmpty());

    office.script("/v1/x", FakeReply::dropped());
    EXPECT_FALSE(failureOf(client.request("POST", "/v1/x", {.body = Json::object(), .hasBody = true})).neverSent());
    // Cuts the fixture's limit of 5 seconds, so that the hanging answer ends the call soon. It
    // stays in force for the rest of the test.
    client.setTimeout(300ms);
    office.script("/v1/slow", FakeReply::hanging());
    const T1ApiException late = failureOf(client.request("POST", "/v1/slow", {.body = Json::object(), .hasBody = true}));
    EXPECT_TRUE(late.isNetwork());
    EXPECT_FALSE(late.neverSent());
}

TEST_F(ClientTest, ASlowAnswerIsAbortedAtTheLimit)
{
    // A client of its own with a limit of 150 ms keeps the test short, and the three slow answers
    // below share it.
    T1ApiClient quick(office.baseUrl(), "ar", 150ms, false);
    office.script("/v1/slow", FakeReply::hanging());
    T1ApiException e = failureOf(quick.request("GET", "/v1/slow"));
    EXPECT_TRUE(e.isNetwork());
    // A time-out has the same code as other transport failures, so only the cause tells them
    // apart. With no cause, value_or gives an empty string and the check fails instead of
    // throwing.
    EXPECT_TRUE(e.cause().value_or(QString()).contains(QLatin1String("timed out")));

    // An answer that comes, but after the limit, counts the same.
    office.script("/v1/late", FakeReply::json(Json{{"ok", true}}).withDelay(60000));
    e = failureOf(quick.request("GET", "/v1/late"));
    EXPECT_TRUE(e.isNetwork());

    // The limit is on the whole exchange: an answer that keeps arriving,
    // byte by byte, is never idle long, and must still be cut off.
    office.script("/v1/trickle", FakeReply::trickling(20));
    e = failureOf(quick.request("GET", "/v1/trickle"));
    EXPECT_EQ(e.code(), "network.unreachable");
    EXPECT_EQ(e.status(), 0);
    EXPECT_TRUE(e.cause().value_or(QString()).contains(QLatin1String("timed out")));
}

TEST_F(ClientTest, CookiesAreSetReplacedAndExpiredFromAnswers)
{
    // One answer may carry several set-cookie headers, and each sets its own cookie. Only name and
    // value are sent back: Path, HttpOnly and Max-Age stay behind, and the quotes around dark are
    // dropped.
    office.scriptOnce("/v1/a", FakeReply::json(Json::object())
                                   .withHeader("set-cookie", "sid=abc; Path=/; HttpOnly")
                                   .withHeader("set-cookie", "theme=\"dark\"; Max-Age=3600"));
    get("/v1/a");
    get("/v1/b");
    EXPECT_EQ(office.lastRequest().header("cookie"), "sid=abc; theme=dark");

    // An error answer may still change the cookies.
    office.scriptOnce("/v1/c", FakeReply::error(401, "auth.expired").withHeader("set-cookie", "sid=new"));
    // Called for its effect on the cookies; failureOf takes the expected exception and its result
    // is not needed.
    failureOf(client.request("GET", "/v1/c"));
    get("/v1/b");
    // A cookie of the same name is replaced where it stands, so sid still comes before theme,
    // which the error answer did not mention.
    EXPECT_EQ(office.lastRequest().header("cookie"), "sid=new; theme=dark");

    // The two ways a server can remove a cookie: a Max-Age of zero and an Expires date in the
    // past. With both cookies gone the header is left out, not sent empty.
    office.scriptOnce("/v1/d", FakeReply::empty(204)
                                   .withHeader("set-cookie", "sid=new; Max-Age=0")
                                   .withHeader("set-cookie", "theme=x; Expires=Thu, 01 Jan 1970 00:00:00 GMT"));
    get("/v1/d");
    get("/v1/b");
    EXPECT_FALSE(office.lastRequest().hasHeader("cookie"));
}

TEST_F(ClientTest, SignedInClientSendsTheTokenNotTheCookies)
{
    // The cookie is received before the token is set, so the last request has both at hand and
    // must choose the token.
    office.scriptOnce("/v1/a", FakeReply::json(Json::object()).withHeader("set-cookie", "sid=abc"));
    get("/v1/a");
    client.setToken(QStringLiteral("tok"));
    get("/v1/b");
    EXPECT_EQ(office.lastRequest().header("authorization"), "Bearer tok");
    EXPECT_FALSE(office.lastRequest().hasHeader("cookie"));
}

TEST_F(ClientTest, ClientWithoutCookiesKeepsNone)
{
    // Neither our jar nor Qt's may keep what the back office sets.
    T1ApiClient device(office.baseUrl(), "ar", 5s, /*useCookies=*/false);
    office.scriptOnce("/v1/a", FakeReply::json(Json::object()).withHeader("set-cookie", "sid=abc"));
    pos::test::await(device.request("GET", "/v1/a"));
    pos::test::await(device.request("GET", "/v1/b"));
    // Looks at what was really sent, which would also reveal a cookie kept by Qt's own jar. The
    // next check covers the jar of our client.
    EXPECT_FALSE(office.lastRequest().hasHeader("cookie"));
    EXPECT_TRUE(device.cookies().isEmpty());
}

TEST_F(ClientTest, NoSecretInAnyErrorText)
{
    // Every secret in this test contains the same marker word, so a single search at the end finds
    // a leak of any of them: token, password, cookie or pin.
    const QString token = QStringLiteral("tok-SECRET-1");
    const QString password = QStringLiteral("pw-SECRET-2");
    office.scriptOnce("/v1/a", FakeReply::json(Json::object()).withHeader("set-cookie", "sid=cookie-SECRET-3"));
    get("/v1/a");
    client.setToken(token);

    QList<T1ApiException> errors;
    office.scriptOnce("/v1/auth/login", FakeReply::error(401, "auth.invalid_credentials"));
    // failureOf takes only a task that yields Json, while authLogin yields an AuthResult, so the
    // exception is caught by hand. A sign-in that succeeded would add nothing to the list, and the
    // count of three below would catch it.
    try {
        pos::test::await(client.authLogin({QStringLiteral("sara"), password}));
    } catch (const T1ApiException& e) {
        errors.append(e);
    }
    office.script("/v1/x", FakeReply::dropped());
    errors.append(failureOf(client.request("GET", "/v1/x", {.query = Json{{"pin", "1234-SECRET"}}})));
    T1ApiClient quick(office.baseUrl(), "ar", 100ms, true);
    quick.setToken(token);
    office.scriptOnce("/v1/y", FakeReply::hanging());
    // The time-out is the third kind of failure covered, after a refusal and a dropped connection.
    // Here the pin is in the body, while the request before had it in the query.
    errors.append(failureOf(quick.request("POST", "/v1/y", {.body = Json{{"pin", "1234-SECRET"}}, .hasBody = true})));

    ASSERT_EQ(errors.size(), 3);
    for (const T1ApiException& e : errors) {
        // The details are searched along with the text, since they can hold data that toString
        // leaves out.
        const QString text = e.toString() + QString::fromStdString(e.details().dump());
        EXPECT_FALSE(text.contains(QLatin1String("SECRET"))) << text.toStdString();
    }
}
