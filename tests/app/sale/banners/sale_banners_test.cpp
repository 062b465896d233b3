/*
 * Checks the warning bands of the sale screen: clock, offline, reporting deadline, sign-in and
 * rejected operations. A test brings the store, the clock, the connection or the scripted office
 * into some state, lets the controller notice it through a tick or a sync, and then looks at the
 * bands. It checks their order by object name, their texts as drawn in both languages and their
 * painted colour. Bands with an action are also tapped, and the navigation they ask for is
 * recorded.
 */
#include "sale/sale_banners.h"

#include "screen_fixture.h"

#include "ui/common/pos_labels.h"

#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_scope.h"

using namespace pos;
using namespace pos::test;

namespace {

// Milliseconds, the unit in which item ages are given and the test clock is advanced.
constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;

// The bands over a paired till. Outbox items are put straight into the store
// with the age the case needs; the till's tick or a push brings the counts
// and the sign-in list up to date, as the running program's loop does.
class SaleBannersTest : public ScreenFixture {
protected:
    // The till is paired before the widget is shown, so the bands are built over a controller that
    // is already paired.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        pairDemo();
        show<SaleBanners>();
    }

    // A pending item of a user, made ageMs ago.
    void queue(const QString& userId, qint64 ageMs = 0)
    {
        NewOutboxItem item;
        // The counter is raised before use, so the first item is idem-1 and no two items of a test
        // share a key. The payload carries the same number.
        item.idem = QStringLiteral("idem-%1").arg(++m_items);
        item.kind = QStringLiteral("drawer_op");
        // Written as local time at +03:00 with milliseconds; the instant itself does not change.
        // With the clock at 12:00 UTC, an item one hour old gets 14:00:00.000+03:00.
        item.occurredAt = clock.now().addMSecs(-ageMs).toOffsetFromUtc(3 * 3600).toString(Qt::ISODateWithMs);
        item.payload = Json{{"n", m_items}};
        item.userId = userId;
        store->enqueue(item);
    }

    // A new till over the same store that starts without a connection (so it
    // has never synced), under a new root.
    void restartOffline()
    {
        // The screen belongs to the old root, so the pointer is cleared before the root goes. The
        // old widgets have to be destroyed before make() sets up the new till, as they work with
        // the previous controller.
        screen = nullptr;
        root.reset();
        // The connection is cut before the new till is made, so init() has no chance to sync and
        // lastSync() stays empty.
        offline();
        make();
        await(controller->init());
        root = std::make_unique<QWidget>();
        root->resize(1000, 600);
        // The theme, scopes and notice host were installed on the old root and have to be set up
        // again on the new one. This comes before show(), because the bands look these up from
        // their surroundings.
        t1ui::T1Theme::installOn(root.get(), t1ui::T1Mode::light);
        t1ui::T1Scope::installOn(root.get(), t1ui::T1Digits::latin);
        AppScope* app = AppScope::installOn(root.get(), session, settings);
        PosScope::installOn(root.get(), *controller);
        NoticeHost::installOn(root.get());
        // Keeps the kind of navigation with the path, so a test can tell a replaced page from a
        // pushed one, as in "push /status".
        QObject::connect(app, &AppScope::navigationRequested, [this](const QString& path, bool replace) {
            navigations.append((replace ? QStringLiteral("go ") : QStringLiteral("push ")) + path);
        });
        setLanguage(QStringLiteral("en"));
        show<SaleBanners>();
    }

    void goOffline()
    {
        offline();
        // Cutting the connection alone tells the controller nothing; it is the tick that makes it
        // notice.
        await(controller->tick());
        ASSERT_FALSE(controller->online());
    }

    SaleBanners* banners() { return static_cast<SaleBanners*>(screen); }

    // The object names in the order of bands(). One comparison of this list checks both which
    // bands exist and how they are ordered.
    QStringList keys()
    {
        QStringList out;
        for (const SaleBannerBand* band : banners()->bands())
            out << band->objectName();
        return out;
    }

    SaleBannerBand* band(const QString& key) { return find<SaleBannerBand>(key); }

    // A text of a band as drawn ("banner-title", "banner-text", "banner-action").
    QString shown(const QString& key, const char* part)
    {
        SaleBannerBand* b = band(key);
        // A missing band gives a text that names it, so a failed comparison explains itself. A
        // band without the asked part gives an empty string, which is how a test sees that there
        // is no action.
        if (!b)
            return QStringLiteral("<no band %1>").arg(key);
        auto* text = b->findChild<t1ui::T1Text*>(QString::fromLatin1(part));
        return text ? text->text() : QString();
    }

