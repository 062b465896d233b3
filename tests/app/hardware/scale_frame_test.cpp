/*
 * Table tests for the way from raw scale bytes to a weight, with no port or driver involved. The
 * framer cuts chunks into text frames and keeps an unfinished one between calls; the parser turns
 * a frame into a reading to report, a reading to carry, or nothing. The carry matters for NCI,
 * where weight and status come in separate frames and the caller must hand it back with the next
 * frame. The last test covers the settings that select the protocol.
 */
#include "hardware/scale_config.h"
#include "hardware/scale_frame_parser.h"
#include "hardware/scale_framer.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

// "1.250/true/kg" style expectations; "-" means nothing reported.
std::string describe(const std::optional<ScaleReading>& r)
{
    if (!r)
        return "-";
    // Stability has three states: null means that the frame said nothing about it, which differs
    // from a moving weight.
    const std::string stable = !r->stable ? "null" : (*r->stable ? "true" : "false");
    // The weight is in kg whatever the scale sent, while the unit stays as sent: 16oz prints as
    // 0.454 with unit oz.
    return r->kg.toFixed(3).toStdString() + "/" + stable + "/" + r->unit.toStdString() + (r->overload ? "/OL" : "");
}

struct FrameCase {
    const char* name;
    ScaleProtocol protocol;
    QString frame;
    std::string expected;
};

