/*
 * Exercises signing in with a PIN and approval by a second member, with and without a connection.
 * An online sign-in stores a token, a PIN verifier and a profile, and the offline paths then work
 * from these, so the offline tests first sign a member in online. Wrong offline PINs are counted
 * per member in a "pinfail." record that sign-in and approval share, and which turns into a timed
 * lock. The tests move a fake wall clock and a fake stopwatch separately to pin down when that
 * lock ends, also across a restart.
 */
#include "controller_fixture.h"

#include "core/pin_verifier.h"

using namespace pos;
using namespace pos::test;

namespace {

class SignInTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        // Each test starts with a controller that is initialised and paired but has nobody signed
        // in.
        ControllerFixture::SetUp();
        await(controller->init());
        pairDemo();
    }

    // Signs in online once so the device can check the PIN offline, then
    // pulls the cable.
    void knownOffline(const QString& id, const QString& pin)
    {
        // Needs a connection when called, and leaves the till locked and offline. A test that
        // prepares a second member must therefore call online() in between.
        await(controller->pinLogin(member(id), pin));
        controller->lock();
        offline();
    }

    // Turns a sign-in into a code that can be compared, "ok" on success. Only PosError is caught,
    // so any other exception escapes and fails the test.
    QString pinLoginCode(const QString& id, const QString& pin)
    {
        try {
            await(controller->pinLogin(member(id), pin));
            return QStringLiteral("ok");
        } catch (const PosError& e) {
            return e.code();
        }
    }

    // The member's failure record: "n" counts wrong tries and "until" gives the end of a lock. It
    // is empty when there is no record, so tests dereference it only where they expect one.
    std::optional<Json> pinfail(const QString& id) { return store->kvJson(QStringLiteral("pinfail.") + id); }
};

TEST_F(SignInTest, OnlineSignInKeepsWhatOfflineSignInNeeds)
{
    const CashierSession session = await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    EXPECT_EQ(controller->phase(), PosPhase::selling);
    EXPECT_TRUE(session.can(QStringLiteral("pos.refund")));
    EXPECT_FALSE(session.isOwner);
    EXPECT_EQ(secrets.values().value(QStringLiteral("t1.pos.token.u-cashier")), session.token);
    // What is kept is a verifier, so it is tested by checking the PIN against it rather than by
    // comparing text.
    EXPECT_TRUE(checkPinVerifier(secrets.values().value(QStringLiteral("t1.pos.pinv.u-cashier")), QStringLiteral("1111")));
    const Json profile = *store->kvJson(QStringLiteral("cashier.u-cashier"));
    // Comparing the dumps pins the exact stored text, which the offline sign-in reads back later.
    EXPECT_EQ(profile.dump(), Json({{"name", "أحمد الزهراني"},
                                   {"permissions", {"pos.sell", "pos.refund", "pos.drawer"}},
                                   {"isOwner", false}})
                                  .dump());
}

TEST_F(SignInTest, WrongOnlinePinShowsTheServerMessage)
{
    const PosError e = refusal(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("9999")));
    EXPECT_EQ(e.code(), QStringLiteral("pos.pin_invalid"));
    EXPECT_EQ(controller->phase(), PosPhase::locked);
    EXPECT_FALSE(pinfail(QStringLiteral("u-cashier")).has_value()); // online failures are the server's to count
}

TEST_F(SignInTest, ProfileFailureLeavesOnlySelling)
{
    office.script(QStringLiteral("/v1/me"), FakeReply::error(500, QStringLiteral("internal")));
    CashierSession cashier = await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    // The PIN was accepted but the profile could not be fetched, so the session opens with
    // pos.sell alone instead of failing.
    EXPECT_EQ(cashier.permissions, QSet<QString>{QStringLiteral("pos.sell")});
    EXPECT_FALSE(cashier.can(QStringLiteral("pos.refund")));
    controller->lock();
    CashierSession owner = await(controller->pinLogin(member(QStringLiteral("u-owner")), QStringLiteral("1234")));
    EXPECT_TRUE(owner.isOwner);
    EXPECT_TRUE(owner.can(QStringLiteral("pos.refund")));
}

