/*
 * Drives the dialog of waiting delivery-app orders against a fake back office, from opening it to
 * accepting, rejecting, failing and closing. A test puts orders into the office's state with
 * waiting(), opens the queue, whose refresh brings them to the till, then presses widgets found by
 * key and reads the result from the cards, the office's log and its recorded requests. The dialog
 * runs as a coroutine kept in `task`; it has to be closed and awaited before another is opened or
 * the fixture is torn down. Changes to the office's state reach the cards after a refresh, and
 * settle() lets the widgets catch up before they are read.
 */
#include "restaurant_screen_fixture.h"

#include "restaurant_screens/online_queue.h"
#include "restaurant_screens/rest_keys.h"
#include "restaurant_screens/rest_tile.h"
#include "screen_walk.h"

#include "fake_back_office/fake_reply.h"

#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/states/t1_error_state.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_scope.h"

#include <gtest/gtest.h>

namespace pos::test {
namespace {

namespace keys = online_keys;

// In milliseconds, as are the ages passed to order().
constexpr qint64 kMinute = 60'000;
const QString kPendingPath = QStringLiteral("/v1/pos/restaurant/pending");

QString acceptPath(const char* id) { return QStringLiteral("/v1/aggregators/orders/%1/accept").arg(QLatin1String(id)); }

class OnlineQueueTest : public RestaurantScreenFixture {
protected:
    // The rights are added in the constructor, which GoogleTest runs before SetUp(), so they are
    // in place before the fixture's own set-up begins.
    OnlineQueueTest()
    {
        // The cashier sees and decides delivery-app orders; the second one only sees them.
        for (FakeStaff& s : office.state().staff) {
            if (s.userId == u"u-cashier")
                s.permissions << QStringLiteral("orders.view") << QStringLiteral("orders.manage");
            if (s.userId == u"u-cashier-nd")
                s.permissions << QStringLiteral("orders.view");
        }
    }

    void SetUp() override
    {
        RestaurantScreenFixture::SetUp();
        rest->setCashierMode(QStringLiteral("on"));
    }

    void TearDown() override
    {
        // An open dialog's coroutine is finished while the fixture's objects still exist; the base
        // class is torn down after that.
        if (task)
            closeQueue();
        RestaurantScreenFixture::TearDown();
    }

    // A waiting order as the back office lists it, received `ageMs` ago by the till's clock.
    Json order(const char* id, qint64 ageMs = 2 * kMinute)
    {
        // The age is subtracted from the till's clock, so a negative one gives a time in the
        // future: -3 minutes means received three minutes from now.
        const QString received = QDateTime::fromMSecsSinceEpoch(clock.wallMs() - ageMs, Qt::UTC).toString(Qt::ISODateWithMs);
        return Json{{"id", id},
                    {"provider", "hungerstation"},
                    {"orderId", std::string("srv-") + id},
                    {"number", std::string("HS-") + id},
                    {"total", "54.50"},
                    {"receivedAt", received.toStdString()},
                    {"items", Json::array({Json{{"nameAr", "برجر"}, {"qty", "2"}, {"modifiers", {"جبن إضافي"}}}})}};
    }

    // Replaces the whole list, so an order left out is gone from the office. The till does not
    // notice until its next refresh.
    void waiting(std::initializer_list<Json> orders)
    {
        Json list = Json::array();
        for (const Json& o : orders)
            list.push_back(o);
        office.state().restaurant.pending = list;
    }

    // Opens the queue and waits until its first refresh is over.
    void openQueue()
    {
        // The coroutine stays unfinished while the dialog is open, so it is kept in `task` instead
        // of being awaited here.
        task = onlineQueueSheet(root.get());
        // Both conditions are needed: the dialog can already be there while its refresh is still
        // running, and the cards would then be read too early. A failed ASSERT leaves this helper,
        // not the test that called it.
        ASSERT_TRUE(waitFor([&] { return dialogNamed(keys::queue) != nullptr && !rest->pendingLoading(); }));
        settle();
    }

    void closeQueue()
    {
        // Rejecting the dialog lets the coroutine end, so the await below can return. Clearing
        // `task` afterwards tells TearDown() that nothing is left to close.
        if (t1ui::T1Dialog* d = queue())
            d->reject();
        await(std::move(*task));
        task.reset();
        settle();
    }

    t1ui::T1Dialog* queue() { return dialogNamed<t1ui::T1Dialog>(keys::queue); }

    // The prefix also matches keys of parts inside a card. The pattern keeps those with no second
    // hyphen, so "pending-A" stays and a longer key such as "pending-A-x" would drop out. Order
    // ids used with this helper must therefore contain no hyphen.
    QStringList cards() { return keysUnder(queue(), {QStringLiteral("pending-")}).filter(QRegularExpression(QStringLiteral("^pending-[^-]+$"))); }

