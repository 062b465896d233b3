#pragma once

#include "core/dec.h"
#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pos {

// A delivery-app order waiting for the staff to accept or reject it, as the
// back office's pending list gives it. Read only.
struct PendingOnline {
    struct Item {
        QStringList modifiers = {};
        QString nameAr = {};
        std::optional<QString> notes = {};
        Dec qty = Dec::one();
    };

    QString id = {};
    // The delivery app's id ("hungerstation", "jahez", ...).
    QString provider = {};
    QString orderId = {};
    std::optional<QString> number = {};
    std::optional<Dec> total = {};
    std::optional<QString> notes = {};
    std::optional<int> prepMinutes = {};
    std::optional<QDateTime> receivedAt = {};
    std::vector<Item> items = {};

    // The delivery app's display name; an unknown id as it is.
    QString providerLabel(bool arabic) const;

    // Missing keys take the defaults above. TypeError when "items" or an
    // item's "modifiers" is not a list, FormatError when an item's "qty" is
    // not a decimal.
    static PendingOnline fromJson(const Json& json);
};

} // namespace pos
