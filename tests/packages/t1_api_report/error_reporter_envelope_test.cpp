/*
 * Checks the envelope framing from both ends. The first two tests hold the collector's parser to a
 * set of shared example files and to a list of broken inputs, which must end in MalformedEnvelope.
 * The last test uses that parser to read back what buildEnvelope writes, so its verdict rests on
 * the first two. Payloads are compared as raw bytes, headers and events as parsed JSON.
 */
#include "t1_api/envelope.h"

#include "fake_collector/parsed_envelope.h"
#include "shared_vectors.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace t1api;
using pos::test::MalformedEnvelope;
using pos::test::ParsedEnvelope;
using Json = nlohmann::ordered_json;

namespace {

// A file that cannot be opened marks the test as failed without stopping it, since ASSERT needs a
// void function; readAll on the unopened file then returns an empty array.
QByteArray readVector(const QString& dir, const char* name)
{
    QFile file(QDir(dir).filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << name;
    return file.readAll();
}

struct Expected {
    std::string type;
    QByteArray payload;
};

void expectItems(const ParsedEnvelope& envelope, const std::vector<Expected>& expected)
{
    // Leaves this helper on a count mismatch, so the loop cannot index past the end of the shorter
    // list.
    ASSERT_EQ(envelope.items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        // A missing type reads as an empty string and shows up as a mismatch instead of an
        // exception.
        EXPECT_EQ(envelope.items[i].headers.value("type", std::string()), expected[i].type);
        EXPECT_EQ(envelope.items[i].payload, expected[i].payload);
    }
}

} // namespace

TEST(EnvelopeParserTest, ReadsThePublishedExamples)
{
    T1_REQUIRE_SHARED_VECTORS(dir, "sentry-envelope");

    const QByteArray attachment = QByteArray::fromHex("efbbbf48656c6c6f0d0a");
    const QByteArray event = R"({"message":"hello world","level":"error"})";
    for (const char* name : {"01-two-items.envelope", "02-two-items-no-final-newline.envelope"}) {
        SCOPED_TRACE(name);
        const auto envelope = ParsedEnvelope::parse(readVector(dir, name));
        EXPECT_EQ(envelope.headers["event_id"], "9ec79c33ec9942ab8353589fcb2e04dc");
        EXPECT_EQ(envelope.headers["dsn"], "https://e12d836b15bb49d7bbf99e64295d995b:@sentry.io/42");
        expectItems(envelope, {{"attachment", attachment}, {"event", event}});
        EXPECT_EQ(envelope.items[1].json()["message"], "hello world");
    }
    for (const char* name : {"03-two-empty-attachments.envelope", "04-two-empty-attachments-no-final-newline.envelope"}) {
        SCOPED_TRACE(name);
        const auto envelope = ParsedEnvelope::parse(readVector(dir, name));
        EXPECT_EQ(envelope.headers, Json::parse(R"({"event_id":"9ec79c33ec9942ab8353589fcb2e04dc"})"));
        // The {} payload is a null QByteArray, which equals an empty one: a zero-length payload
        // must still produce an item.
        expectItems(envelope, {{"attachment", {}}, {"attachment", {}}});
    }
    for (const char* name : {"05-implicit-length-newline.envelope", "06-implicit-length-eof.envelope"}) {
        SCOPED_TRACE(name);
        expectItems(ParsedEnvelope::parse(readVector(dir, name)), {{"attachment", "helloworld"}});
    }
    const auto session = ParsedEnvelope::parse(readVector(dir, "07-empty-headers-session-eof.envelope"));
    EXPECT_EQ(session.headers, Json::object());
    expectItems(session, {{"session", R"({"started": "2020-02-07T14:16:00Z","attrs":{"release":"sentry-test@1.0.0"}})"}});
}

TEST(EnvelopeParserTest, RefusesBrokenFraming)
{
    const char* broken[] = {
        "",                                          // no header
        "[1]\n",                                     // header not an object
        "{}\n{\"type\":\"event\",\"length\":10}\nshort", // payload shorter than its length
        "{}\n{\"type\":\"event\",\"length\":2}\nabc\n",  // payload not followed by a newline
        "{}\n{\"type\":\"event\",\"length\":-1}\n\n",    // negative length
        "{}\n\n\n",                                  // empty item header
        "{}\nnot json\n",
    };
    for (const char* bytes : broken) {
        SCOPED_TRACE(bytes);
        // Another exception type fails too, so text that is not JSON must surface as
        // MalformedEnvelope and not as the JSON library's own error.
        EXPECT_THROW(ParsedEnvelope::parse(QByteArray(bytes)), MalformedEnvelope);
    }
}

TEST(EnvelopeTest, BuildsThreeLinesTheCollectorReads)
{
    // In the raw literal \n is a JSON escape, so the parsed message holds a real newline that
    // buildEnvelope has to escape again.
    const Json event = Json::parse(R"({"event_id":"00112233445566778899aabbccddeeff","message":"line\nbreak é"})");
    const QByteArray bytes = buildEnvelope(event, QStringLiteral("https://k@host/3"),
                                           QDateTime::fromMSecsSinceEpoch(1'767'225'600'005, Qt::UTC));
    EXPECT_EQ(bytes.count('\n'), 3) << "newlines inside texts are escaped";
    const auto envelope = ParsedEnvelope::parse(bytes);
    // Five milliseconds past the second must come out padded to three digits, as .005.
    EXPECT_EQ(envelope.headers, Json::parse(R"({"event_id":"00112233445566778899aabbccddeeff",
        "sent_at":"2026-01-01T00:00:00.005Z","dsn":"https://k@host/3"})"));
    ASSERT_EQ(envelope.items.size(), 1u);
    // The exact match leaves no room for a length header: the payload ends at its newline, so an
    // unescaped one in the message would cut it short.
    EXPECT_EQ(envelope.items[0].headers, Json::parse(R"({"type":"event","content_type":"application/json"})"));
    EXPECT_EQ(envelope.items[0].json(), event);
}