    RestTile* chip(const char* id, int minutes) { return find<RestTile>(keys::prep(QString::fromLatin1(id), minutes)); }

    // Returns a list and not a single number, so that no selection and a double selection both
    // show up as failures. With the default choice it gives {15}.
    QList<int> selectedChips(const char* id)
    {
        settle();
        QList<int> out;
        for (const int m : {10, 15, 20, 30, 45, 60}) {
            if (chip(id, m) && chip(id, m)->isSelected())
                out << m;
        }
        return out;
    }

    QString acceptLabel(const char* id) { return textOf(keys::accept(QString::fromLatin1(id))); }

    // Switches to the second cashier, who can view orders but not manage them. The session is
    // locked first, then opened with the other member's PIN.
    void signInWithout()
    {
        controller->lock();
        await(controller->pinLogin(member(QStringLiteral("u-cashier-nd")), QStringLiteral("4444")));
    }

    void goOffline()
    {
        // Cutting the connection is not enough: the controller learns of it in its next tick,
        // which is run here at once. The assertion proves that the till has noticed before the
        // test goes on.
        offline();
        await(controller->tick());
        ASSERT_FALSE(controller->online());
    }

    // Holds a value from openQueue() until closeQueue(), or until TearDown() closes the queue.
    std::optional<QCoro::Task<void>> task;
};

TEST_F(OnlineQueueTest, OpeningEndsTheFlashAndListsTheWaitingOrdersInTheServersOrder)
{
    waiting({order("A"), order("B")});
    // This refresh runs before the queue opens so that the flash is on. Without it, the checks
    // after opening would pass even if opening ended nothing.
    await(rest->refreshPending(true));
    ASSERT_TRUE(rest->pendingFlash());
    ASSERT_TRUE(rest->pendingFlashUntil().has_value());
    setLanguage(QStringLiteral("en"));
    openQueue();
    // Opened: the tab's flash and its repainting are over.
    EXPECT_FALSE(rest->pendingFlash());
    EXPECT_FALSE(rest->pendingFlashUntil().has_value());
    EXPECT_EQ(cards(), (QStringList{keys::card(QStringLiteral("A")), keys::card(QStringLiteral("B"))}));
    EXPECT_EQ(queue()->title(), QStringLiteral("Online orders waiting · 2"));
    EXPECT_EQ(textOf(keys::heading(QStringLiteral("A"))), QStringLiteral("HungerStation · #HS-A"));
    // order() dates an order two minutes back unless told otherwise.
    EXPECT_EQ(textOf(keys::age(QStringLiteral("A"))), QStringLiteral("2 min ago"));
    auto* total = find(keys::total(QStringLiteral("A")))->findChild<t1ui::T1Amount*>();
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->amount(), QStringLiteral("54.50"));
    EXPECT_EQ(find(keys::noPermission), nullptr);
    EXPECT_EQ(find(keys::offlineNote), nullptr);
    EXPECT_TRUE(enabled(keys::accept(QStringLiteral("A"))));
    EXPECT_TRUE(enabled(keys::reject(QStringLiteral("A"))));
    EXPECT_TRUE(enabled(keys::prep(QStringLiteral("A"), 10)));
    EXPECT_TRUE(accessibilityFaultsShown().isEmpty()) << accessibilityFaultsShown().join(u'\n').toStdString();
    // The items keep the delivery app's Arabic names in both languages.
    EXPECT_TRUE(arabicTextsShown({QStringLiteral("برجر"), QStringLiteral("جبن إضافي")}).isEmpty())
        << arabicTextsShown({QStringLiteral("برجر"), QStringLiteral("جبن إضافي")}).join(u'\n').toStdString();
    settle();
    pictureOf(queue(), QStringLiteral("online-queue-en"));
}

TEST_F(OnlineQueueTest, ArabicCardReadsItsAgeAndTimesInArabic)
{
    waiting({order("A", 7 * kMinute)});
    openQueue();
    EXPECT_EQ(queue()->title(), QStringLiteral("طلبات أونلاين بانتظار القبول · 1"));
    EXPECT_EQ(textOf(keys::age(QStringLiteral("A"))), QStringLiteral("منذ 7 د"));
    // The number is isolated left to right so that its mark stays in front of it.
    EXPECT_EQ(textOf(keys::heading(QStringLiteral("A"))), QStringLiteral("هنقرستيشن · \u2066#HS-A\u2069"));
    EXPECT_EQ(acceptLabel("A"), QStringLiteral("اقبل · 15 د"));
    EXPECT_EQ(textOf(keys::prep(QStringLiteral("A"), 45)), QStringLiteral("45 د"));
    settle();
    pictureOf(queue(), QStringLiteral("online-queue-ar"));

    // With Arabic-Indic digits chosen every number on the card follows.
    t1ui::T1Scope::installOn(root.get(), t1ui::T1Digits::arabicIndic);
    // The queue is already open when the digits change, so this also shows that a dialog on screen
    // follows the setting without being reopened.
    settle();
    EXPECT_EQ(queue()->title(), QStringLiteral("طلبات أونلاين بانتظار القبول · ١"));
    EXPECT_EQ(textOf(keys::age(QStringLiteral("A"))), QStringLiteral("منذ ٧ د"));
    EXPECT_EQ(acceptLabel("A"), QStringLiteral("اقبل · ١٥ د"));
    EXPECT_EQ(textOf(keys::prep(QStringLiteral("A"), 45)), QStringLiteral("٤٥ د"));
    EXPECT_EQ(find(keys::items(QStringLiteral("A")))->findChild<t1ui::T1Text*>()->text(),
              QStringLiteral("٢ × برجر · جبن إضافي"));
}

TEST_F(OnlineQueueTest, ItemLinesShowTheWholeQuantityTheNameThenModifiersAndNotes)
{
    Json a = order("A");
    // Two edge cases of the quantity: "2.5" is shown as 2, cut and not rounded up, and an item
    // without a quantity counts as 1. The expected lines also fix the order: name, modifiers, then
    // the item's notes.
    a["items"] = Json::array({Json{{"nameAr", "شاورما"}, {"qty", "2.5"}, {"modifiers", {"حار", "بدون ثوم"}}, {"notes", "مقطعة"}},
                              Json{{"nameAr", "بيبسي"}}});
    // These are the notes of the order, shown under their own key and not in an item line.
    a["notes"] = "الباب الخلفي";
    waiting({a});
    setLanguage(QStringLiteral("en"));
    openQueue();
    QStringList lines;
    for (t1ui::T1Text* t : find(keys::items(QStringLiteral("A")))->findChildren<t1ui::T1Text*>())
        lines << t->text();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("2 × شاورما · حار · بدون ثوم · مقطعة"), QStringLiteral("1 × بيبسي")}));
    EXPECT_EQ(textOf(keys::notes(QStringLiteral("A"))), QStringLiteral("الباب الخلفي"));
}

