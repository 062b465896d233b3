/*
 * Runs pushes of the sync engine against a fake back office and an SQLite outbox. A test fills the
 * outbox with enqueue(), calls push() and compares up to three views of the same items: the
 * batches the back office received, the rows left in the outbox and the returned report. Items are
 * followed from one view to the next by their idempotency key. Replies and faults of the fake have
 * to be arranged before the push they are meant for.
 */
#include "sync/sync_engine.h"

#include "core/refusal_messages.h"
#include "core/spawn.h"
#include "sync_fixture.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace pos;
using namespace pos::test;
using t1api::T1ApiException;

namespace {

// Lines are p1, p2 and so on, one piece at 10.00 each, with amounts as strings. They carry no line
// number or id, so a refund can name a line only through the document the back office made of the
// sale.
Json sale(const QString& number, int lines = 1)
{
    Json list = Json::array();
    for (int i = 1; i <= lines; ++i)
        list.push_back(Json{{"productId", "p" + std::to_string(i)}, {"quantity", "1"}, {"unitPrice", "10.00"}});
    return Json{{"localNumber", utf8(number)}, {"lines", list}};
}

// A refund issued offline against a local sale: lines carry only "lineNo".
Json offlineRefund(const QString& number, const QString& original)
{
    return Json{{"localNumber", utf8(number)},
                {"originalLocalNumber", utf8(original)},
                {"reason", "damaged"},
                {"lines", {Json{{"lineNo", 2}, {"quantity", "1"}, {"damaged", true}}, Json{{"lineNo", 1}, {"quantity", "2"}}}}};
}

class SyncPushTest : public SyncFixture {
protected:
    // Keeps the order given, since the result is compared with the order in which the items were
    // sent.
    QStringList keys(std::initializer_list<OutboxItem> items)
    {
        QStringList out;
        for (const OutboxItem& i : items)
            out.append(i.idem);
        return out;
    }
};

TEST_F(SyncPushTest, BatchesFollowTheQueueOneUserAtATime)
{
    // The order of these calls is the order of the queue. a4 is queued behind another user's item,
    // so it must not be pulled forward into the batch of a1 to a3.
    const OutboxItem a1 = enqueue("sale", "u1"), a2 = enqueue("shift_open", "u1"), a3 = enqueue("drawer_op", "u1");
    const OutboxItem b1 = enqueue("sale", "u2");
    const OutboxItem a4 = enqueue("sale", "u1");

    const PushReport report = push();

    // A change of user closes the batch: u1, u1, u1, u2, u1 becomes batches of 3, 1 and 1.
    EXPECT_EQ(pushedBatches(), (QList<QStringList>{keys({a1, a2, a3}), keys({b1}), keys({a4})}));
    EXPECT_EQ(report.applied, 5);
    EXPECT_EQ(office.state().sync.receivedWith.value(b1.idem), "u2") << "each batch carries its user's token";
    // Comparing the dumped text makes an extra key fail as well as a missing one. The item itself
    // does not name its user; that is known from the token alone.
    const Json wire = office.requestsTo("/v1/sync/push").first().json()["items"][0];
    EXPECT_EQ(wire.dump(), Json({{"idempotencyKey", utf8(a1.idem)},
                                 {"kind", "sale"},
                                 {"occurredAt", "2026-01-01T10:00:00+03:00"},
                                 {"payload", Json::object()}})
                               .dump());
    const OutboxItem stored = item(a2.idem);
    EXPECT_EQ(stored.status, OutboxStatus::applied);
    EXPECT_EQ(stored.attempts, 1);
    EXPECT_EQ(stored.entityId, fake().appliedItem(a2.idem)->entityId);
    ASSERT_EQ(pushed.size(), 5);
    EXPECT_EQ(pushed[1].result["number"], "SH-2") << "the result object reaches the callback";
}

TEST_F(SyncPushTest, LongQueueGoesInBatchesOfTwoHundred)
{
    for (int i = 0; i < 450; ++i)
        enqueue("sale", "u1");

    const PushReport report = push();

    QList<int> sizes;
    for (const QStringList& batch : pushedBatches())
        sizes.append(batch.size());
    // 450 items are cut at 200: two full batches and the remaining 50.
    EXPECT_EQ(sizes, (QList<int>{200, 200, 50}));
    EXPECT_EQ(report.applied, 450);
    EXPECT_EQ(store().outboxCounts()[OutboxStatus::applied], 450);
}

// The verdicts of a batch are committed together, and before the next
// batch is sent: the back office's second request finds the first batch's
// verdicts in the file, read through a connection of its own.
TEST_F(SyncPushTest, VerdictsOfABatchAreOneCommitMadeBeforeTheNextBatchGoes)
{
    for (int i = 0; i < 250; ++i)
        enqueue(QStringLiteral("sale"), QStringLiteral("u1"), sale(QStringLiteral("T01-%1").arg(i)));
    // A second connection sees only what has been committed, so verdicts still inside an open
    // transaction would not be counted here.
    auto reader = SqlitePosStore::open(path());
    QList<int> appliedWhenAsked;
    // Called when a push request arrives, which makes it the moment to look at the file. Returning
    // nullopt means no fault, so the batch is then answered as usual.
    office.state().sync.pushFault = [&]() -> std::optional<FakePushFault> {
        appliedWhenAsked.append(reader->outboxCounts()[OutboxStatus::applied]);
        return std::nullopt;
    };
    // The hook is set after the 250 items are queued, so their own commits are not counted. Its
    // comma expression adds one and then returns 0; a non-zero value would make SQLite turn the
    // commit into a rollback.
    int commits = 0;
    sqlite3_commit_hook(
        store().database().handle(), [](void* n) { return ++*static_cast<int*>(n), 0; }, &commits);
    const PushReport report = push();
    // The hook holds a pointer to the local counter, so it has to be removed before that goes out
    // of scope.
    sqlite3_commit_hook(store().database().handle(), nullptr, nullptr);
    EXPECT_EQ(report.applied, 250);
    // The first request finds 0 applied items, the second finds the 200 of the first batch.
    EXPECT_EQ(appliedWhenAsked, QList<int>({0, 200}));
    EXPECT_EQ(commits, 2) << "one per batch";
    EXPECT_EQ(pushed.size(), 250);
}

TEST_F(SyncPushTest, ItemsTheReplyLeavesOutStayAsTheyWere)
{
    const OutboxItem a = enqueue("sale", "u1"), b = enqueue("sale", "u1");
    // The back office receives b but gives no verdict for it, in either of the two batches below.
    fake().unanswered.insert(b.idem);

    push();
    EXPECT_EQ(item(a.idem).status, OutboxStatus::applied);
    EXPECT_EQ(item(b.idem), b) << "unchanged, attempts included";
    // The queue is read again after a batch that decided something, and the
    // push ends after a batch that decided nothing.
    EXPECT_EQ(pushedBatches(), (QList<QStringList>{keys({a, b}), keys({b})}));
}

TEST_F(SyncPushTest, VerdictsAreStoredAsTheBackOfficeGaveThem)
{
    // One verdict and the row it must leave behind. attemptsBefore is written to the row before
    // the push, and attempts is the value expected after it, always one higher because a verdict
    // was received.
    struct Case {
        const char* name;
        int attemptsBefore;
        Json result;
        OutboxStatus status;
        int attempts;
        Json error; // null: none
        std::optional<QString> entityId;
    };
    const Json internal{{"code", "internal"}, {"messageAr", "خطأ"}, {"messageEn", "Oops"}};
    // An "internal" rejection is retried while attempts are low: 0 before gives 1 and pending, 5
    // before gives 6 and rejected. Any other rejection is final at once. Where the reply has no
    // error object, the error is built from "result" or falls back to code "unknown"; a numeric
    // code 42 is stored as the text "42", and the missing messages are filled in from that code.
    const Case cases[] = {
        {"applied_without_entity_keeps_the_old_one", 0, Json{{"status", "applied"}}, OutboxStatus::applied, 1,
         Json(), QStringLiteral("old-id")},
        {"duplicate_with_entity", 2, Json{{"status", "duplicate"}, {"entityId", "E9"}}, OutboxStatus::duplicate, 3,
         Json(), QStringLiteral("E9")},
        {"internal_stays_pending", 0, Json{{"status", "rejected"}, {"error", internal}}, OutboxStatus::pending, 1,
         internal, QStringLiteral("old-id")},
        {"internal_after_five_attempts_is_rejected", 5, Json{{"status", "rejected"}, {"error", internal}},
         OutboxStatus::rejected, 6, internal, QStringLiteral("old-id")},
        {"refusal_without_error_object", 0, Json{{"status", "rejected"}}, OutboxStatus::rejected, 1,
         Json{{"code", "unknown"}, {"messageAr", utf8(errorAr("unknown"))}, {"messageEn", utf8(errorEn("unknown"))}},
         QStringLiteral("old-id")},
        {"refusal_reads_the_result_when_no_error", 0,
         Json{{"status", "rejected"}, {"result", {{"code", 42}, {"field", "total"}}}}, OutboxStatus::rejected, 1,
         Json{{"code", "42"}, {"field", "total"}, {"messageAr", utf8(errorAr("42"))}, {"messageEn", utf8(errorEn("42"))}},
         QStringLiteral("old-id")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OutboxItem queued = enqueue("sale", "u1");
        // The row starts with an entity id, so a case can tell a verdict that leaves the id alone
        // from one that replaces it with E9.
        const OutboxItem before = queued.copyWith({.attempts = c.attemptsBefore, .entityId = QStringLiteral("old-id")});
        store().updateOutbox(before);
        // Holds a reference to the loop's case, which is enough because the next round installs a
        // new function before it pushes again.
        fake().decide = [&c](const Json&) -> std::optional<Json> { return c.result; };

        push();

        const OutboxItem after = item(queued.idem);
        EXPECT_EQ(after.status, c.status);
        EXPECT_EQ(after.attempts, c.attempts);
        EXPECT_EQ(after.error.value_or(Json()).dump(), c.error.dump());
        EXPECT_EQ(after.entityId, c.entityId);
        // Leave it out of the next case.
        if (after.status == OutboxStatus::pending)
            store().updateOutbox(after.copyWith({.status = OutboxStatus::rejected}));
    }
    // Three of the six cases end as rejected by the push. The "internal" one that stays pending is
    // not reported as refused, and closing it by hand in the store does not count either.
    EXPECT_EQ(refused.size(), 3);
}

TEST_F(SyncPushTest, OfflineRefundIsTiedToItsSaleAndTravelsAlone)
{
    const OutboxItem soldItem = enqueue("sale", "u1", sale("POS1-000001", 2));
    const OutboxItem refundItem = enqueue("refund", "u1", offlineRefund("POS1-R00001", "POS1-000001"));
    const OutboxItem after = enqueue("shift_close", "u1");

    const PushReport report = push();

    EXPECT_EQ(report.applied, 3);
    // The refund can be tied only once the back office has the sale, so it cannot share the sale's
    // batch. The shift_close behind it goes in a third batch, which keeps the queue's order.
    EXPECT_EQ(pushedBatches(), (QList<QStringList>{keys({soldItem}), keys({refundItem}), keys({after})}));
    const QString saleId = fake().appliedItem(soldItem.idem)->entityId;
    // Tying replaces each "lineNo" with the "sourceLineId" of that line in the looked-up document
    // and adds "originalDocumentId". Quantity, the damaged flag and the order of the lines are
    // kept: lineNo 2 becomes the sale's id plus "-L2" and still comes first.
    const Json expected{{"localNumber", "POS1-R00001"},
                        {"originalLocalNumber", "POS1-000001"},
                        {"reason", "damaged"},
                        {"lines",
                         {Json{{"sourceLineId", utf8(saleId + "-L2")}, {"quantity", "1"}, {"damaged", true}},
                          Json{{"sourceLineId", utf8(saleId + "-L1")}, {"quantity", "2"}}}},
                        {"originalDocumentId", utf8(saleId)}};
    EXPECT_EQ(fake().appliedItem(refundItem.idem)->payload.dump(), expected.dump());
    EXPECT_EQ(item(refundItem.idem).payload.dump(), expected.dump()) << "the stored payload keeps the tied form";
    // The look-up asks for the sale's local number and uses the token of the refund's own user.
    const FakeRequest lookup = office.requestsTo("/v1/pos/documents/lookup").first();
    EXPECT_EQ(lookup.queryValue("number"), "POS1-000001");
    EXPECT_EQ(lookup.bearer(), "tok-u1");
}

TEST_F(SyncPushTest, RefundThatCannotBeTiedIsDecidedAloneAndTheQueueGoesOn)
{
    // code is null where no stored error is checked. reportsError says whether the push as a whole
    // reports an error, which is separate from the verdict on the refund.
    struct Case {
        const char* name;
        Json refund;
        std::function<void(FakeBackOffice&)> arrange;
        OutboxStatus status;
        const char* code;
        bool reportsError;
    };
    // The first three refunds can never be tied and are rejected on the till. The 503 says nothing
    // about the refund itself, so that one stays pending and the error goes into the report.
    const Case cases[] = {
        {"sold_document_not_found", offlineRefund("R1", "NOPE-1"), [](FakeBackOffice&) {}, OutboxStatus::rejected,
         "document.not_found", false},
        {"no_reference_at_all", Json{{"localNumber", "R2"}, {"lines", {Json{{"lineNo", 1}, {"quantity", "1"}}}}},
         [](FakeBackOffice&) {}, OutboxStatus::rejected, "refund.unresolved", false},
        {"line_missing_from_the_sold_document", offlineRefund("R3", "OLD-3"),
         [](FakeBackOffice& office) {
             office.state().sync.documents.insert("OLD-3", Json{{"id", "D3"}, {"lines", {Json{{"id", "L1"}, {"lineNo", 1}}}}});
         },
         OutboxStatus::rejected, "refund.unresolved", false},
        {"look_up_refused_for_now", offlineRefund("R4", "OLD-4"),
         [](FakeBackOffice& office) {
             office.script("/v1/pos/documents/lookup", FakeReply::error(503, "service.busy"));
         },
         OutboxStatus::pending, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        office.clearScripts();
        c.arrange(office);
        const OutboxItem refundItem = enqueue("refund", "u1", c.refund);
        // The case name makes the local number different in each round.
        const OutboxItem behind = enqueue("sale", "u1", sale(QStringLiteral("S-behind-") + c.name));
        const OutboxItem otherUser = enqueue("sale", "u2");

        const PushReport report = push();

        const OutboxItem stored = item(refundItem.idem);
        EXPECT_EQ(stored.status, c.status);
        if (c.code) {
            EXPECT_EQ(stored.error.value_or(Json())["code"], c.code);
        }
        EXPECT_EQ(report.error.has_value(), c.reportsError);
        EXPECT_EQ(item(behind.idem).status, OutboxStatus::applied) << "the items behind it still go";
        EXPECT_EQ(item(otherUser.idem).status, OutboxStatus::applied);
        // A refund left pending would be picked up again by the push of any case added after this
        // one, so it is closed by hand.
        if (c.status == OutboxStatus::pending)
            store().updateOutbox(stored.copyWith({.status = OutboxStatus::rejected}));
    }
}

TEST_F(SyncPushTest, RefundWaitsWhileItsSaleIsStillQueuedForAnotherUser)
{
    const OutboxItem soldItem = enqueue("sale", "u3", sale("POS1-000007", 2)); // u3: no token on this device
    const OutboxItem refundItem = enqueue("refund", "u1", offlineRefund("POS1-R00007", "POS1-000007"));
    const OutboxItem behind = enqueue("sale", "u1");

    PushReport report = push();
    EXPECT_EQ(report.needsSignIn, QSet<QString>{"u3"});
    EXPECT_EQ(item(refundItem.idem).status, OutboxStatus::pending) << "not refused: its sale is on its way";
    EXPECT_EQ(item(behind.idem).status, OutboxStatus::applied);
    // No look-up may be made yet. The back office does not have the sale, so it would answer "not
    // found", and the refund would be rejected for good.
    EXPECT_TRUE(office.requestsTo("/v1/pos/documents/lookup").isEmpty());

    signIn("u3");
    // With u3 signed in, one push is enough for both: the sale goes first, and the refund can then
    // be tied to it.
    report = push();
    EXPECT_TRUE(report.needsSignIn.isEmpty());
    EXPECT_EQ(item(soldItem.idem).status, OutboxStatus::applied);
    EXPECT_EQ(item(refundItem.idem).status, OutboxStatus::applied);
}

// Refunds set aside on the walk do not shorten the batch: behind ten
// refunds waiting for a sale of a user without a token, the first batch
// still holds two hundred sales, however few items are read when no such
// refund is in the way.
TEST_F(SyncPushTest, RefundsSetAsideDoNotShortenTheBatchBehindThem)
{
    enqueue("sale", "u3", sale("POS1-000009", 2)); // u3: no token on this device
    QStringList waiting;
    // All ten refunds belong to u1, who has a token. They are held back only by the unsent sale of
    // u3.
    for (int i = 0; i < 10; ++i)
        waiting.append(enqueue("refund", "u1", offlineRefund(QStringLiteral("POS1-R%1").arg(i), "POS1-000009")).idem);
    for (int i = 0; i < 450; ++i)
        enqueue("sale", "u1");

    const PushReport report = push();

    QList<int> sizes;
    for (const QStringList& batch : pushedBatches())
        sizes.append(batch.size());
    EXPECT_EQ(sizes, (QList<int>{200, 200, 50}));
    EXPECT_EQ(report.applied, 450);
    for (const QString& idem : std::as_const(waiting))
        EXPECT_EQ(item(idem).status, OutboxStatus::pending) << "its sale is still on its way";
}

TEST_F(SyncPushTest, UsersWithoutAValidTokenWaitWhileOthersGo)
{
    const OutboxItem noToken = enqueue("sale", "u3");
    const OutboxItem expired = enqueue("sale", "u2");
    const OutboxItem fine = enqueue("sale", "u1");
    // u2 still has a token on the till, unlike u3, so the refusal is learned only by sending the
    // batch.
    office.state().staffTokens.remove("tok-u2"); // the back office answers 401

    const PushReport report = push();

    EXPECT_EQ(report.needsSignIn, (QSet<QString>{"u3", "u2"}));
    EXPECT_EQ(report.applied, 1);
    EXPECT_FALSE(report.error);
    // The whole item is compared, so waiting for a sign-in must not use up an attempt.
    EXPECT_EQ(item(noToken.idem), noToken);
    EXPECT_EQ(item(expired.idem), expired);
    EXPECT_EQ(item(fine.idem).status, OutboxStatus::applied);
}

TEST_F(SyncPushTest, OneBlockedUserDoesNotHideTheRestOfTheQueue)
{
    // More blocked items than one read of the queue returns, so the item of u1 lies beyond the
    // first read. A push that gave up after that read would never reach it.
    for (int i = 0; i < SyncEngine::kFetchLimit + 10; ++i)
        enqueue("sale", "u3"); // no token
    const OutboxItem later = enqueue("sale", "u1");

    const PushReport report = push();

    EXPECT_EQ(item(later.idem).status, OutboxStatus::applied);
    EXPECT_EQ(report.applied, 1);
}

TEST_F(SyncPushTest, FailuresOfTheWholeRequestLeaveTheItemsQueued)
{
    struct Case {
        const char* name;
        FakeReply reply;
        bool offline;
        const char* code;
    };
    // Only a dropped connection counts as offline. A reply with status 200 that is not JSON is an
    // error of the whole request, not an empty set of verdicts.
    const Case cases[] = {
        {"unreachable", FakeReply::dropped(), true, "network.unreachable"},
        {"server_error", FakeReply::error(500, "internal"), false, "internal"},
        {"not_json", FakeReply::raw(200, "<html>gateway</html>", "text/html"), false, "response.invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OutboxItem queued = enqueue("sale", "u1");
        office.script("/v1/sync/push", c.reply);

        const PushReport report = push();

        EXPECT_EQ(report.offline, c.offline);
        ASSERT_TRUE(report.error);
        EXPECT_EQ(report.error->code(), c.code);
        // Without a verdict the row must be exactly as it was, attempts included.
        EXPECT_EQ(item(queued.idem), queued);
        // With normal replies back, the same item goes through, which also leaves the queue empty
        // for the next case.
        office.clearScripts();
        push();
        EXPECT_EQ(item(queued.idem).status, OutboxStatus::applied);
    }
}

TEST_F(SyncPushTest, CallerDuringAPushJoinsItAndItsWriteIsSent)
{
    // The running push's only batch decides nothing (the back office fails
    // on its side), so that push would not read the queue again by itself.
    const OutboxItem first = enqueue("sale", "u1");
    // Only the first item gets the "internal" rejection; nullopt leaves the others to the fake's
    // usual answer. The key is copied into the function.
    fake().decide = [idem = first.idem](const Json& wire) -> std::optional<Json> {
        if (wire["idempotencyKey"] == utf8(idem))
            return Json{{"status", "rejected"}, {"error", {{"code", "internal"}}}};
        return std::nullopt;
    };

    std::optional<PushReport> firstReport;
    // The engine and the result are passed as parameters instead of being captured. The lambda is
    // a temporary that is gone after this statement, while the coroutine goes on and would be left
    // with dangling captures.
    spawn([](SyncEngine& engine, std::optional<PushReport>& out) -> QCoro::Task<void> {
        out = co_await engine.push();
    }(*engine, firstReport));
    ASSERT_TRUE(engine->isPushing()) << "the first push waits for its answer";

    // Queued after the running push read the queue.
    const OutboxItem second = enqueue("sale", "u1");
    const PushReport joined = push();

    ASSERT_TRUE(firstReport.has_value()) << "the joined caller got the running push's result";
    // Both callers get the report of the same push, so each sees the one applied item; it was not
    // applied twice.
    EXPECT_EQ(joined.applied, 1);
    EXPECT_EQ(firstReport->applied, 1);
    EXPECT_EQ(item(second.idem).status, OutboxStatus::applied);
    // One more pass, never two pushes at once; the item the back office
    // failed on waits for the next push instead of spending a retry now.
    EXPECT_EQ(pushedBatches(), (QList<QStringList>{keys({first}), keys({second})}));
    EXPECT_EQ(item(first.idem).attempts, 1);
    EXPECT_FALSE(engine->isPushing());
}

TEST_F(SyncPushTest, CallerAfterThePushIsDoneStartsANewOne)
{
    enqueue("sale", "u1");
    EXPECT_EQ(push().applied, 1);
    EXPECT_EQ(push().applied, 0);
    // The second push found nothing pending and sent no request, not even an empty batch.
    EXPECT_EQ(pushedBatches().size(), 1);
}

} // namespace
