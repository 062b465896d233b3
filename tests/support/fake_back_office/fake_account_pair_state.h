#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

namespace pos::test {

// What the account pairing and PIN paths serve beside the tenant's branches
// and devices, and what they saw.
struct FakeAccountPairState {
    // Branch ids marked main or archived in GET /v1/branches.
    QSet<QString> mainBranches;
    QSet<QString> archivedBranches;
    // Device id -> "status" in GET /v1/pos/devices ("active" when missing).
    QMap<QString, QString> deviceStatus;
    // Bodies of POST /v1/pos/devices, in order.
    QList<nlohmann::ordered_json> createdDevices;
    // Ids whose pairing code was asked for.
    QStringList pairingCodeFor;
    // PINs set through POST /v1/pos/pin: user id -> PIN.
    QMap<QString, QString> pins;
    // The next pairing code handed out (then counted up).
    int nextCode = 482910;
};

} // namespace pos::test