TEST_F(OnlineQueueTest, TheAgeTurnsToTheAlertColourAtFiveMinutes)
{
    struct Case {
        const char* id;
        qint64 age;
        QString text;
        bool late;
    };
    // The minutes are cut, not rounded: 4 min 59 s reads as 4 and keeps the muted colour, while
    // exactly 5 min is already late. The limit itself therefore belongs to the late side.
    const Case cases[] = {
        {"fresh", 4 * kMinute + 59'000, QStringLiteral("4 min ago"), false},
        {"late", 5 * kMinute, QStringLiteral("5 min ago"), true},
        // A till clock behind the back office's shows no negative age.
        {"ahead", -3 * kMinute, QStringLiteral("0 min ago"), false},
    };
    waiting({order(cases[0].id, cases[0].age), order(cases[1].id, cases[1].age), order(cases[2].id, cases[2].age)});
    setLanguage(QStringLiteral("en"));
    openQueue();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto* age = find<t1ui::T1Text>(keys::age(QString::fromLatin1(c.id)));
        ASSERT_NE(age, nullptr);
        EXPECT_EQ(age->text(), c.text);
        // The expected colours are taken from the theme of the same widget, so the check holds
        // whatever values that theme carries.
        EXPECT_EQ(age->color(), c.late ? t1ui::t1c(age).badInk : t1ui::t1c(age).textMuted);
    }
    // Without a time of receipt there is no age.
    Json unknown = order("X");
    unknown.erase("receivedAt");
    waiting({unknown});
    // The queue is still open, so this refresh replaces the three cards in place; the card of X
    // must appear even though its age is missing.
    await(rest->refreshPending(true));
    settle();
    EXPECT_NE(find(keys::card(QStringLiteral("X"))), nullptr);
    EXPECT_EQ(find(keys::age(QStringLiteral("X"))), nullptr);
}

