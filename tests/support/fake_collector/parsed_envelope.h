#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <vector>

namespace pos::test {

// An envelope that does not follow the protocol's framing.
class MalformedEnvelope : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One item of an envelope: its header line and its payload bytes.
struct EnvelopeItem {
    nlohmann::ordered_json headers;
    QByteArray payload;

    QString type() const { return QString::fromStdString(headers.value("type", std::string())); }
    // The payload read as JSON; throws nlohmann's parse_error when it is not.
    nlohmann::ordered_json json() const;
};

// An envelope as the collector reads it:
//   Envelope = Headers { "\n" Item } [ "\n" ]
//   Item     = Headers "\n" Payload
// Headers are one line of JSON (an object) ended by "\n" or the end. A payload
// with "length" is that many bytes and must be followed by "\n" or the end;
// without "length" it runs to the next "\n" or the end. Items of any type are
// kept.
struct ParsedEnvelope {
    nlohmann::ordered_json headers;
    std::vector<EnvelopeItem> items;

    // Throws MalformedEnvelope.
    static ParsedEnvelope parse(const QByteArray& bytes);
};

} // namespace pos::test