TEST_F(SignInTest, MemberWhoCannotSellIsRefusedAfterThePin)
{
    office.state().staffMember(QStringLiteral("u-cashier"))->permissions = {QStringLiteral("orders.view")};
    EXPECT_EQ(pinLoginCode(QStringLiteral("u-cashier"), QStringLiteral("1111")), QStringLiteral("perm.denied"));
    EXPECT_EQ(controller->phase(), PosPhase::locked);
    EXPECT_FALSE(controller->session().has_value());
    // The token and verifier are written before the right to sell is checked, so they remain after
    // the refusal. What must not exist is a session.
    EXPECT_TRUE(secrets.values().contains(QStringLiteral("t1.pos.token.u-cashier")));
    EXPECT_TRUE(secrets.values().contains(QStringLiteral("t1.pos.pinv.u-cashier")));
}

TEST_F(SignInTest, FirstOfflineSignInMustBeOnline)
{
    offline();
    // Even with a lock-out record on file, the first sign-in is refused first.
    store->setKvJson(QStringLiteral("pinfail.u-cashier"), Json{{"n", 0}, {"until", "2030-01-01T00:00:00.000Z"}});
    // The record runs until 2030 while the test clock stands at the start of 2026, so it would
    // read as a live lock. The missing verifier has to be noticed before the lock is looked at.
    EXPECT_EQ(pinLoginCode(QStringLiteral("u-cashier"), QStringLiteral("1111")), QStringLiteral("pos.first_login_online"));
    EXPECT_FALSE(controller->online());
}

TEST_F(SignInTest, OfflineSignInUsesTheStoredProfile)
{
    knownOffline(QStringLiteral("u-cashier"), QStringLiteral("1111"));
    const QString storedToken = secrets.values().value(QStringLiteral("t1.pos.token.u-cashier"));
    const CashierSession s = await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    // No new token can be issued offline, so the session carries the one saved at the last online
    // sign-in.
    EXPECT_EQ(s.token, storedToken);
    // This right comes from the stored profile. The fallback used when a profile cannot be fetched
    // would not include it.
    EXPECT_TRUE(s.can(QStringLiteral("pos.drawer")));
    EXPECT_EQ(controller->phase(), PosPhase::selling);
    EXPECT_FALSE(controller->online());
}