TEST_F(OnlineQueueTest, ThePrepChipStartsAtTheOrdersTimeElseFifteen)
{
    Json none = order("N");
    Json odd = order("O");
    // 25 is given as a number and the 20 below as text, so both forms have to be read. 25 is a
    // valid time that has no chip of its own.
    odd["prepMinutes"] = 25;
    Json twenty = order("T");
    twenty["prepMinutes"] = "20";
    waiting({none, odd, twenty});
    setLanguage(QStringLiteral("en"));
    openQueue();
    EXPECT_EQ(selectedChips("N"), QList<int>{15});
    EXPECT_EQ(acceptLabel("N"), QStringLiteral("Accept · 15 min"));
    // A time outside the six choices is kept, with no chip selected.
    EXPECT_EQ(selectedChips("O"), QList<int>{});
    EXPECT_EQ(acceptLabel("O"), QStringLiteral("Accept · 25 min"));
    EXPECT_EQ(selectedChips("T"), QList<int>{20});
    EXPECT_EQ(textOf(keys::prep(QStringLiteral("O"), 30)), QStringLiteral("30 min"));

    // Pressing a chip replaces the kept 25, and the Accept label follows with it.
    ASSERT_TRUE(tap(keys::prep(QStringLiteral("O"), 30)));
    EXPECT_EQ(selectedChips("O"), QList<int>{30});
    EXPECT_EQ(acceptLabel("O"), QStringLiteral("Accept · 30 min"));
    // The other cards keep their own choice.
    EXPECT_EQ(selectedChips("N"), QList<int>{15});
}

TEST_F(OnlineQueueTest, AcceptingSendsTheChosenTimeAndTheCardLeaves)
{
    waiting({order("A"), order("B")});
    openQueue();
    // B's time is chosen first, so it has to survive both the later choice on A and the refresh of
    // the list once A is gone.
    ASSERT_TRUE(tap(keys::prep(QStringLiteral("B"), 45)));
    settle();
    ASSERT_TRUE(tap(keys::prep(QStringLiteral("A"), 20)));
    settle();
    // A is accepted with 20, not the default 15, so the log entry "accept A 20" proves that the
    // chosen time was sent.
    ASSERT_TRUE(tap(keys::accept(QStringLiteral("A"))));
    ASSERT_TRUE(waitFor([&] { return find(keys::card(QStringLiteral("A"))) == nullptr; }));
    EXPECT_EQ(office.state().restaurant.log.filter(QStringLiteral("accept")), QStringList{QStringLiteral("accept A 20")});
    settle();
    // The remaining card kept its own choice.
    EXPECT_EQ(selectedChips("B"), QList<int>{45});
    EXPECT_EQ(acceptLabel("B"), QStringLiteral("اقبل · 45 د"));
    EXPECT_EQ(queue()->title(), QStringLiteral("طلبات أونلاين بانتظار القبول · 1"));

    ASSERT_TRUE(tap(keys::accept(QStringLiteral("B"))));
    // With the last card gone the empty panel takes its place, and the title drops its count
    // instead of showing 0.
    ASSERT_TRUE(waitFor([&] { return find(keys::empty) != nullptr; }));
    EXPECT_EQ(office.state().restaurant.log.filter(QStringLiteral("accept")),
              (QStringList{QStringLiteral("accept A 20"), QStringLiteral("accept B 45")}));
    EXPECT_EQ(queue()->title(), QStringLiteral("طلبات أونلاين بانتظار القبول"));
    settle();
    pictureOf(queue(), QStringLiteral("online-queue-empty-ar"));
}

TEST_F(OnlineQueueTest, RejectingAsksForTheReasonAndSendsItTrimmed)
{
    waiting({order("A")});
    setLanguage(QStringLiteral("en"));
    openQueue();
    ASSERT_TRUE(tap(keys::reject(QStringLiteral("A"))));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::reasonDialog) != nullptr; }));
    EXPECT_EQ(dialogNamed<t1ui::T1Dialog>(rest_keys::reasonDialog)->title(), QStringLiteral("Reject order #HS-A"));
    // The spaces around the reason are there on purpose: the office must log it without them.
    enter(rest_keys::reasonField, QStringLiteral("  Kitchen closed  "));
    ASSERT_TRUE(tap(rest_keys::reasonOk));
    ASSERT_TRUE(waitFor([&] { return find(keys::card(QStringLiteral("A"))) == nullptr; }));
    EXPECT_EQ(office.state().restaurant.log.filter(QStringLiteral("reject")), QStringList{QStringLiteral("reject A Kitchen closed")});
}

