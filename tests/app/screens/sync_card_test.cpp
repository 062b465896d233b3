/*
 * Checks the till's sync card against a scripted back office: what it says about the outbox,
 * recent documents, refused items, the connection, the clock, the catalog and the e-invoicing
 * unit, and what its buttons set off. A test writes outbox items and local documents straight into
 * the store, or scripts the office's answers, then shows the card and reads its widgets by object
 * name. The controller has no part in such writes, so a card already on screen learns of them
 * through controller->afterWrite() or a sync. Rebuilds are queued, so the text and badge helpers
 * run the event loop before they look.
 */
#include "screens/sync_card.h"

#include "screen_fixture.h"
#include "screen_walk.h"

#include "store/local_doc.h"
#include "ui/common/pos_labels.h"

#include "t1_ui/components/t1_status_badge.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/forms/t1_segmented.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/pos/t1_pos_pressable.h"

#include <QDialog>
#include <QProgressBar>

using namespace pos;
using namespace pos::test;

namespace {

// The card on its own under the root, on a paired till, in English unless
// a test says otherwise.
class SyncCardTest : public ScreenFixture {
protected:
    // The base set-up runs first, so that there is a till to pair and to give a language. English
    // comes last because most expected texts here are English; tests that check Arabic switch over
    // themselves.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        pairDemo();
        setLanguage(QStringLiteral("en"));
    }

    // Shows a new card and lets its queued work run before a test reads it. The fixture keeps the
    // shown widget as `screen`, which later lines cast back to SyncCard. What a test has put in
    // the store before this call is there for the first build.
    SyncCard* card()
    {
        auto* made = show<SyncCard>();
        settle();
        return made;
    }