TEST_F(SignInTest, OfflineLockOut)
{
    knownOffline(QStringLiteral("u-cashier"), QStringLiteral("1111"));
    const QString id = QStringLiteral("u-cashier");
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(pinLoginCode(id, QStringLiteral("0000")), QStringLiteral("pos.pin_invalid"));
    EXPECT_EQ(pinfail(id)->dump(), Json({{"n", 4}}).dump());
    // The fifth wrong try sets the lock but still answers pos.pin_invalid; the lock is first
    // reported on the next try. The count goes back to 0 at the same moment, and "until" is 15
    // minutes after 00:00.
    EXPECT_EQ(pinLoginCode(id, QStringLiteral("0000")), QStringLiteral("pos.pin_invalid"));
    EXPECT_EQ(pinfail(id)->value("n", -1), 0);
    EXPECT_EQ(pinfail(id)->value("until", ""), "2026-01-01T00:15:00.000Z");

    clock.advance(1000);
    // The right PIN is used on purpose, to show that a lock is not lifted by knowing it. With 14
    // min 59 s left the message still says 15.
    const PosError locked = refusal(controller->pinLogin(member(id), QStringLiteral("1111")));
    EXPECT_EQ(locked.code(), QStringLiteral("pos.pin_locked"));
    EXPECT_TRUE(locked.messageEn().contains(QStringLiteral("Try again in 15 min")));
    EXPECT_TRUE(locked.messageAr().contains(QStringLiteral("حاول بعد 15 دقيقة")));

    // Setting the wall clock past the end does not lift the lock.
    clock.setWallMs(clock.wallMs() + 3'600'000);
    EXPECT_EQ(pinLoginCode(id, QStringLiteral("1111")), QStringLiteral("pos.pin_locked"));

    // Real time passing does.
    clock.setWallMs(clock.wallMs() - 3'600'000);
    clock.advance(15 * 60'000);
    // The wall clock is back where it was and the full 15 minutes have now run, so the PIN is
    // checked again. Success removes the record altogether.
    EXPECT_EQ(pinLoginCode(id, QStringLiteral("1111")), QStringLiteral("ok"));
    EXPECT_FALSE(pinfail(id).has_value());
}

TEST_F(SignInTest, LockOutMinutesRoundUp)
{
    knownOffline(QStringLiteral("u-cashier"), QStringLiteral("1111"));
    office.state().extraSettings = Json::object();
    const QString id = QStringLiteral("u-cashier");
    for (int i = 0; i < 5; ++i)
        pinLoginCode(id, QStringLiteral("0000"));
    // Minutes shown are the whole minutes left plus one, so an exact minute also goes up: 120,000
    // ms gives 3, 60,000 gives 2 and 59,000 gives 1.
    struct Case {
        qint64 leftMs;
        const char* minutes;
    };
    qint64 elapsed = 0;
    for (const Case c : {Case{120'000, "3"}, Case{60'000, "2"}, Case{59'000, "1"}}) {
        // Moves the clock just by what is missing, since earlier rounds have already used up
        // "elapsed". The steps are 780,000, then 60,000, then 1,000 ms. The refused tries must not
        // extend the lock, or the later minutes would come out too high.
        clock.advance(15 * 60'000 - c.leftMs - elapsed);
        elapsed = 15 * 60'000 - c.leftMs;
        const PosError e = refusal(controller->pinLogin(member(id), QStringLiteral("1111")));
        EXPECT_TRUE(e.messageEn().contains(QStringLiteral("in %1 min").arg(c.minutes))) << e.messageEn().toStdString();
    }
}

TEST_F(SignInTest, AfterARestartTheLockEndsByTheWallClock)
{
    knownOffline(QStringLiteral("u-cashier"), QStringLiteral("1111"));
    const QString id = QStringLiteral("u-cashier");
    for (int i = 0; i < 5; ++i)
        pinLoginCode(id, QStringLiteral("0000"));
    clock.setElapsedMs(5'000); // the machine restarted: the stopwatch began again
    // A new controller has no memory of the failed tries, so the lock it reports must have come
    // from the store.
    make();
    await(controller->init());
    await(controller->settle());
    EXPECT_EQ(pinLoginCode(id, QStringLiteral("1111")), QStringLiteral("pos.pin_locked"));
    clock.advance(15 * 60'000);
    EXPECT_EQ(pinLoginCode(id, QStringLiteral("1111")), QStringLiteral("ok"));
}

// After a reboot the stopwatch starts again and, some time later, passes the
// reading the lock was taken at: a lock from an earlier boot ends by the wall
// clock alone, for sign-in and for approvals, which share the record.
TEST_F(SignInTest, AnEarlierBootsLockEndsByTheWallClockOnly)
{
    knownOffline(QStringLiteral("u-cashier"), QStringLiteral("1111"));
    online();
    knownOffline(QStringLiteral("u-super"), QStringLiteral("2222"));
    for (const char* id : {"u-cashier", "u-super"}) {
        for (int i = 0; i < 5; ++i)
            pinLoginCode(QString::fromLatin1(id), QStringLiteral("0000"));
        ASSERT_TRUE(pinfail(QString::fromLatin1(id))->contains("until"));
    }
    // The record also keeps the stopwatch reading at the moment of locking. It means something
    // only within the same boot, which the next steps put to the test.
    const qint64 lockedAt = pinfail(QStringLiteral("u-cashier"))->value("lockedAtMs", qint64(0));
    ASSERT_GT(lockedAt, 0);

    clock.setWallMs(clock.wallMs() + 5 * 60'000);
    clock.reboot(lockedAt + 60'000); // up for a while: past the old reading
    make();
    await(controller->init());
    await(controller->settle());
    const PosError early = refusal(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    EXPECT_EQ(early.code(), QStringLiteral("pos.pin_locked"));
    // By the wall clock 15 - 5 = 10 minutes are left, shown as 11. Measuring from the old
    // stopwatch reading would find one minute gone and 14 left, shown as 15.
    EXPECT_TRUE(early.messageEn().contains(QStringLiteral("Try again in 11 min"))) << early.messageEn().toStdString();

    clock.advance(10 * 60'000); // the wall clock's end has passed
    EXPECT_EQ(pinLoginCode(QStringLiteral("u-cashier"), QStringLiteral("1111")), QStringLiteral("ok"));
    // This lock was earned by failed sign-ins, yet it governs approvals too, so the approval
    // passes only because the lock has ended.
    EXPECT_EQ(await(controller->approve(member(QStringLiteral("u-super")), QStringLiteral("2222"),
                                        QStringLiteral("pos.discount.approve"), QStringLiteral("r"))),
              QStringLiteral("u-super"));
}

TEST_F(SignInTest, OnlineSignInEndsTheOfflineLockOut)
{
    const QString id = QStringLiteral("u-cashier");
    knownOffline(id, QStringLiteral("1111"));
    for (int i = 0; i < 5; ++i)
        pinLoginCode(id, QStringLiteral("0000"));
    // Confirms that the lock is in force, so that the online success below is known to have ended
    // it and not merely to have found none.
    ASSERT_EQ(pinLoginCode(id, QStringLiteral("1111")), QStringLiteral("pos.pin_locked"));

    online();
    // Online the server judges the PIN, so the device's own lock does not stand in the way.
    // Success deletes the record, and the offline sign-in at the end works without waiting out the
    // 15 minutes.
    EXPECT_EQ(pinLoginCode(id, QStringLiteral("1111")), QStringLiteral("ok"));
    EXPECT_FALSE(pinfail(id).has_value());
    controller->lock();
    offline();
    EXPECT_EQ(pinLoginCode(id, QStringLiteral("1111")), QStringLiteral("ok"));
}

TEST_F(SignInTest, OneAttemptLocksAtOnceAndAGoodPinClearsTheCount)
{
    knownOffline(QStringLiteral("u-cashier"), QStringLiteral("1111"));
    online();
    // The second member is prepared now, while the default settings apply, because the last part
    // needs a verifier for someone with no failures on record.
    knownOffline(QStringLiteral("u-super"), QStringLiteral("2222"));
    const QString cashier = QStringLiteral("u-cashier");
    for (int i = 0; i < 3; ++i)
        pinLoginCode(cashier, QStringLiteral("0000"));
    EXPECT_EQ(pinfail(cashier)->value("n", 0), 3);
    EXPECT_EQ(pinLoginCode(cashier, QStringLiteral("1111")), QStringLiteral("ok"));
    EXPECT_FALSE(pinfail(cashier).has_value());

    // Settings with one attempt come from the next online refresh.
    online();
    office.state().extraSettings = Json{{"config", {{"pinMaxAttempts", 1}, {"pinLockMinutes", 15}}}};
    // The new controller fetches the changed settings while still connected. Going offline before
    // settle() could leave the old limit in use.
    make();
    await(controller->init());
    await(controller->settle());
    offline();
    // With a limit of one, the first wrong try both answers pos.pin_invalid and sets the lock, so
    // even the right PIN is then refused.
    EXPECT_EQ(pinLoginCode(QStringLiteral("u-super"), QStringLiteral("0000")), QStringLiteral("pos.pin_invalid"));
    EXPECT_TRUE(pinfail(QStringLiteral("u-super"))->contains("until"));
    EXPECT_EQ(pinLoginCode(QStringLiteral("u-super"), QStringLiteral("2222")), QStringLiteral("pos.pin_locked"));
}

TEST_F(SignInTest, DamagedVerifierFailsCleanlyAndIsReported)
{
    knownOffline(QStringLiteral("u-cashier"), QStringLiteral("1111"));
    // The text has the four parts of a verifier, but its third part is not valid base64, so it
    // fails on decoding and not on a wrong PIN.
    await(secrets.write(QStringLiteral("t1.pos.pinv.u-cashier"), QStringLiteral("pbkdf2$60000$@@not-base64@@$AAAA")));
    // An unreadable verifier is treated like a missing one: the member is sent to sign in online.
    // It is not counted as a wrong PIN, since the PIN was never tested.
    EXPECT_EQ(pinLoginCode(QStringLiteral("u-cashier"), QStringLiteral("1111")), QStringLiteral("pos.first_login_online"));
    EXPECT_EQ(reports, QStringList{QStringLiteral("pin verifier")});
    EXPECT_FALSE(pinfail(QStringLiteral("u-cashier")).has_value());
    EXPECT_EQ(controller->phase(), PosPhase::locked);
}

// The self-approval is refused although its PIN is right. The last check uses a wrong PIN for
// pos.drawer: getting pos.pin_invalid instead of approvals.same_approver shows that the
// same-person rule was not applied there.
TEST_F(SignInTest, ApprovalOnline)
{
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    EXPECT_EQ(refusal(controller->approve(member(QStringLiteral("u-cashier")), QStringLiteral("1111"),
                                          QStringLiteral("pos.discount.approve"), QStringLiteral("x")))
                  .code(),
              QStringLiteral("approvals.same_approver"));
    const QString ok = await(controller->approve(member(QStringLiteral("u-super")), QStringLiteral("2222"),
                                                 QStringLiteral("pos.discount.approve"), QStringLiteral("regular")));
    EXPECT_EQ(ok, QStringLiteral("u-super"));
    EXPECT_EQ(controller->lastApproval()->dump(),
              Json({{"permission", "pos.discount.approve"}, {"approvalId", "apr-1"},
                    {"approvedAt", "2026-01-01T00:00:00.000Z"}})
                  .dump());
    const FakeRequest sent = office.requestsTo(QStringLiteral("/v1/pos/approve")).first();
    // The request goes out under the signed-in cashier's token; the supervisor's PIN opens no
    // session of its own.
    EXPECT_EQ(sent.bearer(), controller->session()->token);
    // The drawer may be approved by oneself (the server decides).
    EXPECT_EQ(refusal(controller->approve(member(QStringLiteral("u-cashier")), QStringLiteral("0000"),
                                          QStringLiteral("pos.drawer"), QStringLiteral("x")))
                  .code(),
              QStringLiteral("pos.pin_invalid"));
}

TEST_F(SignInTest, ApprovalOffline)
{
    knownOffline(QStringLiteral("u-owner"), QStringLiteral("1234"));
    online();
    knownOffline(QStringLiteral("u-super"), QStringLiteral("2222"));
    online();
    // The cashier signs in last and online, so the session asking for approval is not one of the
    // two approvers prepared above.
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    offline();
    struct Case {
        const char* name;
        const char* supervisor;
        const char* pin;
        const char* permission;
        const char* expected;
    };
    // The same supervisor and PIN pass for a permission within the grant and fail for one outside
    // it. The last row is a member this device has no verifier for, which gives its own code
    // instead of a wrong-PIN answer.
    const Case cases[] = {
        {"owner_passes_anything", "u-owner", "1234", "einvoice.manage", "ok"},
        {"wildcard_subtree", "u-super", "2222", "pos.discount.approve", "ok"},
        {"outside_grant", "u-super", "2222", "einvoice.manage", "perm.denied"},
        {"unknown_here", "u-nobody", "1", "pos.discount.approve", "pos.supervisor_offline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString code = QStringLiteral("ok");
        try {
            await(controller->approve(member(QString::fromUtf8(c.supervisor)), QString::fromUtf8(c.pin),
                                      QString::fromUtf8(c.permission), QStringLiteral("r")));
        } catch (const PosError& e) {
            code = e.code();
        }
        EXPECT_EQ(code, QString::fromUtf8(c.expected));
    }
    // The second row is the last to succeed, and the refusals after it leave its approval in
    // place. An offline approval is marked as such and names the approver by userId, where an
    // online one carries the server's approvalId.
    EXPECT_EQ(controller->lastApproval()->value("offline", false), true);
    EXPECT_EQ(controller->lastApproval()->value("userId", ""), "u-super");
}

TEST_F(SignInTest, OfflineApprovalGuessesLockOut)
{
    knownOffline(QStringLiteral("u-super"), QStringLiteral("2222"));
    online();
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    offline();
    // Returns a code as pinLoginCode does, but through approve(), with the cashier's session
    // staying open throughout.
    auto attempt = [&](const char* pin) {
        try {
            await(controller->approve(member(QStringLiteral("u-super")), QString::fromUtf8(pin),
                                      QStringLiteral("pos.discount.approve"), QStringLiteral("r")));
            return QStringLiteral("ok");
        } catch (const PosError& e) {
            return e.code();
        }
    };
    // Failed approvals count against the supervisor whose PIN is guessed, with the same limit of
    // five as sign-in. The fifth still answers pos.pin_invalid, and the right PIN then meets the
    // lock.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(attempt("0000"), QStringLiteral("pos.pin_invalid"));
    EXPECT_EQ(attempt("2222"), QStringLiteral("pos.pin_locked"));
    clock.advance(15 * 60'000);
    EXPECT_EQ(attempt("2222"), QStringLiteral("ok"));
    // A granted approval clears the record just as a good sign-in does, so old failures do not add
    // to later ones.
    EXPECT_FALSE(pinfail(QStringLiteral("u-super")).has_value());
}

} // namespace