TEST_F(OnlineQueueTest, LeavingTheReasonDialogCallsNothingAndLeavesTheCardAsItWas)
{
    Json a = order("A");
    // The missing number shows differently in the two places: the card's heading puts a dash after
    // the mark, while the dialog's title ends with the mark itself.
    a.erase("number");
    waiting({a});
    setLanguage(QStringLiteral("en"));
    openQueue();
    // Without a number the header and the reject title end with their marks.
    EXPECT_EQ(textOf(keys::heading(QStringLiteral("A"))), QStringLiteral("HungerStation · #—"));
    // A time other than the default is chosen, so that the later check for 60 can tell a kept
    // choice from a card that was reset to 15.
    ASSERT_TRUE(tap(keys::prep(QStringLiteral("A"), 60)));
    settle();
    // Clears the requests made while opening, leaving those that follow the press on Reject.
    office.clearRequests();
    ASSERT_TRUE(tap(keys::reject(QStringLiteral("A"))));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::reasonDialog) != nullptr; }));
    EXPECT_EQ(dialogNamed<t1ui::T1Dialog>(rest_keys::reasonDialog)->title(), QStringLiteral("Reject order #"));
    ASSERT_TRUE(tap(rest_keys::reasonBack));
    settle();
    EXPECT_EQ(dialogNamed(rest_keys::reasonDialog), nullptr);
    EXPECT_TRUE(office.requestsTo(QStringLiteral("/v1/aggregators/orders/A/reject")).isEmpty());
    EXPECT_TRUE(office.state().restaurant.log.filter(QStringLiteral("reject")).isEmpty());
    EXPECT_NE(find(keys::card(QStringLiteral("A"))), nullptr);
    EXPECT_EQ(selectedChips("A"), QList<int>{60});
    EXPECT_EQ(find(keys::cardError(QStringLiteral("A"))), nullptr);
    EXPECT_TRUE(enabled(keys::accept(QStringLiteral("A"))));
}

TEST_F(OnlineQueueTest, WithoutManageOrdersTheCashierSeesTheOrdersButCannotDecide)
{
    // The other cashier signs in before the queue opens, so the cards are built with that member's
    // rights from the start.
    signInWithout();
    waiting({order("A"), order("B")});
    setLanguage(QStringLiteral("en"));
    openQueue();
    EXPECT_EQ(cards().size(), 2);
    EXPECT_EQ(textOf(keys::noPermission),
              QStringLiteral("You do not have \"manage orders\" — you can see the orders; a shift manager accepts or "
                             "rejects."));
    for (const char* id : {"A", "B"}) {
        SCOPED_TRACE(id);
        const QString key = QString::fromLatin1(id);
        EXPECT_FALSE(enabled(keys::accept(key)));
        EXPECT_FALSE(enabled(keys::reject(key)));
        for (const int m : {10, 15, 20, 30, 45, 60})
            EXPECT_FALSE(enabled(keys::prep(key, m))) << m;
    }
    // The chips are locked but still show the default time.
    EXPECT_EQ(selectedChips("A"), QList<int>{15});
    settle();
    pictureOf(queue(), QStringLiteral("online-queue-no-perm-en"));
    // The queue is closed before the language changes, so the Arabic text is checked on a newly
    // built dialog.
    closeQueue();
    setLanguage(QStringLiteral("ar"));
    openQueue();
    EXPECT_EQ(textOf(keys::noPermission),
              QStringLiteral("ما عندك صلاحية «إدارة الطلبات» — تقدر تشوف الطلبات، والقبول أو الرفض لمدير الوردية."));
    settle();
    pictureOf(queue(), QStringLiteral("online-queue-no-perm-ar"));
}

TEST_F(OnlineQueueTest, OfflineTheListStaysButDecisionsWait)
{
    waiting({order("A")});
    setLanguage(QStringLiteral("en"));
    openQueue();
    // The connection goes after the list has been loaded. The cards are then kept and a note
    // explains the locked buttons; a till that goes offline before loading gets the offline panel
    // instead.
    goOffline();
    settle();
    EXPECT_EQ(textOf(keys::offlineNote), QStringLiteral("Offline — accepting or rejecting needs the server."));
    EXPECT_NE(find(keys::card(QStringLiteral("A"))), nullptr);
    EXPECT_FALSE(enabled(keys::accept(QStringLiteral("A"))));
    EXPECT_FALSE(enabled(keys::reject(QStringLiteral("A"))));
    EXPECT_FALSE(enabled(keys::prep(QStringLiteral("A"), 20)));
    settle();
    pictureOf(queue(), QStringLiteral("online-queue-offline-en"));
    closeQueue();
    // Opening again while offline still shows the note, so the list already loaded outlives the
    // dialog.
    setLanguage(QStringLiteral("ar"));
    openQueue();
    EXPECT_EQ(textOf(keys::offlineNote), QStringLiteral("غير متصل — القبول والرفض يحتاج الخادم."));
    settle();
    pictureOf(queue(), QStringLiteral("online-queue-offline-ar"));
}

