#pragma once

#include "t1_api/t1_api_exception.h"

#include <QSet>
#include <QString>

#include <optional>

namespace pos {

// What one outbox push did.
struct PushReport {
    // Items that became applied, duplicate or rejected.
    int applied = 0;
    int duplicate = 0;
    int rejected = 0;
    // The back office could not be reached; the items keep their state.
    bool offline = false;
    // Users whose items were set aside because the device holds no valid
    // token for them: they have to sign in again before their items go.
    QSet<QString> needsSignIn{};
    // The back-office failure that ended the push early, if any.
    std::optional<t1api::T1ApiException> error{};
};

} // namespace pos
