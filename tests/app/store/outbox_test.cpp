/*
 * Checks the queue of items waiting to be sent: how an item is stored once by its key, listed,
 * updated with a result and counted by status. The first tests need no database and cover the
 * status names and copyWith. The others go through the fixture's store, partly inside a
 * transaction, and some read or change rows with SQL to see the stored text itself or to plant
 * values the store would not write. The last two cover storing a document and its queue item in
 * one call.
 */
#include "store/outbox_item.h"

#include "core/errors.h"
#include "store/sqlite_statement.h"
#include "store/store_error.h"
#include "async_wait.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

using namespace pos;

namespace {

// Builds an item from its key alone where the rest does not matter. Label, time and user are the
// same for each, so the tests tell items apart by idem.
NewOutboxItem item(const char* idem, const char* kind = "sale", Json payload = Json{{"n", 1}})
{
    return NewOutboxItem{.idem = idem, .kind = kind, .label = QString("S-1"), .occurredAt = "2026-01-01T10:00:00+03:00",
                         .payload = std::move(payload), .userId = "u1"};
}

// Reduces a listing to its keys, in the order returned, so one comparison checks both the
// selection and the order.
QStringList idems(const std::vector<OutboxItem>& items)
{
    QStringList out;
    for (const OutboxItem& i : items)
        out << i.idem;
    return out;
}

class OutboxTest : public test::StoreFixture {};

} // namespace

TEST(OutboxStatusTest, NamesParseAndText)
{
    struct Case {
        const char* text;
        OutboxStatus parsed;
    };
    // The first four are the known names. Any other text reads as pending, also "Applied", since
    // the match is case-sensitive.
    const Case cases[] = {{"pending", OutboxStatus::pending},   {"applied", OutboxStatus::applied},
                          {"duplicate", OutboxStatus::duplicate}, {"rejected", OutboxStatus::rejected},
                          {"sent", OutboxStatus::pending},       {"", OutboxStatus::pending},
                          {"Applied", OutboxStatus::pending}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseOutboxStatus(c.text), c.parsed);
    }
    EXPECT_EQ(outboxStatusName(OutboxStatus::duplicate), "duplicate");
    // The name is the bare word stored in rows; the text form puts the type's name in front.
    EXPECT_EQ(outboxStatusText(OutboxStatus::rejected), "OutboxStatus.rejected");
}

TEST(OutboxItemTest, CopyWithKeepsWhatIsNotGivenAndClearErrorWins)
{
    OutboxItem original{.seq = 3, .idem = "k", .kind = "sale", .occurredAt = "t", .payload = Json{{"a", 1}},
                        .userId = "u", .attempts = 2, .error = Json{{"code", "internal"}}, .label = QString("S-1")};
    EXPECT_EQ(original.copyWith({}), original);
    // Both a new error and clearError are given: clearing wins, so the result has no error at all.
    const OutboxItem cleared = original.copyWith({.clearError = true, .error = Json{{"code", "x"}}});
    EXPECT_EQ(cleared.error, std::nullopt);
    const OutboxItem applied = original.copyWith(
        {.attempts = 3, .entityId = QString("srv"), .payload = Json{{"b", 2}}, .status = OutboxStatus::applied});
    EXPECT_EQ(applied.attempts, 3);
    EXPECT_EQ(applied.entityId, "srv");
    // The extra parentheses keep the macro from splitting its argument at commas inside the
    // braces.
    EXPECT_EQ(applied.payload, (Json{{"b", 2}}));
    EXPECT_EQ(applied.status, OutboxStatus::applied);
    // Neither error nor clearError was given, so the old error stays, even though the status is
    // now applied.
    EXPECT_EQ(applied.error, original.error);
    EXPECT_EQ(applied.seq, 3);
    EXPECT_EQ(applied.label, "S-1");
}

TEST_F(OutboxTest, EnqueueStoresAPendingItemOnceByKey)
{
    const OutboxItem first = store().enqueue(item("k1", "sale", Json{{"n", 1}}));
    EXPECT_EQ(first.seq, 1);
    EXPECT_EQ(first.status, OutboxStatus::pending);
    EXPECT_EQ(first.attempts, 0);
    EXPECT_EQ(first.error, std::nullopt);
    EXPECT_EQ(first.entityId, std::nullopt);
    EXPECT_EQ(first.payload, (Json{{"n", 1}}));
    EXPECT_EQ(first.label, "S-1");
    // Reads the row again, so defaults filled in by enqueue must also be what was stored.
    EXPECT_EQ(store().outboxItem("k1"), first) << "the item returned is the row as stored";

    // Same key but another kind, payload and label. The first item must win on all of them, so
    // queuing twice after an uncertain attempt adds nothing to send.
    NewOutboxItem again = item("k1", "refund", Json{{"n", 2}});
    again.label = QString("R-9");
    EXPECT_EQ(store().enqueue(again), first) << "a repeated key returns the stored item unchanged";
    EXPECT_EQ(store().outbox().size(), 1u);

    NewOutboxItem unlabelled = item("k2");
    // A missing label has to come back as missing and not as an empty text.
    unlabelled.label.reset();
    const OutboxItem second = store().enqueue(unlabelled);
    EXPECT_EQ(second.label, std::nullopt);
    EXPECT_EQ(store().outboxItem("k2"), second);
    // An array is valid JSON, but a payload has to be an object.
    EXPECT_THROW(store().enqueue(item("k3", "sale", Json::array())), ArgumentError);
}

