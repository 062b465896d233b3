#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pos {

// One change of a restaurant order waiting in the outbox for the back office.
// Mutable: the controller owns the queued instances and updates them as they
// are tried.
struct OrderOp {
    QString id = {};
    // "create", "add", "fire", "void", "move", "cancel" or "settle".
    QString kind = {};
    QString orderLocalId = {};
    // The user who queued it; that user's bearer token sends it.
    QString userId = {};
    Json payload = Json::object();
    // Tries that made their request.
    int attempts = 0;
    // {code, messageAr, messageEn} of the back office's refusal; none while pending.
    std::optional<Json> error = {};
    // "add" only: a request went out at least once.
    bool sent = false;
    // "add" only: the order's server item ids just before the last request.
    QStringList knownItemIds = {};

    bool operator==(const OrderOp&) const = default;

    // The stored form: nine keys in field order.
    Json toJson() const;
    // Lenient read of the stored form; TypeError when json is not an object.
    static OrderOp fromJson(const Json& json);
};

} // namespace pos