    // The band's background as painted, against the soft colour of a tone.
    bool paintedIn(const QString& key, t1ui::T1ToneName tone)
    {
        SaleBannerBand* b = band(key);
        if (!b)
            return false;
        // Renders the band and reads a pixel close to its top left corner, where plain background
        // is expected and no text or icon.
        const QColor painted = b->grab().toImage().pixelColor(2, 2);
        return painted == t1ui::t1Status(b).tone(tone).soft;
    }

    // Lives as long as the fixture, so keys stay unique even after restartOffline(), which goes on
    // with the same store.
    int m_items = 0;
};

TEST_F(SaleBannersTest, NothingToSayShowsNoBand)
{
    ASSERT_TRUE(controller->online());
    EXPECT_TRUE(keys().isEmpty());
    // With no band the widget asks for no height, so it leaves no gap above the sale screen.
    EXPECT_EQ(banners()->sizeHint().height(), 0);
}

TEST_F(SaleBannersTest, OfflineCountsPendingAndTellsTheLastSync)
{
    // Queued before the restart, so the new controller has to count items that it finds in the
    // store and did not see being added.
    for (int i = 0; i < 5; ++i)
        queue(QStringLiteral("u-cashier"));
    restartOffline();
    await(controller->tick());
    ASSERT_FALSE(controller->online());
    // Without a last sync the text must end after the pending count, which the first table of
    // texts checks.
    ASSERT_FALSE(controller->lastSync().has_value());
    EXPECT_EQ(keys(), QStringList{QStringLiteral("banner-offline")});
    EXPECT_TRUE(paintedIn(QStringLiteral("banner-offline"), t1ui::T1ToneName::warn));
    EXPECT_FALSE(band(QStringLiteral("banner-offline"))->isEnabled()) << "no action, no tap";
    EXPECT_TRUE(shown(QStringLiteral("banner-offline"), "banner-action").isEmpty());

    struct Case {
        const char* language;
        QString title;
        QString text;
    };
    const Case neverSynced[] = {
        {"en", QStringLiteral("Offline — receipts are saved and sent automatically"),
         QStringLiteral("5 operations waiting to sync.")},
        {"ar", QStringLiteral("بدون إنترنت — الفواتير تُحفظ وتُرسل تلقائيًا"), QStringLiteral("5 عمليات بانتظار المزامنة.")},
    };
    // The bands are not shown anew between the languages, so their texts have to follow the switch
    // by themselves.
    for (const Case& c : neverSynced) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(shown(QStringLiteral("banner-offline"), "banner-title"), c.title);
        EXPECT_EQ(shown(QStringLiteral("banner-offline"), "banner-text"), c.text);
    }

    // Back online once: the push runs (the items wait for their cashier's
    // sign-in) and counts as a sync; then the connection drops again.
    online();
    await(controller->syncNow());
    ASSERT_TRUE(controller->lastSync().has_value());
    // The sync ran, yet nobody has signed in on this till, so all five items are still pending and
    // the count in the text stays at 5.
    ASSERT_EQ(controller->outboxCount(OutboxStatus::pending), 5);
    goOffline();
    setLanguage(QStringLiteral("en"));
    // The time label is made by the same helper for the language in force, so it has to be made
    // again after the switch to Arabic.
    const QString enTime = clockLabel(root.get(), *controller->lastSync());
    // Only the first band is compared, since items waiting for their cashier can bring a sign-in
    // band after it.
    EXPECT_EQ(keys().first(), QStringLiteral("banner-offline"));
    EXPECT_EQ(shown(QStringLiteral("banner-offline"), "banner-text"),
              QStringLiteral("5 operations waiting to sync. Last sync ") + enTime + QStringLiteral("."));
    setLanguage(QStringLiteral("ar"));
    const QString arTime = clockLabel(root.get(), *controller->lastSync());
    EXPECT_EQ(shown(QStringLiteral("banner-offline"), "banner-text"),
              QStringLiteral("5 عمليات بانتظار المزامنة. آخر مزامنة ") + arTime + QStringLiteral("."));
}

