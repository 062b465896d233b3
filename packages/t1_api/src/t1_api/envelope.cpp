#include "t1_api/envelope.h"

namespace t1api {

QByteArray buildEnvelope(const nlohmann::ordered_json& event, const QString& dsn, const QDateTime& sentAt)
{
    nlohmann::ordered_json header;
    header["event_id"] = event.value("event_id", std::string());
    header["sent_at"] = sentAt.toUTC().toString(Qt::ISODateWithMs).toStdString();
    header["dsn"] = dsn.toStdString();
    const nlohmann::ordered_json item = {{"type", "event"}, {"content_type", "application/json"}};

    // Invalid UTF-8 cannot reach here (every text comes from a QString), but
    // replace rather than throw if it ever does.
    const auto dump = [](const nlohmann::ordered_json& j) {
        return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    };
    std::string body = dump(header);
    body += '\n';
    body += dump(item);
    body += '\n';
    body += dump(event);
    body += '\n';
    return QByteArray::fromStdString(body);
}

} // namespace t1api