TEST_F(OnlineQueueTest, OfflineWithNothingListedTheQueueSaysOfflineRatherThanEmpty)
{
    waiting({order("A")});
    // The till is offline before it has fetched anything, so the order waiting at the office is
    // unknown to it. Saying "empty" here would be untrue.
    goOffline();
    setLanguage(QStringLiteral("en"));
    openQueue();
    // Offline the list is not fetched.
    EXPECT_TRUE(office.requestsTo(kPendingPath).isEmpty());
    EXPECT_NE(find(keys::offline), nullptr);
    EXPECT_EQ(find(keys::empty), nullptr);
    // The note belongs above listed cards; with none, the offline panel says it alone.
    EXPECT_EQ(find(keys::offlineNote), nullptr);
    settle();
    pictureOf(queue(), QStringLiteral("online-queue-offline-empty-en"));
}

TEST_F(OnlineQueueTest, ARefreshUnderWayShowsASpinnerWhileTheListIsEmpty)
{
    // A reply that hangs keeps the refresh running. openQueue() cannot be used here, since it
    // waits until loading is over and would miss the spinner.
    office.script(kPendingPath, FakeReply::hanging());
    task = onlineQueueSheet(root.get());
    // What the sheet shows is read while the refresh is still under way,
    // in the same turn of the loop, so the client's time-out cannot come
    // between the state and the check however slow the machine is.
    bool spinner = false;
    // The starting values are the opposite of what is expected, so the checks below fail if the
    // state was not read.
    bool emptyPanel = true;
    QStringList faults{QStringLiteral("not read")};
    ASSERT_TRUE(waitFor([&] {
        // Returning false makes waitFor() try again; the values are taken in the first turn in
        // which dialog, loading state and spinner are all there.
        if (dialogNamed(keys::queue) == nullptr || !rest->pendingLoading() || find(keys::loading) == nullptr)
            return false;
        spinner = true;
        emptyPanel = find(keys::empty) != nullptr;
        faults = accessibilityFaultsShown();
        return true;
    }));
    EXPECT_TRUE(spinner);
    EXPECT_FALSE(emptyPanel);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    // No answer within the client's limit: the till is offline and the
    // queue says so. The spinner goes with the panel it was in, which may be
    // deleted a turn after the new panel shows: wait for both.
    ASSERT_TRUE(waitFor([&] { return find(keys::offline) != nullptr && find(keys::loading) == nullptr; }));
}

TEST_F(OnlineQueueTest, AFailedRefreshShowsAnErrorPanelOnlyWhileTheListIsEmpty)
{
    struct Case {
        const char* name;
        int status;
        const char* code;
        t1ui::T1ErrorKind kind;
    };
    const Case cases[] = {
        {"forbidden", 403, "perm.denied", t1ui::T1ErrorKind::forbidden},
        {"server", 500, "server.error", t1ui::T1ErrorKind::generic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal must be in place before the queue opens, because opening starts the refresh
        // that is to fail.
        office.script(kPendingPath, FakeReply::error(c.status, QString::fromLatin1(c.code), QStringLiteral("رفض"),
                                                     QStringLiteral("Refused here")));
        setLanguage(QStringLiteral("en"));
        openQueue();
        auto* panel = find<t1ui::T1ErrorState>(keys::error);
        ASSERT_NE(panel, nullptr);
        // The status decides the kind of panel: 403 gives the forbidden one and 500 the generic
        // one. The description is the office's English message in both cases.
        EXPECT_EQ(panel->args().kind, c.kind);
        EXPECT_EQ(panel->descriptionText(), QStringLiteral("Refused here"));
        if (c.kind == t1ui::T1ErrorKind::forbidden) {
            settle();
            pictureOf(queue(), QStringLiteral("online-queue-error-en"));
        }
        // Retry refreshes again, not silently: the list comes once the back office answers.
        office.clearScripts();
        // The order is added after the failure, so its card can come from nothing but the retry.
        waiting({order("A")});
        ASSERT_FALSE(panel->buttons().isEmpty());
        QTest::mouseClick(panel->buttons().front(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return find(keys::card(QStringLiteral("A"))) != nullptr; }));
        EXPECT_EQ(find(keys::error), nullptr);
        closeQueue();
        // Empties the office's list and then the till's. The error panel appears with no orders
        // listed, so a leftover card would spoil the next case.
        waiting({});
        await(rest->refreshPending(true));
    }

    // A failed refresh with orders still listed keeps the cards.
    waiting({order("A")});
    // The till has the order before the failing reply is scripted, so the refresh on opening fails
    // over a list that is not empty.
    await(rest->refreshPending(true));
    office.script(kPendingPath, FakeReply::error(500, QStringLiteral("server.error")));
    openQueue();
    // Confirms that the refresh did fail; otherwise the missing error panel would prove nothing.
    ASSERT_TRUE(rest->pendingError().has_value());
    EXPECT_NE(find(keys::card(QStringLiteral("A"))), nullptr);
    EXPECT_EQ(find(keys::error), nullptr);
}

