// The back-office client's readers of outside data: the bounded JSON parse,
// error bodies (fromResponse), sign-in replies (AuthResult), the log text
// and value equality of what was read, "set-cookie" values, and the body
// inflated as gzip and as deflate within a limit. Input: one status byte,
// then the body.
#include "t1_api/auth_result.h"
#include "t1_api/reply_inflater.h"
#include "t1_api/t1_api_exception.h"
#include "t1_api/t1_cookie_jar.h"
#include "t1_api/t1_json_parse.h"
#include "t1_api/t1_json_readers.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Spreads the byte over the even codes from 200 to 710, so success codes and codes beyond the
    // usual range reach the error reader too.
    const int status = 200 + int(data[0]) * 2;
    const QString body = t1fuzz::text(data + 1, size - 1);

    const t1api::T1ApiException error = t1api::T1ApiException::fromResponse(status, body, std::nullopt);
    if (error.code().isEmpty())
        t1fuzz::fail("empty error code");
    (void)error.toString();
    (void)error.messageFor(QStringLiteral("en"));

    for (const QByteArray& encoding : {QByteArray("gzip"), QByteArray("deflate")}) {
        constexpr qint64 kLimit = 1 << 20;
        t1api::ReplyInflater inflater(encoding);
        QByteArray inflated;
        const QByteArray raw = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
        // Feeds the body in two parts, 7 bytes as 3 and 4, so the inflater has to carry its state
        // from one chunk to the next. The second part follows only if the first was accepted.
        if (inflater.feed(raw.left(raw.size() / 2), inflated, kLimit) == t1api::ReplyInflater::Step::ok)
            (void)inflater.feed(raw.mid(raw.size() / 2), inflated, kLimit);
        (void)inflater.finish();
        // Holds whatever feed() and finish() returned: refused or cut-off input may not leave more
        // than 1 MiB either.
        if (inflated.size() > kLimit)
            t1fuzz::fail("inflated past the limit");
    }

    t1api::T1CookieJar jar;
    jar.capture(body);
    if (jar.size() > t1api::T1CookieJar::kMaxCookies)
        t1fuzz::fail("cookie jar past its bound");
    (void)jar.header();

    t1api::Json json;
    try {
        json = t1api::parseJsonBounded(t1fuzz::bytes(data + 1, size - 1));
    } catch (const t1api::JsonTooDeep&) {
        // Refusing deep or malformed input is a normal outcome, so the run ends here without a
        // finding; an exception of another type would escape and count as a crash.
        return 0;
    } catch (const t1api::Json::exception&) {
        return 0;
    }
    // Equal values must have equal hashes, which a fresh copy puts to the test.
    if (!t1api::t1Eq(json, json) || t1api::t1Hash(json) != t1api::t1Hash(t1api::Json(json)))
        t1fuzz::fail("t1Eq/t1Hash disagree on a copy");
    (void)t1api::t1Describe(QStringLiteral("Reply"), json, {QStringLiteral("token")});
    try {
        const t1api::AuthResult result = t1api::AuthResult::fromJson(t1api::t1Map(json));
        // Reads the reply, writes it out and reads it again; a field lost or altered on the way
        // changes the hash. Replies of the wrong shape are turned away by the exceptions caught
        // below.
        const t1api::AuthResult again = t1api::AuthResult::fromJson(result.toJson());
        if (result.hash() != again.hash())
            t1fuzz::fail("AuthResult does not survive its own JSON form");
        (void)result.toString();
    } catch (const t1api::FormatError&) {
    } catch (const t1api::Json::type_error&) {
    }
    return 0;
}