    // Lets queued rebuilds run.
    void settle()
    {
        // Three rounds rather than one, so that an event posted late in one round still gets its
        // turn. This does not wait for replies that come later; those need waitFor() or await().
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Queued for the user whose token pushes it (a cashier signed in on this device).
    OutboxItem queue(const QString& kind, const Json& payload, std::optional<QString> label = std::nullopt,
                     const QString& userId = QStringLiteral("u-cashier"))
    {
        // Goes to the store directly and leaves the controller out. The item returned is what
        // reject() changes and what later lookups by idem build on. The time is the same for each
        // item, so no test may lean on it for order.
        NewOutboxItem item;
        item.idem = QStringLiteral("idem-%1").arg(++m_items);
        item.kind = kind;
        item.label = std::move(label);
        item.occurredAt = QStringLiteral("2026-01-01T03:00:00.000+03:00");
        item.payload = payload;
        item.userId = userId;
        return store->enqueue(item);
    }

    // Puts an item in the state a refused push leaves, without a round to the office. Just the
    // status and the error are handed to copyWith(), so the payload stays, and with it the
    // localNumber that ties the item to a document row.
    void reject(const OutboxItem& item, const Json& error)
    {
        OutboxItem::Changes changes;
        changes.status = OutboxStatus::rejected;
        changes.error = error;
        store->updateOutbox(item.copyWith(changes));
    }

    // createdAt decides where a document stands in the card's list, not the order of these calls.
    // The signed key is written just for signed documents; the others have no such key rather than
    // a false one.
    void putDoc(const QString& number, const QString& kind, const QString& createdAt, bool signedDoc = false)
    {
        LocalDoc doc;
        doc.localNumber = number;
        doc.kind = kind;
        doc.shiftLocalId = QStringLiteral("shift-1");
        doc.createdAt = createdAt;
        doc.json = Json{{"localNumber", utf8(number)}};
        if (signedDoc)
            doc.json["signed"] = true;
        store->putDoc(doc);
    }

    // Cutting the connection is not enough: the controller finds out on its next tick, so one is
    // run and awaited here. ASSERT needs a void function and leaves only this helper; the calling
    // test goes on after a failure.
    void goOffline()
    {
        offline();
        await(controller->tick());
        ASSERT_FALSE(controller->online());
    }

    // The second wait lets work still running after the login come to an end, so that it does not
    // mix with what the test does next.
    void signInAs(const QString& id, const QString& pin)
    {
        await(controller->pinLogin(member(id), pin));
        await(controller->settle());
    }

    QString textOf(const QString& key)
    {
        settle();
        auto* text = find<t1ui::T1Text>(key);
        return text ? text->text() : QStringLiteral("<none>");
    }

    QString badgeIn(const QString& key, const QString& badgeKey)
    {
        settle();
        auto* holder = find(key);
        auto* shown = holder ? holder->findChild<t1ui::T1StatusBadge*>(badgeKey) : nullptr;
        return shown ? shown->label() : QStringLiteral("<none>");
    }

    // A missing button also gives false, so this can prove that a button is busy but not that it
    // is idle.
    bool loading(const QString& key)
    {
        auto* button = find<t1ui::T1Button>(key);
        return button && button->isLoading();
    }

    // Raised before use, so the first item of a test is idem-1. googletest builds a new fixture
    // object for each test, which is why some tests can name idem-1 outright.
    int m_items = 0;
};

// Labels are stored in Arabic and put into English by the item's kind. For a shift the Arabic
// prefix goes and the name stays, so وردية أحمد becomes "Shift open · أحمد"; for the payment
// terminal the words are swapped and the amount 120.00 stays; for a drawer operation the title
// follows the kind inside the payload.
TEST_F(SyncCardTest, RefusedItemsAreTitledByKindInEachLanguage)
{
    struct Case {
        const char* name;
        QString kind;
        std::optional<QString> label;
        Json payload;
        QString english;
    };
    // The fallbacks have rows too: no label gives the kind itself, a shift label without the
    // prefix is taken whole as the name, and a drawer operation with no kind in its payload reads
    // as a no-sale opening.
    const Case cases[] = {
        {"no_label", QStringLiteral("sale"), std::nullopt, Json::object(), QStringLiteral("sale")},
        {"sale_number", QStringLiteral("sale"), QStringLiteral("T01-000004"), Json::object(), QStringLiteral("T01-000004")},
        {"shift_open", QStringLiteral("shift_open"), QStringLiteral("وردية أحمد"), Json::object(),
         QStringLiteral("Shift open · أحمد")},
        {"shift_open_no_prefix", QStringLiteral("shift_open"), QStringLiteral("أحمد"), Json::object(),
         QStringLiteral("Shift open · أحمد")},
        {"shift_close", QStringLiteral("shift_close"), QStringLiteral("إغلاق وردية أحمد"), Json::object(),
         QStringLiteral("Shift close · أحمد")},
        {"terminal", QStringLiteral("terminal_txn"), QStringLiteral("جهاز الدفع 120.00"), Json::object(),
         QStringLiteral("Payment terminal 120.00")},
        {"cash_in", QStringLiteral("drawer_op"), QStringLiteral("إيداع"), Json{{"kind", "cash_in"}}, QStringLiteral("Cash in")},
        {"cash_out", QStringLiteral("drawer_op"), QStringLiteral("سحب"), Json{{"kind", "cash_out"}}, QStringLiteral("Cash out")},
        {"pay_out", QStringLiteral("drawer_op"), QStringLiteral("صرف"), Json{{"kind", "pay_out"}},
         QStringLiteral("Paid out from drawer")},
        {"drop", QStringLiteral("drawer_op"), QStringLiteral("إيداع خزنة"), Json{{"kind", "drop"}}, QStringLiteral("Safe drop")},
        {"no_sale", QStringLiteral("drawer_op"), QStringLiteral("فتح"), Json{{"kind", "no_sale"}},
         QStringLiteral("No-sale drawer open")},
        {"drawer_without_kind", QStringLiteral("drawer_op"), QStringLiteral("فتح"), Json::object(),
         QStringLiteral("No-sale drawer open")},
    };
    // outboxLabel() takes the language from this widget's locale, so no card is needed. Though it
    // has a parent, it lives on the stack: it is destroyed at the end of the test, before the
    // root, and takes itself off the root's children, so it is not deleted twice.
    QWidget context(root.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutboxItem item;
        item.kind = c.kind;
        item.label = c.label;
        item.payload = c.payload;
        // Urdu, Hindi, Bengali and Filipino read the English title; Arabic, checked below, is the
        // one that differs.
        for (const char* language : {"en", "ur", "hi", "bn", "fil"}) {
            context.setLocale(QLocale(QString::fromLatin1(language)));
            EXPECT_EQ(SyncCard::outboxLabel(&context, item), c.english) << language;
        }
        context.setLocale(QLocale(QLocale::Arabic));
        // Arabic shows the stored label untouched. Without a label the kind stands in, so the
        // first row gives "sale" here as well.
        EXPECT_EQ(SyncCard::outboxLabel(&context, item), c.label.value_or(c.kind));
    }
}

// The progress bar counts in thousandths the share of outbox items that no longer wait. An empty
// outbox shows as full, 1000, and not as nothing done.
TEST_F(SyncCardTest, StatusBoxCountsTheOutbox)
{
    card();
    EXPECT_EQ(textOf(QStringLiteral("sync-status-text")), "Everything is on the server");
    EXPECT_EQ(find<QProgressBar>(QStringLiteral("sync-progress"))->value(), 1000);

    // Online, one item the back office took and one it left unanswered.
    signInAs(QStringLiteral("u-cashier"), QStringLiteral("1111"));
    queue(QStringLiteral("sale"), Json{{"localNumber", "T01-000001"}});
    const OutboxItem open = queue(QStringLiteral("sale"), Json{{"localNumber", "T01-000002"}});
    // The office gives no verdict on this idem, so the item is still pending after the sync. It
    // has to be set before syncNow(). One of two is then done, which makes 1000 * 1 / 2 = 500.
    office.state().sync.unanswered.insert(open.idem);
    await(controller->syncNow());
    ASSERT_TRUE(controller->online());
    EXPECT_EQ(textOf(QStringLiteral("sync-status-text")), "Syncing… 1 / 2");
    EXPECT_EQ(find<QProgressBar>(QStringLiteral("sync-progress"))->value(), 500);

    // Offline, the Arabic count phrase of what waits.
    goOffline();
    setLanguage(QStringLiteral("ar"));
    struct Step {
        int pending;
        const char* text;
    };
    // Arabic changes the phrase with the number: one and two are words without a digit, 3 takes
    // the plural noun and 11 the singular again. The targets must rise from row to row, because
    // the loop below adds items and takes none away.
    const Step steps[] = {
        {1, "عملية واحدة بانتظار الاتصال"},
        {2, "عمليتان بانتظار الاتصال"},
        {3, "3 عمليات بانتظار الاتصال"},
        {11, "11 عملية بانتظار الاتصال"},
    };
    // Starts at 1, the unanswered sale from above, so the first step queues nothing. The later
    // steps add 1, 1 and 8 items to reach 2, 3 and 11.
    int pending = controller->outboxCount(OutboxStatus::pending);
    for (const Step& step : steps) {
        while (pending < step.pending) {
            queue(QStringLiteral("sale"), Json{{"localNumber", utf8(QStringLiteral("T01-1%1").arg(pending))}});
            ++pending;
        }
        // The new items went into the store without the controller, so it has to be told before
        // the card can count them.
        controller->afterWrite();
        EXPECT_EQ(textOf(QStringLiteral("sync-status-text")).toStdString(), step.text);
    }
    // Now 11 items wait and the first sale is done, 12 together; in whole numbers 1000 * 1 / 12 is
    // 83.
    EXPECT_EQ(find<QProgressBar>(QStringLiteral("sync-progress"))->value(), 1000 * 1 / 12);
}

TEST_F(SyncCardTest, RecentDocumentsShowTheirSyncState)
{
    // The oldest of the seven, T01-000000, is written last, so a list in order of writing would
    // fail. It also guards the cut: if the drawer document were dropped before the six newest are
    // taken, this one would move up as a sixth row.
    putDoc(QStringLiteral("T01-000001"), QStringLiteral("sale"), QStringLiteral("2026-01-01T08:00:00.000+03:00"));
    putDoc(QStringLiteral("T01-000002"), QStringLiteral("sale"), QStringLiteral("2026-01-01T08:01:00.000+03:00"), true);
    putDoc(QStringLiteral("T01-000003"), QStringLiteral("refund"), QStringLiteral("2026-01-01T08:02:00.000+03:00"));
    putDoc(QStringLiteral("T01-D01"), QStringLiteral("drawer"), QStringLiteral("2026-01-01T08:03:00.000+03:00"));
    putDoc(QStringLiteral("T01-000004"), QStringLiteral("sale"), QStringLiteral("2026-01-01T08:04:00.000+03:00"));
    putDoc(QStringLiteral("T01-000005"), QStringLiteral("sale"), QStringLiteral("2026-01-01T08:05:00.000+03:00"));
    putDoc(QStringLiteral("T01-000000"), QStringLiteral("sale"), QStringLiteral("2026-01-01T07:00:00.000+03:00"));
    // A document finds its outbox item by the localNumber both carry. The connection is cut before
    // the card shows, so this refund is still waiting when its badge is read.
    queue(QStringLiteral("refund"), Json{{"localNumber", "T01-000003"}});
    // Waiting again and refused before: the refusal shows.
    queue(QStringLiteral("sale"), Json{{"localNumber", "T01-000004"}});
    reject(queue(QStringLiteral("sale"), Json{{"localNumber", "T01-000004"}}),
           Json{{"code", "sync.total_mismatch"}, {"messageAr", "ع"}, {"messageEn", "e"}});
    reject(queue(QStringLiteral("sale"), Json{{"localNumber", "T01-000005"}}), Json{{"code", "x"}});
    goOffline();
    card();

    // The six newest less the drawer document: five rows, newest first.
    auto* docs = find(QStringLiteral("sync-docs"));
    ASSERT_TRUE(docs);
    QStringList numbers;
    for (auto* number : docs->findChildren<t1ui::T1Text*>(QStringLiteral("doc-number")))
        numbers << number->text();
    EXPECT_EQ(numbers.join(u' ').toStdString(), "T01-000005 T01-000004 T01-000003 T01-000002 T01-000001");
    const auto badgeOf = [&](const char* number) {
        return badgeIn(QStringLiteral("doc-") + QString::fromLatin1(number), QStringLiteral("doc-badge")).toStdString();
    };
    EXPECT_EQ(badgeOf("T01-000005"), "Rejected");
    EXPECT_EQ(badgeOf("T01-000004"), "Rejected");
    EXPECT_EQ(badgeOf("T01-000003"), "Waiting to sync");
    // The last two have no outbox item, so the document itself decides: 000002 has the signed key
    // and reads as signed, while 000001 has none and reads as on the server.
    EXPECT_EQ(badgeOf("T01-000002"), "Signed & synced");
    EXPECT_EQ(badgeOf("T01-000001"), "On the server");
    EXPECT_FALSE(find(QStringLiteral("doc-T01-D01")));
}

// Follows two refusals to their end: the office refuses, the card lists both, Fix queues them
// again as new items, and the old ones finish as duplicates.
TEST_F(SyncCardTest, RefusedItemsAreListedAndFixedOnce)
{
    signInAs(QStringLiteral("u-cashier"), QStringLiteral("1111"));
    // Gives the office's answer to a pushed item. The two kinds get different errors, so the
    // shift's block cannot pass by showing the sale's message.
    office.state().sync.decide = [](const Json& item) -> std::optional<Json> {
        if (item.value("kind", Json()) == Json("shift_open"))
            return Json{{"status", "rejected"},
                        {"error", {{"code", "shift.conflict"}, {"messageAr", "وردية مفتوحة"}, {"messageEn", "A shift is open"}}}};
        return Json{{"status", "rejected"},
                    {"error", {{"code", "sync.total_mismatch"}, {"messageAr", "الإجمالي مختلف"}, {"messageEn", "Total differs"}}}};
    };
    const OutboxItem shift = queue(QStringLiteral("shift_open"), Json{{"shiftLocalId", "s-1"}}, QStringLiteral("وردية أحمد"));
    const OutboxItem sale = queue(QStringLiteral("sale"), Json{{"localNumber", "T01-000009"}}, QStringLiteral("T01-000009"));
    // The items are queued for the cashier signed in above, who pushes them. The count is asserted
    // because the lookups that follow need both refusals to be there.
    await(controller->syncNow());
    ASSERT_EQ(controller->rejected().size(), 2u);
    card();

    auto* block = find(QStringLiteral("rejected-") + shift.idem);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->findChild<t1ui::T1Text*>(QStringLiteral("rejected-label"))->text(), "Shift open · أحمد");
    EXPECT_EQ(block->findChild<t1ui::T1Text*>(QStringLiteral("rejected-message"))->text(), "A shift is open");
    EXPECT_EQ(block->findChild<t1ui::T1Text*>(QStringLiteral("rejected-code"))->text(), "shift.conflict");
    // Urdu reads the English label and message; Arabic the till's own.
    root->setLocale(QLocale(QStringLiteral("ur")));
    settle();
    // Looked up again after a change of language, since the rebuild may have replaced the block
    // and left the old pointer dangling.
    block = find(QStringLiteral("rejected-") + shift.idem);
    EXPECT_EQ(block->findChild<t1ui::T1Text*>(QStringLiteral("rejected-message"))->text(), "A shift is open");
    setLanguage(QStringLiteral("ar"));
    settle();
    block = find(QStringLiteral("rejected-") + shift.idem);
    EXPECT_EQ(block->findChild<t1ui::T1Text*>(QStringLiteral("rejected-label"))->text(), "وردية أحمد");
    EXPECT_EQ(block->findChild<t1ui::T1Text*>(QStringLiteral("rejected-message"))->text(), "وردية مفتوحة");
    setLanguage(QStringLiteral("en"));
    settle();