TEST(ScaleFrameTest, ReadsEachProtocolsFrames)
{
    // Weights are converted to kg before describe() rounds them: -12.5 g is -0.0125 kg and prints
    // as -0.013, and 1.5 lb prints as 0.680. A bare number needs a unit, but a flagged one
    // defaults to kg. In Dibal frames the first character is the status, so "1250" reads as status
    // 1 and weight 250; without a decimal point that is grams, hence 0.250 and not stable. Letter
    // case counts in places: "S +" is an overload, "s +" is nothing.
    const FrameCase cases[] = {
        {"continuous_stable", ScaleProtocol::continuous, "ST,GS,+0001.250,kg", "1.250/true/kg"},
        {"continuous_unstable_grams_rounded_away", ScaleProtocol::continuous, "US,NT,-12.5 g", "-0.013/false/g"},
        {"continuous_overload", ScaleProtocol::continuous, "OL,GS,9999.99kg", "0.000/false/kg/OL"},
        {"continuous_no_unit_is_kg", ScaleProtocol::continuous, "st,n,2.5", "2.500/true/kg"},
        {"continuous_bare_pounds", ScaleProtocol::continuous, "1.5 lb", "0.680/null/lb"},
        {"continuous_bare_without_unit", ScaleProtocol::continuous, "1.5", "-"},
        {"continuous_ounces", ScaleProtocol::continuous, "ST,GS,16oz", "0.454/true/oz"},
        {"continuous_garbage", ScaleProtocol::continuous, "hello", "-"},
        {"sics_stable", ScaleProtocol::mtSics, "S S     0.850 kg", "0.850/true/kg"},
        {"sics_dynamic", ScaleProtocol::mtSics, "S D 0.850 kg", "0.850/false/kg"},
        {"sics_overload", ScaleProtocol::mtSics, "S +", "0.000/false/kg/OL"},
        {"sics_busy_ignored", ScaleProtocol::mtSics, "S I", "-"},
        {"sics_lower_case_weight", ScaleProtocol::mtSics, "s s 1 kg", "1.000/true/kg"},
        {"sics_lower_case_plus_not_overload", ScaleProtocol::mtSics, "s +", "-"},
        {"sics_needs_unit", ScaleProtocol::mtSics, "S S 0.850", "-"},
        {"dibal_grams_without_point", ScaleProtocol::dibal, "0 1250", "1.250/true/g"},
        {"dibal_status_s", ScaleProtocol::dibal, "S 1.250", "1.250/true/kg"},
        {"dibal_moving", ScaleProtocol::dibal, "3 1.250", "1.250/false/kg"},
        {"dibal_nak", ScaleProtocol::dibal, QString(QChar(0x15)), "0.000/false/kg"},
        {"dibal_bare_digits_first_is_status", ScaleProtocol::dibal, "1250", "0.250/false/g"},
        {"dibal_upper_unit_refused", ScaleProtocol::dibal, "0 1.2 KG", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = parseScaleFrame(c.protocol, c.frame, std::nullopt);
        EXPECT_EQ(describe(result.report), c.expected);
        // These protocols put weight and status in one frame, so nothing may be left over for the
        // next.
        EXPECT_FALSE(result.carry);
    }
}

TEST(ScaleFrameTest, NciWeightWaitsForItsStatusFrame)
{
    struct Step {
        QString frame;
        std::string report;
        std::string carry;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The first status character tells motion (0x31 is moving) and the second tells range (0x32 is
    // overload).
    const QString stable = QStringLiteral("S") + QChar(0x30) + QChar(0x30);
    const QString moving = QStringLiteral("S") + QChar(0x31) + QChar(0x30);
    const QString over = QStringLiteral("S") + QChar(0x30) + QChar(0x32);
    // A weight frame reports nothing and is carried with a null flag; the status frame then
    // reports it and empties the carry. An overload is reported without a carried weight. "?"
    // drops the carry, so a later stable status cannot confirm an old weight, whereas an
    // unreadable frame such as "xyz" leaves it in place.
    const Case cases[] = {
        {"stable", {{"0.750kg", "-", "0.750/null/kg"}, {stable, "0.750/true/kg", "-"}}},
        {"moving", {{"0.750kg", "-", "0.750/null/kg"}, {moving, "0.750/false/kg", "-"}}},
        {"overload_without_carry", {{over, "0.000/false/kg/OL", "-"}}},
        {"status_without_weight", {{stable, "-", "-"}}},
        {"question_mark_clears", {{"0.750", "-", "0.750/null/kg"}, {"?", "-", "-"}, {stable, "-", "-"}}},
        {"unknown_frame_keeps_carry", {{"1.5 lb", "-", "0.680/null/lb"}, {"xyz", "-", "0.680/null/lb"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ScaleReading> carry;
        for (const auto& step : c.steps) {
            auto result = parseScaleFrame(ScaleProtocol::nci, step.frame, carry);
            EXPECT_EQ(describe(result.report), step.report) << step.frame.toStdString();
            EXPECT_EQ(describe(result.carry), step.carry) << step.frame.toStdString();
            // Without this hand-over the status frame would find no weight to report.
            carry = result.carry;
        }
    }
}

TEST(ScaleFramerTest, CutsFramesAcrossChunks)
{
    struct Case {
        const char* name;
        std::vector<QByteArray> chunks;
        QStringList frames;
    };
    // 0x06 throws away what came before it, while 0x15 closes the partial frame and then forms one
    // of its own. A frame may hold 120 characters: the 121st nine empties the buffer, so the 1.0kg
    // right behind it comes out whole.
    const Case cases[] = {
        {"stx_etx", {QByteArray("\x02ST,GS,1.0kg\x03")}, {"ST,GS,1.0kg"}},
        {"two_chunks", {QByteArray("ST,GS,1."), QByteArray("250kg\r")}, {"ST,GS,1.250kg"}},
        {"crlf_no_empty_frame", {QByteArray("1.0kg\r\n")}, {"1.0kg"}},
        {"ack_restarts", {QByteArray("junk\x06" "2.0kg\n")}, {"2.0kg"}},
        {"nak_after_partial", {QByteArray("12\x15")}, {"12", QString(QChar(0x15))}},
        {"overlong_dropped", {QByteArray(121, '9') + QByteArray("1.0kg\r")}, {"1.0kg"}},
        {"exactly_120_kept", {QByteArray(120, '7') + QByteArray("\r")}, {QString(120, QChar('7'))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One framer serves all chunks of a case, since it holds the partial frame between feeds.
        ScaleFramer framer;
        QStringList frames;
        for (const auto& chunk : c.chunks)
            frames += framer.feed(chunk);
        EXPECT_EQ(frames, c.frames);
    }
}

TEST(ScaleConfigTest, ParsesProtocolNamesAndSettings)
{
    // Case and outer blanks do not matter. "cas" alone means continuous, whereas "CAS-ECR" means
    // nci.
    const std::pair<const char*, ScaleProtocol> names[] = {
        {"MT-SICS", ScaleProtocol::mtSics}, {"mt_sics", ScaleProtocol::mtSics}, {"  Mettler ", ScaleProtocol::mtSics},
        {"Toledo 8217", ScaleProtocol::nci}, {"CAS-ECR", ScaleProtocol::nci},   {"", ScaleProtocol::continuous},
        {"cas", ScaleProtocol::continuous},  {"dibal", ScaleProtocol::dibal},   {"nci", ScaleProtocol::nci},
    };
    for (const auto& [text, protocol] : names)
        EXPECT_EQ(parseScaleProtocol(QString::fromUtf8(text)), protocol) << text;
    EXPECT_EQ(parseScaleProtocol(std::nullopt), ScaleProtocol::continuous);
    for (auto p : {ScaleProtocol::continuous, ScaleProtocol::mtSics, ScaleProtocol::nci, ScaleProtocol::dibal})
        EXPECT_EQ(parseScaleProtocol(scaleProtocolWireName(p)), p);

    // "USB" is no accepted kind and becomes none, so the scale is not connected although a port is
    // set. "address" fills in for a missing "port".
    auto usb = ScaleConfig::fromJson(Json::parse(R"({"kind":"USB","address":"COM3","baud":19200.0})"));
    EXPECT_EQ(usb.kind, "none");
    EXPECT_EQ(usb.port, QStringLiteral("COM3"));
    EXPECT_EQ(usb.baud, 19200);
    EXPECT_FALSE(usb.connected());
    // Values of the wrong type fall back to no port and 9600 baud. connected() goes by the kind,
    // so it holds even without a port.
    auto serial = ScaleConfig::fromJson(Json::parse(R"({"kind":"serial","port":7,"baud":"fast","protocol":"nci"})"));
    EXPECT_EQ(serial.kind, "serial");
    EXPECT_FALSE(serial.port);
    EXPECT_EQ(serial.baud, 9600);
    EXPECT_TRUE(serial.connected());
    EXPECT_EQ(serial.toJson().dump(), R"({"kind":"serial","port":null,"baud":9600,"protocol":"nci"})");
    EXPECT_EQ(ScaleConfig::fromJson(Json()), ScaleConfig{});
}

} // namespace
} // namespace pos