TEST_F(SaleBannersTest, DeadlineBandFollowsTheOldestPendingItem)
{
    struct Case {
        const char* name;
        qint64 ageMs;
        QString key; // empty: no deadline band
        t1ui::T1ToneName tone;
        QString titleEn;
        QString textEn;
        QString titleAr;
        QString textAr;
    };
    const QString lastHourEn =
        QStringLiteral("Less than an hour is left of the 24-hour ZATCA reporting window. Connect now and sync.");
    const QString lastHourAr =
        QStringLiteral("بقي أقل من ساعة على مهلة الإبلاغ لهيئة الزكاة (24 ساعة). اتصل بالإنترنت الآن وزامن.");
    // The hours left are 24 minus the whole hours passed. At 19h59 the title says 19 hours and the
    // text 24 − 19 = 5, although little more than four remain.
    const auto leftEn = [](int r) {
        return QStringLiteral("ZATCA reporting is due within 24 hours — %1 h left. Connect so the receipts are sent.").arg(r);
    };
    const auto leftAr = [](int r) {
        return QStringLiteral("مهلة الإبلاغ لهيئة الزكاة 24 ساعة — بقي %1 ساعة. اتصل بالإنترنت لتصل الفواتير.").arg(r);
    };
    const auto titleAr = [](int h) { return QStringLiteral("فواتير لم تصل منذ %1 ساعة").arg(h); };
    // The ages sit on both sides of a step: 11h59 has no deadline band and 12h has one, 19h59 is
    // still in the 12 band and 20h moves to the next. The number in the key is the step reached,
    // not the age, and the tone turns from warn to bad at 20.
    const Case cases[] = {
        {"11h59", 12 * kHour - kMinute, QString(), t1ui::T1ToneName::warn, {}, {}, {}, {}},
        {"12h", 12 * kHour, QStringLiteral("banner-offline-12"), t1ui::T1ToneName::warn,
         QStringLiteral("Receipts not sent for 12 hours"), leftEn(12), titleAr(12), leftAr(12)},
        {"19h59", 20 * kHour - kMinute, QStringLiteral("banner-offline-12"), t1ui::T1ToneName::warn,
         QStringLiteral("Receipts not sent for 19 hours"), leftEn(5), titleAr(19), leftAr(5)},
        {"20h", 20 * kHour, QStringLiteral("banner-offline-20"), t1ui::T1ToneName::bad,
         QStringLiteral("Receipts not sent for 20 hours"), leftEn(4), titleAr(20), leftAr(4)},
        {"23h", 23 * kHour, QStringLiteral("banner-offline-23"), t1ui::T1ToneName::bad,
         QStringLiteral("Receipts not sent for 23 hours"), lastHourEn, titleAr(23), lastHourAr},
        {"30h", 30 * kHour, QStringLiteral("banner-offline-23"), t1ui::T1ToneName::bad,
         QStringLiteral("Receipts not sent for 30 hours"), lastHourEn, titleAr(30), lastHourAr},
    };
    goOffline();
    queue(QStringLiteral("u-cashier"));
    // How far the clock has been moved so far. Each case advances it only by the difference, for
    // example 7h59 from 12h to 19h59, so the rows have to be sorted by rising age.
    qint64 age = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Time passes; the till's tick is the only event.
        clock.advance(c.ageMs - age);
        age = c.ageMs;
        await(controller->tick());
        // The case before may have left the language on Arabic.
        setLanguage(QStringLiteral("en"));
        if (c.key.isEmpty()) {
            EXPECT_EQ(keys(), QStringList{QStringLiteral("banner-offline")});
            continue;
        }
        EXPECT_EQ(keys(), (QStringList{QStringLiteral("banner-offline"), c.key}));
        // The tone is checked twice, once as the band's data and once as the colour really
        // painted.
        EXPECT_EQ(band(c.key)->banner().tone, c.tone);
        EXPECT_TRUE(paintedIn(c.key, c.tone));
        EXPECT_EQ(shown(c.key, "banner-title"), c.titleEn);
        EXPECT_EQ(shown(c.key, "banner-text"), c.textEn);
        EXPECT_EQ(shown(c.key, "banner-action"), QStringLiteral("Device status"));
        setLanguage(QStringLiteral("ar"));
        EXPECT_EQ(shown(c.key, "banner-title"), c.titleAr);
        EXPECT_EQ(shown(c.key, "banner-text"), c.textAr);
        EXPECT_EQ(shown(c.key, "banner-action"), QStringLiteral("حالة الجهاز"));
    }
    // The last case leaves the 23 band on screen. Its tap must push the status page and not
    // replace the sale screen.
    ASSERT_TRUE(tap(QStringLiteral("banner-offline-23")));
    ASSERT_FALSE(navigations.isEmpty());
    EXPECT_EQ(navigations.last(), QStringLiteral("push /status"));
}

