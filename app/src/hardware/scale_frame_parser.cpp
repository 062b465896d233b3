/*
 * Turns one text frame into a reading in kilograms, with a separate set of patterns for each
 * protocol. parseScaleFrame picks the protocol's branch, matches the frame and passes sign, number
 * and unit to kilograms(), which scales and rounds. It keeps no state of its own: what nci must
 * remember between frames goes out as carry, and the caller passes it back with the next frame. A
 * frame that fits no pattern yields no report and raises no error.
 */
#include "hardware/scale_frame_parser.h"

#include <QRegularExpression>

namespace pos {

namespace {

using RE = QRegularExpression;

// A number is digits with an optional fraction; "spaces" is any run of white
// space, possibly empty.
const RE& continuousStatus()
{
    // "ST,GS,+ 1.250kg" gives status ST, sign +, number 1.250 and unit kg. The GS part is matched
    // but not captured, so the sign is group 2.
    static const RE re(QStringLiteral(R"(^\s*(ST|US|OL)\s*,\s*(?:GS|NT|TR|G|N)?\s*,?\s*([+-])?\s*(\d+(?:\.\d+)?)\s*,?\s*(kg|g|lb|oz)?\s*$)"),
                       RE::CaseInsensitiveOption);
    return re;
}

const RE& bareWeightWithUnit()
{
    static const RE re(QStringLiteral(R"(^\s*([+-])?\s*(\d+(?:\.\d+)?)\s*(kg|g|lb|oz)\s*$)"), RE::CaseInsensitiveOption);
    return re;
}

const RE& sicsWeight()
{
    // "S S 1.250 kg" is a stable weight and "S D 1.250 kg" a moving one. The unit is required
    // here.
    static const RE re(QStringLiteral(R"(^\s*S\s+(S|D)\s+([+-])?\s*(\d+(?:\.\d+)?)\s*(kg|g|lb|oz)\s*$)"),
                       RE::CaseInsensitiveOption);
    return re;
}

const RE& sicsOverload()
{
    static const RE re(QStringLiteral(R"(^S\s*\+$)"));
    return re;
}

const RE& nciWeight()
{
    static const RE re(QStringLiteral(R"(^\s*([+-])?\s*(\d+(?:\.\d+)?)\s*(kg|g|lb|oz)?\s*$)"), RE::CaseInsensitiveOption);
    return re;
}

const RE& dibalWeight()
{
    static const RE re(QStringLiteral(R"(^\s*([0-9A-Za-z])?\s*([+-])?\s*(\d+(?:\.\d+)?)\s*(kg|g)?\s*$)"));
    return re;
}

// Scales, applies the sign, then rounds to grams: 2.5 lb is 1.133980925 kg and becomes 1.134. An
// empty sign counts as plus.
Dec kilograms(const QString& sign, const QString& number, const QString& unit)
{
    Dec value = Dec::parse(number) * scaleUnitFactor(unit);
    if (sign == u"-")
        value = -value;
    return value.round(3);
}

} // namespace

Dec scaleUnitFactor(const QString& unit)
{
    const QString u = unit.toLower();
    if (u == u"g")
        return Dec::parse("0.001");
    if (u == u"lb")
        return Dec::parse("0.45359237");
    if (u == u"oz")
        return Dec::parse("0.028349523125");
    return Dec::one();
}

ScaleFrameResult parseScaleFrame(ScaleProtocol protocol, const QString& frame,
                                 const std::optional<ScaleReading>& carried)
{
    switch (protocol) {
    case ScaleProtocol::continuous: {
        if (auto m = continuousStatus().match(frame); m.hasMatch()) {
            const QString status = m.captured(1).toUpper();
            if (status == u"OL")
                return {std::nullopt, ScaleReading::overloaded()};
            // A weight without a unit is taken as kilograms.
            const QString unit = m.captured(4).isEmpty() ? QStringLiteral("kg") : m.captured(4).toLower();
            return {std::nullopt, ScaleReading{kilograms(m.captured(2), m.captured(3), unit), status == u"ST", unit, false}};
        }
        if (auto m = bareWeightWithUnit().match(frame); m.hasMatch()) {
            const QString unit = m.captured(3).toLower();
            // No status in this form, so stability stays unset, and readStable has to judge it
            // from several readings.
            return {std::nullopt, ScaleReading{kilograms(m.captured(1), m.captured(2), unit), std::nullopt, unit, false}};
        }
        return {};
    }
    case ScaleProtocol::mtSics: {
        const QString text = frame.trimmed();
        if (sicsOverload().match(text).hasMatch())
            return {std::nullopt, ScaleReading::overloaded()};
        if (auto m = sicsWeight().match(text); m.hasMatch()) {
            const QString unit = m.captured(4).toLower();
            const bool stable = m.captured(1).toUpper() == u"S";
            return {std::nullopt, ScaleReading{kilograms(m.captured(2), m.captured(3), unit), stable, unit, false}};
        }
        return {};
    }
    case ScaleProtocol::nci: {
        const QString text = frame.trimmed();
        // A status frame: "S" and two characters whose low bits are flags. After "1.250", the
        // frame "S00" reports 1.250 as stable; in "S10" the character "1" (0x31) has bit 0 set, so
        // the weight is moving; in "S02" the character "2" (0x32) has bit 1 set, which means
        // overload.
        if (text.size() == 3 && (text[0] == u'S' || text[0] == u's')) {
            const auto status1 = text[1].unicode();
            const auto status2 = text[2].unicode();
            if (status2 & 0x02)
                return {std::nullopt, ScaleReading::overloaded()};
            // A status without a weight before it has nothing to describe.
            if (!carried)
                return {};
            ScaleReading out = *carried;
            out.stable = (status1 & 0x01) == 0;
            out.overload = false;
            // The carry is used up here, so a second status cannot report the same weight again.
            return {std::nullopt, out};
        }
        if (text.startsWith(u'?'))
            return {};
        if (auto m = nciWeight().match(text); m.hasMatch()) {
            const QString unit = m.captured(3).isEmpty() ? QStringLiteral("kg") : m.captured(3).toLower();
            // The weight is only carried; it is reported once its status frame arrives.
            return {ScaleReading{kilograms(m.captured(1), m.captured(2), unit), std::nullopt, unit, false}, std::nullopt};
        }
        // An unrecognised frame between weight and status does not lose the weight, whereas a "?"
        // frame above drops it.
        return {carried, std::nullopt};
    }
    case ScaleProtocol::dibal: {
        // NAK becomes an unstable zero reading, so the scale counts as answering though it gives
        // no weight.
        if (frame == QString(QChar(0x15)))
            return {std::nullopt, ScaleReading{Dec::zero(), false, QStringLiteral("kg"), false}};
        if (auto m = dibalWeight().match(frame); m.hasMatch()) {
            const QString status = m.captured(1);
            const QString number = m.captured(3);
            QString unit = m.captured(4);
            // Without a unit the decimal point decides: "01250" has status 0 and number 1250, so
            // it is 1250 g, or 1.250 kg.
            if (unit.isEmpty())
                unit = number.contains(u'.') ? QStringLiteral("kg") : QStringLiteral("g");
            // A missing status also counts as stable.
            const bool stable = status.isEmpty() || status == u"0" || status == u"S" || status == u"s";
            return {std::nullopt, ScaleReading{kilograms(m.captured(2), number, unit), stable, unit, false}};
        }
        return {};
    }
    }
    return {};
}

} // namespace pos
