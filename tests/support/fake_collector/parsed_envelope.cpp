/*
 * Splits the bytes of an envelope into its header and items, and throws MalformedEnvelope where
 * the framing breaks. parse walks one position through the bytes: takeLine moves it past an item's
 * header line, then the payload is cut by its stated length or up to the next newline. Each pass
 * leaves the position on the newline that ends the item, or at the end of the bytes, which is what
 * the next pass expects.
 */
#include "fake_collector/parsed_envelope.h"

#include <cstdint>

namespace pos::test {
namespace {

nlohmann::ordered_json parseHeaders(const QByteArray& line, const char* what)
{
    nlohmann::ordered_json headers;
    try {
        headers = nlohmann::ordered_json::parse(line.toStdString());
    } catch (const nlohmann::json::exception& e) {
        // JSON errors are turned into MalformedEnvelope, so a caller of parse has one exception
        // type to catch for bad headers.
        throw MalformedEnvelope(std::string(what) + " is not JSON: " + e.what());
    }
    if (!headers.is_object())
        throw MalformedEnvelope(std::string(what) + " is not a JSON object");
    return headers;
}

// The line from pos up to the next "\n" (or the end); pos moves past the "\n".
QByteArray takeLine(const QByteArray& bytes, qsizetype& pos)
{
    qsizetype end = bytes.indexOf('\n', pos);
    if (end < 0)
        end = bytes.size();
    const QByteArray line = bytes.mid(pos, end - pos);
    pos = end < bytes.size() ? end + 1 : end;
    return line;
}

} // namespace

nlohmann::ordered_json EnvelopeItem::json() const
{
    return nlohmann::ordered_json::parse(payload.toStdString());
}

ParsedEnvelope ParsedEnvelope::parse(const QByteArray& bytes)
{
    ParsedEnvelope envelope;
    qsizetype pos = 0;
    qsizetype end = bytes.indexOf('\n');
    if (end < 0)
        end = bytes.size();
    envelope.headers = parseHeaders(bytes.left(end), "envelope header");
    // Left on the newline rather than after it, since the loop steps over it first.
    pos = end;

    while (pos < bytes.size()) {
        // pos is at the "\n" that ends the previous header or payload.
        ++pos;
        if (pos >= bytes.size())
            break; // the optional final newline
        const QByteArray headerLine = takeLine(bytes, pos);
        EnvelopeItem item;
        item.headers = parseHeaders(headerLine, "item header");
        // False when the header line ran to the end of the bytes; then there is no payload, which
        // is accepted only with a length of 0 or none.
        const bool headerEndedByNewline = pos > 0 && bytes.at(pos - 1) == '\n';
        if (item.headers.contains("length")) {
            const auto& length = item.headers["length"];
            if (!length.is_number_unsigned())
                throw MalformedEnvelope("item length is not a non-negative integer");
            const auto n = length.get<std::uint64_t>();
            if (!headerEndedByNewline && n > 0)
                throw MalformedEnvelope("item payload missing");
            // Compared as unsigned 64-bit before the cast, so a huge length is refused instead of
            // turning negative as a qsizetype.
            if (n > static_cast<std::uint64_t>(bytes.size() - pos))
                throw MalformedEnvelope("item payload shorter than its length");
            item.payload = bytes.mid(pos, static_cast<qsizetype>(n));
            // For {}\n{"length":2}\nab\n the payload starts at 16 and pos lands on 18, the final
            // newline; the next pass steps to 19, the size, and stops. Newlines inside a payload
            // with a length are plain data.
            pos += static_cast<qsizetype>(n);
            if (pos < bytes.size() && bytes.at(pos) != '\n')
                throw MalformedEnvelope("item payload not followed by a newline");
        } else if (headerEndedByNewline) {
            qsizetype payloadEnd = bytes.indexOf('\n', pos);
            if (payloadEnd < 0)
                payloadEnd = bytes.size();
            item.payload = bytes.mid(pos, payloadEnd - pos);
            pos = payloadEnd;
        }
        envelope.items.push_back(std::move(item));
    }
    return envelope;
}

} // namespace pos::test
