/*
 * Looks up records in the fake back office's lists, makes bearer tokens and fills in a small demo
 * tenant. The lookups share one linear search and hand out pointers into the lists themselves, so
 * a caller's edit changes the stored record and a miss gives null. Such a pointer must not be kept
 * across a change to its list, since an append can move the items. seedDemo takes the day of its
 * appointments from the replaceable clock nowMs, so a test that wants a fixed day sets the clock
 * first.
 */
#include "fake_back_office/fake_back_office_state.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace pos::test {
namespace {

// The first match wins: when two items share an id, the later one is never reached through a
// lookup.
template <typename T, typename Pred>
T* findIn(QList<T>& list, Pred pred)
{
    // The reference is needed, as returning the address of a loop copy would leave the caller with
    // a dangling pointer.
    for (T& item : list) {
        if (pred(item))
            return &item;
    }
    // Covers both an empty list and one without a match; callers test for null before they use the
    // result.
    return nullptr;
}

} // namespace

// The clock starts as the system's. A default is needed because calling an empty std::function
// throws, and seedDemo calls it at once.
FakeBackOfficeState::FakeBackOfficeState()
    : nowMs([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

FakeTenant* FakeBackOfficeState::tenant(const QString& id)
{
    return findIn(tenants, [&](const FakeTenant& t) { return t.id == id; });
}

FakeBranch* FakeBackOfficeState::branch(const QString& id)
{
    return findIn(branches, [&](const FakeBranch& b) { return b.id == id; });
}

FakeAccount* FakeBackOfficeState::account(const QString& userId)
{
    return findIn(accounts, [&](const FakeAccount& a) { return a.userId == userId; });
}

FakeAccount* FakeBackOfficeState::accountByIdentifier(const QString& identifier)
{
    return findIn(accounts, [&](const FakeAccount& a) {
        return a.identifier.compare(identifier, Qt::CaseInsensitive) == 0;
    });
}

FakeStaff* FakeBackOfficeState::staffMember(const QString& userId)
{
    return findIn(staff, [&](const FakeStaff& s) { return s.userId == userId; });
}

FakeDevice* FakeBackOfficeState::deviceByToken(const QString& token)
{
    // A request without the device header reaches this as an empty string. Without the check it
    // would match a device whose token is still empty.
    if (token.isEmpty())
        return nullptr;
    // An inactive device is found too; a caller that cares reads its active flag.
    return findIn(devices, [&](const FakeDevice& d) { return d.token == token; });
}

// Only makes the string. The caller has to store it in the matching map or device before a lookup
// can accept it.
QString FakeBackOfficeState::issueToken(const QString& prefix)
{
    const quint64 a = QRandomGenerator::global()->generate64();
    const quint64 b = QRandomGenerator::global()->generate64();
    // Base 36 keeps the token to digits and lowercase letters. Each half has at most 13 characters
    // and is not padded, so the length varies from token to token.
    return prefix + QLatin1Char('_') + QString::number(a, 36) + QString::number(b, 36);
}

// Appends to the lists without clearing them, so a second call doubles the tenant, staff and
// codes; only the bookings are replaced.
void FakeBackOfficeState::seedDemo()
{
    tenants.append({QStringLiteral("t-demo"), QStringLiteral("مقهى تافلو التجريبي"), QStringLiteral("Tavlo Demo Café"),
                    QStringLiteral("300000000000003"), QStringLiteral("1010000000")});
    branches.append({QStringLiteral("b-main"), QStringLiteral("t-demo"), QStringLiteral("MAIN"),
                     QStringLiteral("الفرع الرئيسي"), QStringLiteral("Main branch"), QStringLiteral("w-main"),
                     QStringLiteral("cb-main")});

    // Filled field by field, which leaves mfaCode at its default instead of having to name it in a
    // positional list.
    FakeAccount owner;
    owner.userId = QStringLiteral("u-owner");
    owner.tenantId = QStringLiteral("t-demo");
    owner.identifier = QStringLiteral("owner@demo.test");
    owner.password = QStringLiteral("demo-password");
    owner.name = QStringLiteral("نورة العتيبي");
    owner.email = owner.identifier;
    owner.phone = QStringLiteral("+966500000001");
    owner.permissions = {QStringLiteral("*")};
    owner.isOwner = true;
    accounts.append(owner);

    // Has the same user id as the supervisor in the staff list below: one person with an account
    // sign-in and a till PIN. The two records hold separate permission lists, and a change to one
    // does not reach the other.
    FakeAccount manager;
    manager.userId = QStringLiteral("u-super");
    manager.tenantId = QStringLiteral("t-demo");
    manager.identifier = QStringLiteral("mfa@demo.test");
    manager.password = QStringLiteral("demo-password");
    manager.name = QStringLiteral("سارة القحطاني");
    manager.email = manager.identifier;
    manager.mfaMethods = {QStringLiteral("totp"), QStringLiteral("sms")};
    manager.permissions = {QStringLiteral("pos.*"), QStringLiteral("devices.manage")};
    accounts.append(manager);

    // The empty third value is the branch, which lets the owner work in every branch of the
    // tenant.
    staff.append({QStringLiteral("u-owner"), QStringLiteral("t-demo"), QString(), QStringLiteral("نورة العتيبي"),
                  QStringLiteral("1234"), QStringLiteral("المالك"), QStringLiteral("Owner"), {QStringLiteral("*")}, true});
    staff.append({QStringLiteral("u-cashier"), QStringLiteral("t-demo"), QStringLiteral("b-main"),
                  QStringLiteral("أحمد الزهراني"), QStringLiteral("1111"), QStringLiteral("كاشير"), QStringLiteral("Cashier"),
                  {QStringLiteral("pos.sell"), QStringLiteral("pos.refund"), QStringLiteral("pos.drawer")}, false});
    // A cashier who may sell and refund but not take cash out of the drawer:
    // a cash-out or pay-out by him needs a supervisor.
    staff.append({QStringLiteral("u-cashier-nd"), QStringLiteral("t-demo"), QStringLiteral("b-main"),
                  QStringLiteral("فهد الحربي"), QStringLiteral("4444"), QStringLiteral("كاشير"), QStringLiteral("Cashier"),
                  {QStringLiteral("pos.sell"), QStringLiteral("pos.refund")}, false});
    staff.append({QStringLiteral("u-super"), QStringLiteral("t-demo"), QStringLiteral("b-main"),
                  QStringLiteral("سارة القحطاني"), QStringLiteral("2222"), QStringLiteral("مشرفة"),
                  QStringLiteral("Supervisor"), {QStringLiteral("pos.*"), QStringLiteral("sales.price_override")}, false});

    // The closing false marks the code as not used yet.
    pairingCodes.append({QStringLiteral("DEMO-1234"), QStringLiteral("b-main"), QStringLiteral("T01"),
                         QStringLiteral("Till 1"), QStringLiteral("cashier"), false});
    pairingCodes.append({QStringLiteral("DEMO-5678"), QStringLiteral("b-main"), QStringLiteral("W01"),
                         QStringLiteral("Waiter 1"), QStringLiteral("waiter"), false});
    // The pairing screen takes six digits only: the code a person types there.
    pairingCodes.append({QStringLiteral("246810"), QStringLiteral("b-main"), QStringLiteral("T02"),
                         QStringLiteral("Till 2"), QStringLiteral("cashier"), false});
    // A second screen facing the customer, paired the same way.
    pairingCodes.append({QStringLiteral("135790"), QStringLiteral("b-main"), QStringLiteral("D01"),
                         QStringLiteral("Display 1"), QStringLiteral("customer_display"), false});

    // Today's appointments of the demo branch (by the Riyadh date of the
    // server's clock).
    const QDateTime riyadh = QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC).addSecs(3 * 3600);
    // The three-hour shift decides the day: at 22:30 UTC on 17 December it is 01:30 in Riyadh, so
    // the bookings are seeded for the 18th.
    bookings.seedDemo(riyadh.date().toString(Qt::ISODate));
}

} // namespace pos::test