TEST_F(OutboxTest, ListingFollowsQueueOrderAndStatus)
{
    for (const char* k : {"a", "b", "c", "d"})
        store().enqueue(item(k));
    // Leaves a applied, c rejected, and b and d pending, so each filter below has a different
    // answer.
    store().updateOutbox(store().outboxItem("a")->copyWith({.attempts = 1, .status = OutboxStatus::applied}));
    store().updateOutbox(store().outboxItem("c")->copyWith({.attempts = 1, .error = Json{{"code", "bad"}},
                                                           .status = OutboxStatus::rejected}));
    EXPECT_EQ(idems(store().outbox()), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(idems(store().outbox(std::nullopt, 2)), QStringList({"a", "b"}));
    // The limit counts rows after the status filter. Cutting the list to one row first would leave
    // only a, which is applied, and the result would be empty.
    EXPECT_EQ(idems(store().outbox(OutboxStatus::pending, 1)), QStringList({"b"}))
        << "the oldest pending, also when older items are applied";
    EXPECT_EQ(idems(store().outbox(OutboxStatus::rejected)), QStringList({"c"}));

    const auto counts = store().outboxCounts();
    // Each status has an entry, also duplicate with no rows, so a caller can look up a count
    // without checking that the key exists.
    EXPECT_EQ(counts, (std::map<OutboxStatus, int>{{OutboxStatus::pending, 2},
                                                   {OutboxStatus::applied, 1},
                                                   {OutboxStatus::duplicate, 0},
                                                   {OutboxStatus::rejected, 1}}));
}

TEST_F(OutboxTest, CountsOfAnEmptyOutboxAreAllZero)
{
    // Without rows there is nothing to group, yet the four entries must still be there.
    EXPECT_EQ(store().outboxCounts(), (std::map<OutboxStatus, int>{{OutboxStatus::pending, 0},
                                                                   {OutboxStatus::applied, 0},
                                                                   {OutboxStatus::duplicate, 0},
                                                                   {OutboxStatus::rejected, 0}}));
}

TEST_F(OutboxTest, UpdateWritesTheResultAndTouchesNothingElse)
{
    const OutboxItem queued = store().enqueue(item("k1"));
    // The payload changes too: updateOutbox writes the payload it is given, unlike storeVerdict
    // further down.
    const OutboxItem refused = queued.copyWith({.attempts = 1,
                                                .error = Json{{"code", "internal"}, {"messageAr", "خطأ"}, {"messageEn", "Error"}},
                                                .payload = Json{{"n", 1}, {"lines", Json::array()}}});
    store().updateOutbox(refused);
    EXPECT_EQ(store().outboxItem("k1"), refused);

    // Starts from the refused copy, so clearError is needed to get rid of its error; leaving error
    // out would keep it.
    const OutboxItem applied = refused.copyWith(
        {.attempts = 2, .clearError = true, .entityId = QString("srv-1"), .status = OutboxStatus::applied});
    store().updateOutbox(applied);
    EXPECT_EQ(store().outboxItem("k1"), applied);

    // Reads the columns directly, because updated_at is checked as stored text. Its final Z marks
    // the time as UTC.
    SqliteStatement row(store().database(), "select kind, occurred_at, user_id, label, updated_at from outbox");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), "sale");
    EXPECT_EQ(row.text(3), "S-1");
    EXPECT_TRUE(row.text(4).endsWith("Z"));

    // An item whose key was never queued. The update must neither fail nor insert a row for it.
    OutboxItem stranger = applied;
    stranger.idem = "not-queued";
    store().updateOutbox(stranger);
    EXPECT_EQ(store().outbox().size(), 1u);
    EXPECT_EQ(store().outboxItem("not-queued"), std::nullopt);
}