TEST_F(SaleBannersTest, SignInBandNamesKnownStaffInListOrder)
{
    struct Case {
        const char* name;
        QStringList queuedBy;
        QString en;
        QString ar;
    };
    // The second case queues u-super before u-cashier but expects the names in the order of the
    // staff list. The item of the unknown id from the first case is still in the store then, and
    // must still add no name.
    const Case cases[] = {
        // Online, with an old item of an id the staff list does not know:
        // the deadline band without the offline band, and no names.
        {"unknown id",
         {QStringLiteral("u-ghost")},
         QStringLiteral("Operations of  wait for them to sign in online so they are sent under their name."),
         QStringLiteral("عمليات  تنتظر دخوله برمزه وهو متصل لترسل باسمه.")},
        {"staff order",
         {QStringLiteral("u-super"), QStringLiteral("u-cashier")},
         QStringLiteral("Operations of أحمد الزهراني, سارة القحطاني wait for them to sign in online so they are sent "
                        "under their name."),
         QStringLiteral("عمليات أحمد الزهراني، سارة القحطاني تنتظر دخوله برمزه وهو متصل لترسل باسمه.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An age of 13 hours lies between the steps 12 and 20, so the deadline band is the 12 one
        // in both cases.
        for (const QString& user : c.queuedBy)
            queue(user, 13 * kHour);
        // No one signs in during this test, so the sync leaves the items waiting for their users.
        // That is what brings up the sign-in band while the till is online.
        await(controller->syncNow());
        ASSERT_TRUE(controller->online());
        EXPECT_EQ(keys(), (QStringList{QStringLiteral("banner-offline-12"), QStringLiteral("banner-login")}));
        EXPECT_TRUE(paintedIn(QStringLiteral("banner-login"), t1ui::T1ToneName::info));
        setLanguage(QStringLiteral("en"));
        EXPECT_EQ(shown(QStringLiteral("banner-login"), "banner-title"), QStringLiteral("Sign-in needed"));
        EXPECT_EQ(shown(QStringLiteral("banner-login"), "banner-text"), c.en);
        setLanguage(QStringLiteral("ar"));
        EXPECT_EQ(shown(QStringLiteral("banner-login"), "banner-title"), QStringLiteral("تحتاج دخول"));
        EXPECT_EQ(shown(QStringLiteral("banner-login"), "banner-text"), c.ar);
    }
}

TEST_F(SaleBannersTest, RejectedOperationsOpenDeviceStatus)
{
    // The items belong to this cashier and are only sent once the cashier has signed in. Without
    // the sign-in they would stay pending and never reach the office's refusal.
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    await(controller->settle());
    // The office now refuses whatever operation it is sent. The return type is spelled out because
    // the lambda returns Json where the hook wants an optional.
    office.state().sync.decide = [](const Json&) -> std::optional<Json> {
        return Json{{"status", "rejected"}, {"error", {{"code", "validation.failed"}}}};
    };
    for (int i = 0; i < 3; ++i)
        queue(QStringLiteral("u-cashier"));
    await(controller->syncNow());
    ASSERT_EQ(controller->outboxCount(OutboxStatus::rejected), 3);
    // Refused items no longer count as pending and their owner is signed in, so the rejected band
    // stands alone.
    EXPECT_EQ(keys(), QStringList{QStringLiteral("banner-rejected")});
    EXPECT_TRUE(paintedIn(QStringLiteral("banner-rejected"), t1ui::T1ToneName::bad));

    struct Case {
        const char* language;
        QString title;
        QString text;
        QString action;
    };
    const Case cases[] = {
        {"en", QStringLiteral("3 rejected"),
         QStringLiteral("The server refused them — open device status to see why and fix them."), QStringLiteral("Open")},
        {"ar", QStringLiteral("3 مرفوضة"), QStringLiteral("رفضها الخادم — افتح حالة الجهاز لمعرفة السبب وإصلاحها."),
         QStringLiteral("افتح")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(shown(QStringLiteral("banner-rejected"), "banner-title"), c.title);
        EXPECT_EQ(shown(QStringLiteral("banner-rejected"), "banner-text"), c.text);
        EXPECT_EQ(shown(QStringLiteral("banner-rejected"), "banner-action"), c.action);
    }
    ASSERT_TRUE(tap(QStringLiteral("banner-rejected")));
    ASSERT_FALSE(navigations.isEmpty());
    EXPECT_EQ(navigations.last(), QStringLiteral("push /status"));
}

// Builds up a state in which five bands are due at once. The steps that need a connection, which
// are the refusals, the sync and the clock check, all have to come before goOffline().
TEST_F(SaleBannersTest, AllBandsInOrderWithTheClockFirst)
{
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    await(controller->settle());
    office.state().sync.decide = [](const Json&) -> std::optional<Json> {
        return Json{{"status", "rejected"}, {"error", {{"code", "validation.failed"}}}};
    };
    for (int i = 0; i < 3; ++i)
        queue(QStringLiteral("u-cashier"));
    await(controller->syncNow());
    // The refusal is lifted before the next item is queued, so the rejected count stays at 3.
    office.state().sync.decide = nullptr;
    // This user has not signed in, so the item stays pending after the sync. It brings up two
    // bands: the sign-in one, and the 20 one because 21 hours lie between the steps 20 and 23.
    queue(QStringLiteral("u-super"), 21 * kHour);
    await(controller->syncNow());
    // Scripts a clock answer that is 600,000 ms, or ten minutes, off. This is enough for the
    // verdict to report a problem.
    office.script(QStringLiteral("/v1/pos/clock"), FakeReply::json(Json{{"offsetMs", 600'000}}));
    await(controller->checkClock());
    ASSERT_NE(controller->clockVerdict().problem(), ClockProblem::none);
    goOffline();
    // The verdict has to outlive the loss of the connection, or the clock band would vanish from
    // the list below.
    ASSERT_NE(controller->clockVerdict().problem(), ClockProblem::none);

    EXPECT_EQ(keys(), (QStringList{QStringLiteral("banner-clock"), QStringLiteral("banner-offline"),
                                   QStringLiteral("banner-offline-20"), QStringLiteral("banner-login"),
                                   QStringLiteral("banner-rejected")}));
    EXPECT_TRUE(paintedIn(QStringLiteral("banner-clock"), t1ui::T1ToneName::bad));
    // Like the offline band, this one has no action and so cannot be tapped.
    EXPECT_FALSE(band(QStringLiteral("banner-clock"))->isEnabled());
    struct Case {
        const char* language;
        bool arabic;
        QString title;
    };
    const Case cases[] = {
        {"en", false, QStringLiteral("Selling is blocked")},
        {"ar", true, QStringLiteral("البيع متوقف")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(shown(QStringLiteral("banner-clock"), "banner-title"), c.title);
        // The text is the verdict's own message, so it is compared with what the controller gives
        // for that language instead of a fixed string.
        EXPECT_EQ(shown(QStringLiteral("banner-clock"), "banner-text"), controller->clockVerdict().message(c.arabic));
        for (int width : {1000, 480}) {
            root->resize(width, 600);
            // The height is asked for anew at each width, since texts can wrap onto more lines at
            // 480 than at 1000. One picture is taken per language and width, such as
            // banners_en_480.
            banners()->setGeometry(0, 0, width, banners()->heightForWidth(width));
            picture(QStringLiteral("banners_%1_%2").arg(QString::fromLatin1(c.language)).arg(width));
        }
    }

    // Arabic-Indic digits: the count of refused operations follows them, the
    // hours of the deadline stay plain digits.
    t1ui::T1Scope::maybeOf(root.get())->setDigits(t1ui::T1Digits::arabicIndic);
    // The loop above ended in Arabic, so these titles are the Arabic ones. Only the digits setting
    // has changed since.
    EXPECT_EQ(shown(QStringLiteral("banner-rejected"), "banner-title"), QStringLiteral("٣ مرفوضة"));
    EXPECT_EQ(shown(QStringLiteral("banner-offline-20"), "banner-title"), QStringLiteral("فواتير لم تصل منذ 21 ساعة"));
}

} // namespace
