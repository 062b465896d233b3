#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

namespace t1api {

// The body of one error report: three lines of UTF-8, each ended by "\n":
// the envelope header {"event_id", "sent_at", "dsn"}, the item header
// {"type": "event", "content_type": "application/json"}, and the event.
// sentAt is written in UTC as ISO 8601 with milliseconds and "Z".
QByteArray buildEnvelope(const nlohmann::ordered_json& event, const QString& dsn, const QDateTime& sentAt);

} // namespace t1api
