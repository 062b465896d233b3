#pragma once

#include "fake_back_office/fake_reply.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace pos::test {

// One outbox item the back office applied (once) and what the till sent for it.
struct FakePushedItem {
    QString idem;
    QString kind;
    QString userId; // the staff member whose token sent it
    QString occurredAt;
    nlohmann::ordered_json payload;
    QString entityId;
};

// A fault of one push request: answer `reply` instead of the results, either
// before the items are applied (nothing happens) or after (the items are
// applied but the till never learns it).
struct FakePushFault {
    bool afterApply = false;
    FakeReply reply;
};

// The catalog that /v1/sync/pull serves and the outbox items that
// /v1/sync/push applied, open for tests to arrange and inspect.
//
// Pull: every row carries the revision at which it last changed. A request
// without a cursor (or after removeRow) gets the whole scope, every page
// marked "full"; the cursor of the last page is "r" followed by the
// revision, and a request with it gets the rows changed since.
//
// Push: an item is applied the first time its key arrives and answered
// "duplicate" (with the same entity id) every later time.
struct FakeSyncState {
    // --- pull ---
    struct Row {
        nlohmann::ordered_json json;
        qint64 revision = 0;
        // When set, the row goes on its page as exactly this text (which
        // need not be JSON at all) in place of `json`.
        std::optional<QByteArray> raw = std::nullopt;
    };
    QMap<QString, QList<Row>> catalog; // by scope, in insertion order
    qint64 revision = 0;
    QSet<QString> forceFull;           // scopes whose next pull is a full listing
    int pullRequests = 0;
    // Answers a pull instead of the catalog when it returns a reply.
    std::function<std::optional<FakeReply>(const QString& scope, const std::optional<QString>& cursor)> pullHook;

    // Adds or replaces (by "id") a row of the scope.
    void putRow(const QString& scope, const nlohmann::ordered_json& row);
    // Adds a row that goes on its pages as this text, byte for byte: a list,
    // a number, a row with a number no reader holds, bytes that are not
    // UTF-8. It takes its place in the scope's listings like any row.
    void putRawRow(const QString& scope, const QByteArray& text);
    // Removes a row; the scope's next pull is a full listing.
    void removeRow(const QString& scope, const QString& id);

    // --- push ---
    QList<FakePushedItem> applied;       // in the order applied
    QMap<QString, int> received;         // key → how often it arrived
    QMap<QString, QString> receivedWith; // key → user of the token it last came with
    int pushRequests = 0;
    // Items whose keys the reply leaves out (they are not applied either).
    QSet<QString> unanswered;
    // A result object to answer for an item instead of applying it (a refusal).
    std::function<std::optional<nlohmann::ordered_json>(const nlohmann::ordered_json& item)> decide;
    // A fault for the next push request, asked once per request.
    std::function<std::optional<FakePushFault>()> pushFault;

    // Told of every item right after it is applied, by the push or by an
    // immediate post (the bookings routes complete a sold booking here).
    std::function<void(const FakePushedItem& item)> onApplied;

    // Sale documents the look-up finds besides the applied sales, by number.
    QMap<QString, nlohmann::ordered_json> documents;

    const FakePushedItem* appliedItem(const QString& idem) const;
    // How often the key was applied: 1 at most while idempotency holds.
    int timesApplied(const QString& idem) const;
};

} // namespace pos::test