TEST_F(OnlineQueueTest, AnOrderDecidedElsewhereSaysSoOnTheCardAndAsANoticeThenGoes)
{
    waiting({order("A"), order("B")});
    setLanguage(QStringLiteral("en"));
    openQueue();
    // A 409 saying that the order is no longer waiting shows its text twice: on the card, which is
    // about to go, and as a notice. Compare the 422 in the next test, which stays on the card
    // without a notice.
    office.scriptOnce(acceptPath("A"), FakeReply::error(409, QStringLiteral("aggregator.not_pending"),
                                                        QStringLiteral("الطلب لم يعد بالانتظار"),
                                                        QStringLiteral("The order is no longer waiting.")));
    ASSERT_TRUE(tap(keys::accept(QStringLiteral("A"))));
    ASSERT_TRUE(waitFor([&] { return find(keys::cardError(QStringLiteral("A"))) != nullptr; }));
    EXPECT_EQ(textOf(keys::cardError(QStringLiteral("A"))), QStringLiteral("The order is no longer waiting."));
    EXPECT_EQ(noticeText(), QStringLiteral("The order is no longer waiting."));
    // The back office no longer lists it: the silent refresh takes the stale card away.
    waiting({order("B")});
    // Run by the test itself so that the outcome does not hang on when the till would next
    // refresh.
    await(rest->refreshPending(true));
    settle();
    EXPECT_EQ(find(keys::card(QStringLiteral("A"))), nullptr);
    EXPECT_NE(find(keys::card(QStringLiteral("B"))), nullptr);
}

TEST_F(OnlineQueueTest, AServerRefusalStaysOnTheCardAndTheButtonsComeBack)
{
    waiting({order("A")});
    setLanguage(QStringLiteral("en"));
    openQueue();
    // Scripted for one request, so the second press further down reaches the office's normal
    // handling and succeeds.
    office.scriptOnce(acceptPath("A"), FakeReply::error(422, QStringLiteral("aggregator.prep_invalid"), QStringLiteral("مرفوض"),
                                                        QStringLiteral("Prep time not accepted.")));
    ASSERT_TRUE(tap(keys::accept(QStringLiteral("A"))));
    ASSERT_TRUE(waitFor([&] { return find(keys::cardError(QStringLiteral("A"))) != nullptr; }));
    EXPECT_EQ(textOf(keys::cardError(QStringLiteral("A"))), QStringLiteral("Prep time not accepted."));
    // The card stays in place with its message, so no notice repeats it.
    EXPECT_TRUE(noticeText().isEmpty());
    EXPECT_TRUE(enabled(keys::accept(QStringLiteral("A"))));
    EXPECT_FALSE(find<t1ui::T1Button>(keys::accept(QStringLiteral("A")))->isLoading());
    settle();
    pictureOf(queue(), QStringLiteral("online-queue-refused-en"));
    // The next try clears the message and goes through.
    ASSERT_TRUE(tap(keys::accept(QStringLiteral("A"))));
    ASSERT_TRUE(waitFor([&] { return find(keys::card(QStringLiteral("A"))) == nullptr; }));
    // The log has a single entry: the refused try left none, and the second sent the default 15
    // because no chip was pressed.
    EXPECT_EQ(office.state().restaurant.log.filter(QStringLiteral("accept")), QStringList{QStringLiteral("accept A 15")});
}