    // The back office takes them now. Fix is busy while it runs: a second
    // press cannot queue the same items again.
    office.state().sync.decide = nullptr;
    SyncCard* shown = static_cast<SyncCard*>(screen);
    ASSERT_TRUE(tap(QStringLiteral("fix-rejected")));
    // The flag is already set when tap() returns, not at some later event, and that leaves no gap
    // for a second press.
    EXPECT_TRUE(shown->fixing());
    settle();
    // The fix may already be over once settle() returns, and then there is no busy state left to
    // check. While it runs, the button shows as loading and tap() on it gives false.
    if (shown->fixing()) {
        EXPECT_TRUE(loading(QStringLiteral("fix-rejected")));
        EXPECT_FALSE(tap(QStringLiteral("fix-rejected")));
    }
    ASSERT_TRUE(waitFor([&] { return !shown->fixing() && controller->rejected().empty(); }));
    await(controller->settle());
    settle();
    EXPECT_FALSE(find(QStringLiteral("sync-rejected")));
    // The originals are kept and marked as duplicates instead of going back to pending. Two
    // originals and two new copies make the 4 outbox items counted below.
    EXPECT_EQ(store->outboxItem(shift.idem)->status, OutboxStatus::duplicate);
    EXPECT_EQ(store->outboxItem(sale.idem)->status, OutboxStatus::duplicate);
    // One copy of each reached the back office.
    EXPECT_EQ(office.state().sync.applied.size(), 2);
    EXPECT_EQ(store->outbox().size(), 4u);
}

