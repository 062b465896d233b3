/*
 * Sets up a sync engine that talks through the real API client to a fake back office and works on
 * the fixture's store. SetUp() pairs the device and signs staff in on both sides before the engine
 * is made; tests then queue items with enqueue(), run push() or pull() to completion, and read the
 * outcome from the store, the recorded results or the requests the office received.
 */
#pragma once

#include "app/store/store_fixture.h"
#include "async_wait.h"
#include "device/pos_api.h"
#include "fake_back_office/fake_back_office.h"
#include "store/sqlite_pos_store.h"
#include "sync/sync_engine.h"
#include "t1_api/t1_api_client.h"

#include <QMap>
#include <QUuid>

#include <chrono>
#include <memory>

namespace pos::test {

// A store, a paired device on the fake back office and a sync engine over
// both. Staff "u1" and "u2" have tokens the back office knows; others none.
class SyncFixture : public StoreFixture {
protected:
    // Given both to the fake office's device and to the API client; the two must match for the
    // office to know the device.
    static constexpr const char* kDeviceToken = "dtk-sync-test";

    void SetUp() override
    {
        StoreFixture::SetUp();
        office.state().devices.append(FakeDevice{QStringLiteral("dev-1"), QStringLiteral("t1"), QStringLiteral("b1"),
                                                 QStringLiteral("POS1"), QStringLiteral("Till 1"),
                                                 QStringLiteral("cashier"), QString::fromLatin1(kDeviceToken), true});
        signIn(QStringLiteral("u1"));
        signIn(QStringLiteral("u2"));
        api.setDeviceToken(QString::fromLatin1(kDeviceToken));
        makeEngine();
    }

    void makeEngine()
    {
        // The callbacks read the fixture when they are called, so a later signIn() takes effect
        // without a new engine. Calling this again replaces the engine but keeps the store and the
        // recorded results.
        engine = std::make_unique<SyncEngine>(
            store(), api,
            [this](QString userId) -> QCoro::Task<std::optional<QString>> {
                // The user id is taken by value because a coroutine keeps its own copy of such a
                // parameter while suspended.
                if (tokens.contains(userId))
                    co_return tokens.value(userId);
                co_return std::nullopt;
            },
            [this](PosStore&, const OutboxItem& item, const Json& result) {
                pushed.append({item, result});
                return SyncEngine::AfterCommit();
            },
            [this](PosStore&, const OutboxItem& item, const Json& result) {
                refused.append({item, result});
                return SyncEngine::AfterCommit();
            });
    }

    // The device holds a token for the user and the back office accepts it.
    void signIn(const QString& userId)
    {
        const QString token = QStringLiteral("tok-") + userId;
        tokens.insert(userId, token);
        office.state().staffTokens.insert(token, userId);
    }

    OutboxItem enqueue(const QString& kind, const QString& userId, Json payload = Json::object())
    {
        // A fresh key each time, so two items of the same kind and payload stay separate in the
        // outbox.
        const QString idem = QUuid::createUuid().toString(QUuid::WithoutBraces);
        return store().enqueue(NewOutboxItem{idem, kind, std::nullopt, QStringLiteral("2026-01-01T10:00:00+03:00"),
                                             std::move(payload), userId});
    }

    // The key must be in the outbox, as the result is dereferenced unchecked.
    OutboxItem item(const QString& idem) { return *store().outboxItem(idem); }

    PushReport push() { return await(engine->push()); }
    // Waits for the pull to end and returns the number of rows taken; a failure of the pull is
    // thrown from here.
    int pull(bool full = false) { return await(engine->pull(full)); }

    // The keys of each push request's items, request by request.
    QList<QStringList> pushedBatches() const
    {
        QList<QStringList> batches;
        for (const FakeRequest& request : office.requestsTo(QStringLiteral("/v1/sync/push"))) {
            QStringList keys;
            // A request without items still gives an empty list, so the outer list has one entry
            // for each push request: two items and then one give [[k1, k2], [k3]].
            for (const Json& wire : request.json().value("items", Json::array()))
                keys.append(qstr(wire.value("idempotencyKey", std::string())));
            batches.append(keys);
        }
        return batches;
    }

    FakeSyncState& fake() { return office.state().sync; }

    struct Seen {
        OutboxItem item;
        Json result;
    };

    // Declaration order matters from here: the client needs the office's address and the API needs
    // the client, and the engine is destroyed before all three.
    FakeBackOffice office;
    t1api::T1ApiClient client{office.baseUrl(), QStringLiteral("ar"), std::chrono::seconds(5), false};
    PosApi api{client};
    QMap<QString, QString> tokens;
    std::unique_ptr<SyncEngine> engine;
    QList<Seen> pushed;
    QList<Seen> refused;
};

} // namespace pos::test