TEST_F(OnlineQueueTest, ADecisionOnItsWayLocksItsCardOnlyAndASecondPressSendsNothing)
{
    waiting({order("A"), order("B")});
    setLanguage(QStringLiteral("en"));
    openQueue();
    // The accept of A gets no answer, which keeps its card busy for the checks below. B has no
    // script, so its buttons show whether the lock is kept to one card.
    office.script(acceptPath("A"), FakeReply::hanging());
    ASSERT_TRUE(tap(keys::accept(QStringLiteral("A"))));
    auto* button = find<t1ui::T1Button>(keys::accept(QStringLiteral("A")));
    // The press itself reaches the button a second time before the card is rebuilt.
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    // Counts the requests after both presses: a second one would make the size 2.
    ASSERT_TRUE(waitFor([&] { return office.requestsTo(acceptPath("A")).size() == 1; }));
    settle();
    EXPECT_TRUE(find<t1ui::T1Button>(keys::accept(QStringLiteral("A")))->isLoading());
    EXPECT_FALSE(enabled(keys::accept(QStringLiteral("A"))));
    EXPECT_FALSE(enabled(keys::reject(QStringLiteral("A"))));
    EXPECT_FALSE(enabled(keys::prep(QStringLiteral("A"), 30)));
    EXPECT_TRUE(enabled(keys::accept(QStringLiteral("B"))));
    settle();
    pictureOf(queue(), QStringLiteral("online-queue-busy-en"));
    // No answer within the client's limit: the till goes offline and the card says the server is needed.
    ASSERT_TRUE(waitFor([&] { return find(keys::cardError(QStringLiteral("A"))) != nullptr; }));
    EXPECT_EQ(office.requestsTo(acceptPath("A")).size(), 1);
    EXPECT_EQ(textOf(keys::cardError(QStringLiteral("A"))),
              QStringLiteral("This needs the server. Check the connection, then retry."));
    EXPECT_FALSE(controller->online());
    // The button stops spinning once the request has ended, even though the till is now offline.
    EXPECT_FALSE(find<t1ui::T1Button>(keys::accept(QStringLiteral("A")))->isLoading());
}

// The decision in flight belongs to the till, not to the dialog: closed and
// opened again while an Accept is on its way, the queue sends no second one.
TEST_F(OnlineQueueTest, AnAcceptOnItsWayOutlivesTheDialog)
{
    waiting({order("A"), order("B")});
    setLanguage(QStringLiteral("en"));
    openQueue();
    office.script(acceptPath("A"), FakeReply::hanging());
    ASSERT_TRUE(tap(keys::accept(QStringLiteral("A"))));
    // Waits until the request has reached the office, so the dialog is closed with a decision
    // truly under way.
    ASSERT_TRUE(waitFor([&] { return office.requestsTo(acceptPath("A")).size() == 1; }));
    closeQueue();
    // The state is read from the till's object while no dialog is open; the reopened card takes
    // its lock from there.
    EXPECT_TRUE(rest->deciding(QStringLiteral("A")));
    openQueue();
    settle();
    EXPECT_FALSE(enabled(keys::accept(QStringLiteral("A"))));
    EXPECT_TRUE(find<t1ui::T1Button>(keys::accept(QStringLiteral("A")))->isLoading());
    EXPECT_TRUE(enabled(keys::accept(QStringLiteral("B"))));
    // The click goes straight to the disabled button, and the request count below must stay at 1.
    QTest::mouseClick(find<t1ui::T1Button>(keys::accept(QStringLiteral("A"))), Qt::LeftButton);
    settle();
    // Goes past the button and calls the till directly: the second accept is refused there too, so
    // the rule does not rest on a disabled widget.
    EXPECT_EQ(refusal(rest->acceptPending(QStringLiteral("A"), 15)).code(), u"pos.decision_in_progress");
    EXPECT_EQ(office.requestsTo(acceptPath("A")).size(), 1);
    // The request ends (no answer within the client's limit): free again.
    ASSERT_TRUE(waitFor([&] { return !rest->deciding(QStringLiteral("A")); }));
    // The end of the wait frees the order without sending the accept again.
    EXPECT_EQ(office.requestsTo(acceptPath("A")).size(), 1);
}

TEST_F(OnlineQueueTest, ANewOrderShowsWhileTheQueueIsOpenAndAClosedQueueIsLeftAlone)
{
    waiting({order("A")});
    openQueue();
    // The order arrives while the dialog is open; this refresh stands in for the till's own.
    waiting({order("A"), order("B")});
    await(rest->refreshPending(true));
    settle();
    EXPECT_EQ(cards(), (QStringList{keys::card(QStringLiteral("A")), keys::card(QStringLiteral("B"))}));
    EXPECT_EQ(queue()->title(), QStringLiteral("طلبات أونلاين بانتظار القبول · 2"));

    // A decision still on its way when the queue closes ends without touching it.
    office.scriptOnce(acceptPath("B"), FakeReply::error(409, QStringLiteral("aggregator.not_pending")).withDelay(50));
    ASSERT_TRUE(tap(keys::accept(QStringLiteral("B"))));
    closeQueue();
    ASSERT_TRUE(waitFor([&] { return office.requestsTo(acceptPath("B")).size() == 1; }));
    // Waits for a refresh that may be running, so the last checks see the final state.
    ASSERT_TRUE(waitFor([&] { return !rest->pendingLoading(); }));
    settle();
    EXPECT_EQ(queue(), nullptr);
    EXPECT_TRUE(noticeText().isEmpty());
}

} // namespace
} // namespace pos::test
