#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

namespace pos {

// Where an outbox item stands. pending until the back office has answered;
// applied and duplicate are final; rejected keeps the refusal.
enum class OutboxStatus { pending, applied, duplicate, rejected };

// The stored and wire name ("pending", ...).
QString outboxStatusName(OutboxStatus status);
// The member of that name; pending for any other text.
OutboxStatus parseOutboxStatus(const QString& name);
// The text form, "OutboxStatus." followed by the name.
QString outboxStatusText(OutboxStatus status);

// One operation waiting for (or answered by) the back office; a row of the
// outbox table. Immutable: changes make a copy through copyWith.
struct OutboxItem {
    qint64 seq = 0;
    QString idem{};
    QString kind{};
    QString occurredAt{};
    Json payload = Json::object();
    QString userId{};
    OutboxStatus status = OutboxStatus::pending;
    int attempts = 0;
    std::optional<Json> error{};
    std::optional<QString> entityId{};
    std::optional<QString> label{};

    // What copyWith may change; empty fields keep their value, and
    // clearError drops the error whatever `error` says.
    struct Changes {
        std::optional<int> attempts{};
        bool clearError = false;
        std::optional<QString> entityId{};
        std::optional<Json> error{};
        std::optional<Json> payload{};
        std::optional<OutboxStatus> status{};
    };
    OutboxItem copyWith(const Changes& changes) const;

    bool operator==(const OutboxItem&) const = default;
};

// The fields of a new outbox item (the rest are set by the store).
struct NewOutboxItem {
    QString idem{};
    QString kind{};
    std::optional<QString> label{};
    QString occurredAt{};
    Json payload = Json::object();
    QString userId{};
};

} // namespace pos