TEST_F(SyncCardTest, FixNeedsTheConnection)
{
    // Refused by hand, so the test needs neither a login nor a sync. It is the first item queued
    // here, hence the idem-1 in the lookup below.
    reject(queue(QStringLiteral("sale"), Json{{"localNumber", "T01-000009"}}), Json{{"code", "x"}});
    goOffline();
    card();
    ASSERT_TRUE(find(QStringLiteral("fix-rejected")));
    EXPECT_FALSE(enabled(QStringLiteral("fix-rejected")));
    // Without "messageEn" the message line stays empty; the code still shows.
    auto* block = find(QStringLiteral("rejected-idem-1"));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->findChild<t1ui::T1Text*>(QStringLiteral("rejected-message"))->text(), "");
    EXPECT_EQ(block->findChild<t1ui::T1Text*>(QStringLiteral("rejected-code"))->text(), "x");
}

// A refused sale of an appointment says the appointment waits on it and
// what the cashier does; other refused items say nothing of the kind.
TEST_F(SyncCardTest, ARefusedSaleOfAnAppointmentSaysWhatToDo)
{
    // The braces matter: the inner pair holds a key and its value, the next makes an object of
    // them, and the outer one lists the elements of the array. With one pair fewer the line would
    // be a list of two strings, with no bookingId to find.
    const OutboxItem booked = queue(QStringLiteral("sale"),
                                    Json{{"localNumber", "T01-000011"}, {"lines", Json::array({{{"bookingId", "bk-3"}}})}},
                                    QStringLiteral("T01-000011"));
    // This sale has a line too, but without a bookingId, so the test shows that the key decides
    // and not the mere presence of lines.
    const OutboxItem plain = queue(QStringLiteral("sale"), Json{{"localNumber", "T01-000012"}, {"lines", Json::array({Json::object()})}},
                                   QStringLiteral("T01-000012"));
    reject(booked, Json{{"code", "x"}});
    reject(plain, Json{{"code", "x"}});
    card();
    auto* bookedBlock = find(QStringLiteral("rejected-") + booked.idem);
    auto* plainBlock = find(QStringLiteral("rejected-") + plain.idem);
    ASSERT_TRUE(bookedBlock && plainBlock);
    auto* note = bookedBlock->findChild<t1ui::T1Text*>(QStringLiteral("rejected-booking"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("An appointment's sale: the appointment is not completed.")));
    // The plain sale has no such child at all, rather than a note with empty text.
    EXPECT_EQ(plainBlock->findChild<t1ui::T1Text*>(QStringLiteral("rejected-booking")), nullptr);
}