// A verdict writes what the back office decided and keeps the payload as
// stored, directly and through a transaction alike.
TEST_F(OutboxTest, VerdictWritesTheDecisionAndKeepsThePayload)
{
    store().enqueue(item("k1", "sale", Json{{"n", 1}}));
    store().enqueue(item("k2", "sale", Json{{"n", 2}}));
    // The payload with 9 differs from the stored 1 on purpose: if the verdict wrote it, the
    // comparison below would fail.
    const OutboxItem refused = store().outboxItem("k1")->copyWith(
        {.attempts = 1, .error = Json{{"code", "bad"}}, .payload = Json{{"n", 9}}, .status = OutboxStatus::rejected});
    store().storeVerdict(refused);
    // Expected is the verdict as given with the stored payload put back, so attempts, error and
    // status must all have been written.
    EXPECT_EQ(store().outboxItem("k1"), refused.copyWith({.payload = Json{{"n", 1}}}));

    const OutboxItem applied = store().outboxItem("k2")->copyWith(
        {.attempts = 1, .entityId = QString("srv-2"), .payload = Json{{"n", 9}}, .status = OutboxStatus::applied});
    // The lambda captures by reference, which holds because test::await finishes the transaction
    // within this statement. The check inside shows that the transaction reads its own write
    // before the commit.
    test::await(store().transaction([&applied](PosStore& tx) -> QCoro::Task<void> {
        tx.storeVerdict(applied);
        EXPECT_EQ(tx.outboxItem("k2")->status, OutboxStatus::applied);
        co_return;
    }));
    EXPECT_EQ(store().outboxItem("k2"), applied.copyWith({.payload = Json{{"n", 2}}}));

    OutboxItem stranger = applied;
    stranger.idem = "not-queued";
    store().storeVerdict(stranger);
    // Still the two rows queued above: a verdict for an unknown key adds none.
    EXPECT_EQ(store().outbox().size(), 2u);
}

TEST_F(OutboxTest, OddRowsReadAsTheRulesSay)
{
    store().enqueue(item("k0"));
    store().enqueue(item("k1"));
    // Written with SQL to get a status that is none of the four names. Reading it must give
    // pending, so the item is still taken up for sending.
    SqliteStatement(store().database(), "update outbox set status = 'sending' where idem = 'k1'").run();
    EXPECT_EQ(store().outboxItem("k1")->status, OutboxStatus::pending);
    // k0 is pending and k1 is 'sending'. The two are different texts in the table, so the counts
    // must be added up under pending, not overwrite each other.
    EXPECT_EQ(store().outboxCounts().at(OutboxStatus::pending), 2) << "one pending and one sending are two pending";

    store().enqueue(item("k2"));
    // Valid JSON but a string, so reading fails on the type and not on the syntax.
    SqliteStatement(store().database(), "update outbox set payload = '\"text\"' where idem = 'k2'").run();
    EXPECT_THROW(store().outboxItem("k2"), TypeError);
    // The payload is made valid again first, so that only the error column, which is not JSON at
    // all, can cause this failure.
    SqliteStatement(store().database(), "update outbox set payload = '{}', error = 'oops' where idem = 'k2'").run();
    EXPECT_THROW(store().outboxItem("k2"), FormatError);
}

TEST_F(OutboxTest, RetryOfARejectedItemQueuesACopyInOneTransaction)
{
    store().enqueue(item("old"));
    store().updateOutbox(store().outboxItem("old")->copyWith(
        {.attempts = 1, .error = Json{{"code", "bad"}}, .status = OutboxStatus::rejected}));
    // Marks the old item as duplicate and queues its content under a new key. Both happen in one
    // transaction, so no reader of the stored queue finds the old one closed without its copy, or
    // both open.
    test::await(store().transaction([](PosStore& tx) -> QCoro::Task<void> {
        const OutboxItem old = *tx.outboxItem("old");
        tx.updateOutbox(old.copyWith({.status = OutboxStatus::duplicate}));
        tx.enqueue(NewOutboxItem{.idem = "new", .kind = old.kind, .label = old.label, .occurredAt = old.occurredAt,
                                 .payload = old.payload, .userId = old.userId});
        // Only the copy is counted: the old item left the rejected state for duplicate, not for
        // pending.
        EXPECT_EQ(tx.outboxCounts().at(OutboxStatus::pending), 1);
        co_return;
    }));
    EXPECT_EQ(store().outboxItem("old")->status, OutboxStatus::duplicate);
    EXPECT_EQ(store().outboxItem("new")->status, OutboxStatus::pending);
    // The copy goes to the end of the queue, behind the old item with seq 1.
    EXPECT_EQ(store().outboxItem("new")->seq, 2);
}

