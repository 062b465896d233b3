#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace pos {

// Whether the granted names allow a dotted permission: "*" grants all, an
// exact name itself, and "<prefix>.*" every name below the prefix (the
// longest prefix is tried first). "pos.refund" does not grant
// "pos.refund.approve", and "pos.refund.*" does not grant "pos.refund".
// Matching is exact and case-sensitive.
bool hasPermission(const QSet<QString>& granted, const QString& permission);
bool hasPermission(const QStringList& granted, const QString& permission);

// The staff member signed in at the till.
struct CashierSession {
    QString userId;
    QString name;
    QString token; // bearer token for the back office; never logged
    QSet<QString> permissions = {};
    bool isOwner = false;

    // An owner may do anything; everyone else needs the permission granted.
    bool can(const QString& permission) const;

    bool operator==(const CashierSession& other) const = default;
};

} // namespace pos