TEST_F(SyncCardTest, ConnectionLastSyncAndClock)
{
    struct Offset {
        qint64 ms;
        const char* text;
    };
    // Milliseconds become seconds with one decimal. 1250 is 1.25 s and goes up to 1.3; -40 rounds
    // to zero and must lose its minus sign, so it reads 0.0 and not -0.0; -61'049 keeps its sign
    // and stays in seconds past the minute.
    const Offset offsets[] = {{0, "0.0 s"}, {1234, "1.2 s"}, {1250, "1.3 s"}, {-1500, "-1.5 s"}, {-40, "0.0 s"},
                              {-61'049, "-61.0 s"}};
    QWidget context(root.get());
    context.setLocale(QLocale(QLocale::English));
    for (const Offset& o : offsets)
        EXPECT_EQ(SyncCard::offsetText(&context, o.ms).toStdString(), o.text) << o.ms;

    card();
    EXPECT_EQ(badgeIn(QStringLiteral("sync-connection"), QStringLiteral("connection-badge")), "Online");
    // lastSync() may hold nothing, so it is checked before the next line dereferences it. The
    // expected text is made by clockLabel() for the shown screen, and so in the card's own
    // language.
    ASSERT_TRUE(controller->lastSync());
    EXPECT_EQ(textOf(QStringLiteral("last-sync")), clockLabel(screen, *controller->lastSync()));
    EXPECT_FALSE(find(QStringLiteral("clock-problem")));
    EXPECT_EQ(textOf(QStringLiteral("device-code")), "T01 · Till 1");
    EXPECT_EQ(textOf(QStringLiteral("app-version")), "1.0.4");

    // The back office's clock runs ten minutes ahead: the offset shows in
    // the error colour with the verdict's message.
    office.state().nowMs = [this] { return clock.wallMs() + 10 * 60 * 1000; };
    // The offset on the card comes from a check, so one must run after the office's clock is
    // moved. Ten minutes are 600 000 ms or 600 s; the text is compared up to the decimal point,
    // which leaves the tenths open.
    await(controller->checkClock());
    ASSERT_NE(controller->clockVerdict().problem(), ClockProblem::none);
    settle();
    EXPECT_EQ(textOf(QStringLiteral("clock-problem")), controller->clockVerdict().messageEn());
    auto* offset = find<t1ui::T1Text>(QStringLiteral("clock-offset"));
    // The expected colour is asked for with the same widget, so the test holds no fixed colour and
    // follows the theme.
    EXPECT_EQ(offset->color(), t1ui::t1Status(offset).bad.ink);
    EXPECT_TRUE(offset->text().startsWith(u"600."));

    goOffline();
    EXPECT_EQ(badgeIn(QStringLiteral("sync-connection"), QStringLiteral("connection-badge")), "Offline");
}

// A catalog row that does not read is left out and counted; a page that does
// not read holds its scope up, and the card names the scope.
TEST_F(SyncCardTest, SaysWhichCatalogScopeIsHeldUpAndHowManyRowsWereLeftOut)
{
    card();
    EXPECT_FALSE(find(QStringLiteral("sync-catalog")));
    EXPECT_FALSE(find(QStringLiteral("catalog-held")));

    // An array and a number are valid JSON but not objects with fields. The page as a whole can
    // still be read, so just these two rows are left out and the scope is not held up.
    office.state().sync.putRawRow(QStringLiteral("products"), "[1]");
    office.state().sync.putRawRow(QStringLiteral("products"), "7");
    await(controller->pullCatalog());
    EXPECT_EQ(badgeIn(QStringLiteral("sync-catalog"), QStringLiteral("catalog-badge")), "Rows left out");
    EXPECT_EQ(textOf(QStringLiteral("catalog-refused")), "Rows from the server left out as unreadable: 2");
    EXPECT_FALSE(find(QStringLiteral("catalog-held")));

    office.state().sync.putRawRow(QStringLiteral("customers"), R"({"id":"c9","name":"\ud800"})");
    await(controller->pullCatalog());
    EXPECT_EQ(badgeIn(QStringLiteral("sync-catalog"), QStringLiteral("catalog-badge")), "Held up");
    EXPECT_EQ(textOf(QStringLiteral("catalog-held")), "Customers: held up at a page from the server that cannot be read");
    // The badge has room for one state, and being held up wins over rows left out. The count stays
    // at 2, as a page that cannot be read adds no rows to it.
    EXPECT_EQ(textOf(QStringLiteral("catalog-refused")), "Rows from the server left out as unreadable: 2");

    setLanguage(QStringLiteral("ar"));
    settle();
    EXPECT_EQ(badgeIn(QStringLiteral("sync-catalog"), QStringLiteral("catalog-badge")), "متوقف");
    EXPECT_EQ(textOf(QStringLiteral("catalog-held")), "توقف تحديث العملاء عند صفحة من الخادم لا تُقرأ");
    EXPECT_EQ(textOf(QStringLiteral("catalog-refused")), "صفوف من الخادم لم تُقرأ وتُركت: 2");
}

// The onboarding button depends on three things: a cashier who may manage e-invoicing, a unit that
// is not ready, and a connection. Without the right, or with a ready unit, the button is gone;
// without a connection it stays but is disabled.
TEST_F(SyncCardTest, UnitStateAndWhoMayOnboard)
{
    card();
    EXPECT_EQ(badgeIn(QStringLiteral("sync-egs"), QStringLiteral("egs-badge")), "Not onboarded");
    EXPECT_EQ(textOf(QStringLiteral("egs-status")),
              "The unit is not onboarded with ZATCA — invoices are signed on the server after sync.");
    // Without a cashier, or with one who may not manage e-invoicing: no button.
    EXPECT_FALSE(find(QStringLiteral("egs-onboard")));
    signInAs(QStringLiteral("u-cashier"), QStringLiteral("1111"));
    settle();
    EXPECT_FALSE(find(QStringLiteral("egs-onboard")));
    controller->lock();
    signInAs(QStringLiteral("u-owner"), QStringLiteral("1234"));
    settle();
    EXPECT_TRUE(enabled(QStringLiteral("egs-onboard")));

    // A unit whose record does not read needs renewal; its line still says
    // it is not onboarded.
    signer.setState(EgsState::error);
    // The signer's state was changed behind the controller, so afterWrite() is called to have the
    // card read it again.
    controller->afterWrite();
    EXPECT_EQ(badgeIn(QStringLiteral("sync-egs"), QStringLiteral("egs-badge")), "Needs renewal");
    EXPECT_EQ(textOf(QStringLiteral("egs-status")),
              "The unit is not onboarded with ZATCA — invoices are signed on the server after sync.");
    EXPECT_TRUE(enabled(QStringLiteral("egs-onboard")));

    goOffline();
    settle();
    ASSERT_TRUE(find(QStringLiteral("egs-onboard")));
    EXPECT_FALSE(enabled(QStringLiteral("egs-onboard")));

    signer.setState(EgsState::ready);
    controller->afterWrite();
    EXPECT_EQ(badgeIn(QStringLiteral("sync-egs"), QStringLiteral("egs-badge")), "Onboarded");
    // For a ready unit the line is the signer's own text in place of the card's fixed sentence.
    // The button is gone although the till is still offline, so the unit's state comes before the
    // connection.
    EXPECT_EQ(textOf(QStringLiteral("egs-status")), signer.statusEn());
    EXPECT_FALSE(find(QStringLiteral("egs-onboard")));
}

// One refusal and one success go through the same open dialog, so the second try also shows that
// it can be used again after an error.
TEST_F(SyncCardTest, OnboardingDialogTakesASixDigitCodeAndStaysOpenOnARefusal)
{
    signInAs(QStringLiteral("u-owner"), QStringLiteral("1234"));
    card();
    ASSERT_TRUE(tap(QStringLiteral("egs-onboard")));
    auto* dialog = root->findChild<t1ui::T1Dialog*>(QStringLiteral("egs-onboard-dialog"));
    ASSERT_TRUE(dialog && dialog->isVisible());
    pictureOf(dialog, QStringLiteral("egs_onboard_en"));
    EXPECT_EQ(accessibilityFaults(dialog).join(u'\n').toStdString(), "");
    auto* environment = dialog->findChild<t1ui::T1Segmented*>(QStringLiteral("egs-environment"));
    ASSERT_TRUE(environment);
    EXPECT_EQ(environment->value().toString(), "simulation");
    auto* otp = dialog->findChild<t1ui::T1InputCore*>(QStringLiteral("egs-otp"));
    ASSERT_TRUE(otp);
    otp->setFocus();
    // The field drops the letters and stops at six digits: 12ab3456789 leaves 123456789, of which
    // 123456 stays.
    QTest::keyClicks(otp, QStringLiteral("12ab3456789"));
    EXPECT_EQ(otp->text(), "123456");

    // Work still waiting for the server: the till refuses; the dialog stays.
    queue(QStringLiteral("sale"), Json{{"localNumber", "T01-000001"}}, std::nullopt, QStringLiteral("u-owner"));
    // The item is queued for the owner, who is signed in and pushes it, and its idem is the first
    // of this test. Unanswered, it stays pending through the sync, and a pending item is what
    // blocks onboarding.
    office.state().sync.unanswered.insert(QStringLiteral("idem-1"));
    await(controller->syncNow());
    ASSERT_EQ(controller->outboxCount(OutboxStatus::pending), 1);
    ASSERT_TRUE(tap(QStringLiteral("egs-submit")));
    auto* error = dialog->findChild<t1ui::T1Text*>(QStringLiteral("egs-error"));
    // The refusal may arrive after tap() has returned, so the test waits for the text to become
    // visible, not just to exist.
    ASSERT_TRUE(waitFor([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), "Sync the pending operations first, then onboard the unit.");
    EXPECT_TRUE(dialog->isVisible());
    // The till refuses before it turns to the signer, so the code typed above has not been passed
    // on.
    EXPECT_TRUE(signer.onboardCalls().isEmpty());

    // Nothing waiting now; another environment and a shorter code go through.
    office.state().sync.unanswered.clear();
    await(controller->syncNow());
    ASSERT_EQ(controller->outboxCount(OutboxStatus::pending), 0);
    // The arrow keys move the choice (left: the one before, left to right).
    environment->setFocus();
    QTest::keyClick(environment, Qt::Key_Left);
    QCoreApplication::processEvents();
    EXPECT_EQ(environment->value().toString(), "developer_portal");
    // Cleared first, because the field is full at six digits and would take no more.
    otp->clear();
    QTest::keyClicks(otp, QStringLiteral("987"));
    ASSERT_TRUE(tap(QStringLiteral("egs-submit")));
    // A finished dialog may be hidden or already deleted, so each round looks it up from the root
    // instead of using the old pointer. The error text after << is read only when the wait fails,
    // and then the dialog is still open and its label alive.
    ASSERT_TRUE(waitFor([&] {
        auto* open = root->findChild<t1ui::T1Dialog*>(QStringLiteral("egs-onboard-dialog"));
        return !open || !open->isVisible();
    })) << error->text().toStdString();
    ASSERT_EQ(signer.onboardCalls().size(), 1);
    EXPECT_EQ(signer.onboardCalls().first().environment, "developer_portal");
    // Three digits are handed on as typed: six is the most the field takes, not a length it
    // insists on.
    EXPECT_EQ(signer.onboardCalls().first().otp, "987");
    settle();
    EXPECT_EQ(badgeIn(QStringLiteral("sync-egs"), QStringLiteral("egs-badge")), "Onboarded");
    EXPECT_FALSE(find(QStringLiteral("egs-onboard")));
}

TEST_F(SyncCardTest, SyncNowAndRefreshProducts)
{
    signInAs(QStringLiteral("u-cashier"), QStringLiteral("1111"));
    card();
    // Emptied so that a pull made during the login is not taken for the one this tap starts.
    office.clearRequests();
    ASSERT_TRUE(tap(QStringLiteral("sync-now")));
    ASSERT_TRUE(waitFor([&] { return !office.requestsTo(QStringLiteral("/v1/sync/pull")).isEmpty(); }));
    // The first action must be over before the requests are emptied again, or a late pull of its
    // own would pass for the one "Refresh products" makes.
    ASSERT_TRUE(waitFor([&] {
        settle();
        return !controller->syncing() && !controller->pullingCatalog() && enabled(QStringLiteral("refresh-products"));
    }));
    office.clearRequests();
    ASSERT_TRUE(tap(QStringLiteral("refresh-products")));
    ASSERT_TRUE(waitFor([&] { return !office.requestsTo(QStringLiteral("/v1/sync/pull")).isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return !controller->pullingCatalog(); }));

    // Offline, "Sync now" runs one step of the main loop, which finds the
    // connection back; "Refresh products" waits for it.
    goOffline();
    settle();
    EXPECT_FALSE(enabled(QStringLiteral("refresh-products")));
    // The connection is back, but no tick has run, so the controller still takes itself to be
    // offline. "Sync now" can be pressed in that state, while "Refresh products" is enabled once
    // the controller has noticed.
    online();
    ASSERT_TRUE(tap(QStringLiteral("sync-now")));
    ASSERT_TRUE(waitFor([&] { return controller->online(); }));
    EXPECT_TRUE(waitFor([&] {
        settle();
        return enabled(QStringLiteral("refresh-products"));
    }));
}

// On a locked till the card's actions are device actions: each waits for a
// staff member who manages devices, and a closed prompt runs nothing.
TEST_F(SyncCardTest, OnALockedTillTheActionsNeedAStaffMemberWhoManagesDevices)
{
    signInAs(QStringLiteral("u-cashier"), QStringLiteral("1111"));
    office.state().sync.decide = [](const Json&) -> std::optional<Json> {
        return Json{{"status", "rejected"}, {"error", {{"code", "x"}, {"messageEn", "No"}}}};
    };
    queue(QStringLiteral("sale"), Json{{"localNumber", "T01-000009"}}, QStringLiteral("T01-000009"));
    await(controller->syncNow());
    ASSERT_EQ(controller->rejected().size(), 1u);
    // From here on the office would accept the sale. A refused count still at 1 after a closed
    // prompt therefore shows that nothing was sent, and not that the sale was sent and refused
    // again.
    office.state().sync.decide = nullptr;
    controller->lock();
    await(controller->settle());
    auto* shown = card();
    // A closed dialog can stay in the widget tree until it is deleted, so a hidden one counts as
    // none.
    const auto authDialog = [&]() -> QDialog* {
        auto* dialog = root->findChild<QDialog*>(QStringLiteral("device-auth-dialog"));
        return dialog && dialog->isVisible() ? dialog : nullptr;
    };

    for (const char* key : {"fix-rejected", "sync-now", "refresh-products"}) {
        SCOPED_TRACE(key);
        office.clearRequests();
        ASSERT_TRUE(tap(QString::fromLatin1(key)));
        ASSERT_TRUE(waitFor([&] { return authDialog() != nullptr; }));
        authDialog()->reject();
        // Closing the prompt must also free the card: no fix is left running and the button can be
        // pressed again.
        ASSERT_TRUE(waitFor([&] {
            settle();
            return authDialog() == nullptr && !shown->fixing() && enabled(QString::fromLatin1(key));
        }));
        // Gives an action that went ahead after all the time to make its requests; without this
        // wait the empty lists below would prove little.
        await(controller->settle());
        EXPECT_TRUE(office.requestsTo(QStringLiteral("/v1/sync/pull")).isEmpty());
        EXPECT_TRUE(office.requestsTo(QStringLiteral("/v1/sync/push")).isEmpty());
        EXPECT_EQ(controller->rejected().size(), 1u);
    }

    // Confirmed by the owner: the refused sale goes again.
    ASSERT_TRUE(tap(QStringLiteral("fix-rejected")));
    ASSERT_TRUE(waitFor([&] { return authDialog() != nullptr; }));
    // The prompt wants a person and that person's PIN, so the owner is picked before the digits
    // are typed, and confirming comes last.
    ASSERT_TRUE(tap(QStringLiteral("device-auth-staff-u-owner")));
    pressPin(QStringLiteral("1234"));
    ASSERT_TRUE(tap(QStringLiteral("device-auth-confirm")));
    ASSERT_TRUE(waitFor([&] { return !shown->fixing() && controller->rejected().empty(); }));
}

TEST_F(SyncCardTest, SpeaksTheInterfaceLanguage)
{
    signInAs(QStringLiteral("u-owner"), QStringLiteral("1234"));
    reject(queue(QStringLiteral("shift_open"), Json::object(), QStringLiteral("وردية نورة")),
           Json{{"code", "shift.conflict"}, {"messageAr", "وردية مفتوحة"}, {"messageEn", "A shift is open"}});
    putDoc(QStringLiteral("T01-000001"), QStringLiteral("sale"), QStringLiteral("2026-01-01T08:00:00.000+03:00"), true);
    root->resize(520, 1200);
    card();
    // The cashier's name in a refused item's label is what it is.
    EXPECT_EQ(arabicTexts(root.get(), {QStringLiteral("rejected-")}).join(u'|').toStdString(), "");
    picture(QStringLiteral("sync_card_en"));
    setLanguage(QStringLiteral("ar"));
    settle();
    // The one outbox item is refused, so nothing is pending and the line reads as complete: a
    // refusal does not count as waiting.
    EXPECT_EQ(textOf(QStringLiteral("sync-status-text")), "كل العمليات وصلت للخادم");
    EXPECT_EQ(badgeIn(QStringLiteral("sync-egs"), QStringLiteral("egs-badge")), "غير مربوطة");
    picture(QStringLiteral("sync_card_ar"));
    EXPECT_EQ(accessibilityFaults(root.get()).join(u'\n').toStdString(), "");
    EXPECT_FALSE(find(QStringLiteral("sync-card"))->accessibleName().isEmpty());
    EXPECT_FALSE(find(QStringLiteral("sync-progress"))->accessibleName().isEmpty());
}

} // namespace