// A document stored with the item that sends it: both rows hold exactly the
// text dump() writes (the payload written once serves both), in a
// transaction or not, wherever "payload" sits in the document and whatever
// its texts need escaped.
TEST_F(OutboxTest, DocumentQueuedWithItsPayloadStoresBothRowsAsWritten)
{
    // Holds what makes written text go wrong: quotes, a newline, a tab and a backslash to escape,
    // Arabic letters, nested and empty values, and one string of 12000 characters.
    const Json payload = Json{{"localNumber", "S-1"},
                              {"shiftLocalId", "shift-1"},
                              {"notes", "قال \"لا\"\n\ttab \\ slash"},
                              {"lines", Json::array({Json{{"qty", "1.5"}, {"nameAr", "شاي"}}, Json::object()})},
                              {"einvoice", Json{{"xml", std::string(12000, 'Q')}, {"icv", 7}}}};
    // The payload sits first in one document and between other keys in the other; one key has a
    // quote in its name and needs escaping itself.
    const Json documents[] = {
        Json{{"payload", payload}, {"orderNo", 3}, {"a\"key", nullptr}, {"extra", Json::object()}},
        Json{{"orderNo", 3}, {"payload", payload}, {"lines", Json::array()}},
    };
    int n = 0;
    for (const bool inTransaction : {false, true}) {
        for (const Json& json : documents) {
            SCOPED_TRACE(testing::Message() << "document " << n << (inTransaction ? " in a transaction" : ""));
            // The trace above has already taken the old value, so "document 0" in a failure is
            // number S-1. The four runs use S-1 to S-4 and never meet a number or key already
            // stored.
            ++n;
            const QString number = QStringLiteral("S-%1").arg(n);
            const LocalDoc doc{number, "sale", "shift-1", "2026-01-01T10:00:00+03:00", json, std::nullopt};
            // qPrintable's buffer lives only until the end of this statement, which is enough
            // because item() turns it into the item's own text.
            NewOutboxItem queued = item(qPrintable(QStringLiteral("idem-%1").arg(n)));
            // A decoy: the stored payload must come from the document, so this one may not show up
            // in the row.
            queued.payload = Json{{"ignored", true}};
            if (inTransaction) {
                test::await(store().transaction([&](PosStore& tx) -> QCoro::Task<void> {
                    tx.putDocQueued(doc, queued);
                    // The document must be readable inside the transaction, before it is
                    // committed.
                    EXPECT_TRUE(tx.doc(number).has_value());
                    co_return;
                }));
            } else {
                store().putDocQueued(doc, queued);
            }
            SqliteStatement docRow(store().database(), "select json from docs where local_number = ?");
            docRow.bindAll(number);
            ASSERT_TRUE(docRow.step());
            // Compares the raw text, not parsed JSON, so a different key order, spacing or
            // escaping fails although the values would be equal.
            EXPECT_EQ(docRow.text(0).toStdString(), json.dump());
            SqliteStatement itemRow(store().database(), "select payload, shift_local_id from outbox where idem = ?");
            itemRow.bindAll(queued.idem);
            ASSERT_TRUE(itemRow.step());
            EXPECT_EQ(itemRow.text(0).toStdString(), payload.dump());
            EXPECT_EQ(itemRow.text(1), "shift-1");
            // Reads both back through the store as well, since the text must also parse to the
            // values put in.
            EXPECT_EQ(store().outboxItem(queued.idem)->payload, payload);
            EXPECT_EQ(store().doc(number)->json, json);
        }
    }
}

// What putDoc and enqueue refuse is refused, and nothing of it is stored.
TEST_F(OutboxTest, DocumentQueuedWithItsPayloadIsRefusedWhole)
{
    // Takes S-1, so the last case below fails on its number alone; its payload is valid.
    store().putDoc(LocalDoc{"S-1", "sale", "shift-1", "t", Json{{"payload", Json::object()}}, std::nullopt});
    struct Case {
        const char* name;
        const char* number;
        Json json;
        bool storeError; // else ArgumentError
    };
    const Case cases[] = {
        {"no payload", "S-2", Json{{"orderNo", 1}}, false},
        {"payload not an object", "S-2", Json{{"payload", "text"}}, false},
        {"number stored already", "S-1", Json{{"payload", Json{{"n", 2}}}}, true},
    };
    for (const bool inTransaction : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (inTransaction ? " in a transaction" : ""));
            const LocalDoc doc{c.number, "sale", "shift-1", "t", c.json, std::nullopt};
            // Gives both ways of storing the same shape. What the transaction's body throws comes
            // out of test::await, so the caller sees the same exception type either way.
            auto put = [&] {
                if (!inTransaction)
                    return store().putDocQueued(doc, item("idem-new"));
                test::await(store().transaction([&](PosStore& tx) -> QCoro::Task<void> {
                    tx.putDocQueued(doc, item("idem-new"));
                    co_return;
                }));
            };
            if (c.storeError)
                EXPECT_THROW(put(), StoreError);
            else
                EXPECT_THROW(put(), ArgumentError);
            // The key is the same in each case, so an item left behind by one refusal would show
            // here at once.
            EXPECT_FALSE(store().outboxItem("idem-new").has_value());
            // Only the S-1 stored at the start may be there; a document kept without its queue
            // item would make it two.
            EXPECT_EQ(store().docs(10).size(), 1u);
        }
    }
}
