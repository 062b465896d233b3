// The account pairing paths: the tenant's branches and devices, a new
// device or a pairing code for an existing one, and the account's own PIN.
#include "fake_back_office/fake_back_office.h"

#include <QRegularExpression>

namespace pos::test {
namespace {

std::string s(const QString& text) { return text.toStdString(); }

// Each route below returns this before it reads the body or writes to accountPair, so a call
// without a valid token leaves nothing there.
FakeReply unauthenticated()
{
    return FakeReply::error(401, QStringLiteral("auth.unauthenticated"),
                            QStringLiteral("انتهت الجلسة. سجّل الدخول من جديد."),
                            QStringLiteral("Your session has ended. Sign in again."));
}

// The signed-in account, or null.
FakeAccount* caller(FakeBackOfficeState& state, const FakeRequest& request)
{
    // Only the bearer token counts here, not the session cookie that GET /v1/me also takes. An
    // unknown or signed-out token turns into an empty user id for the look-up.
    return state.account(state.accountTokens.value(request.bearer()));
}

bool tenantMatches(const FakeAccount& account, const FakeRequest& request)
{
    // The header is optional: without it the request passes, and the routes still limit the data
    // to account.tenantId.
    const auto tenant = request.header("x-t1-tenant");
    return !tenant || QString::fromUtf8(*tenant) == account.tenantId;
}

FakeReply wrongTenant()
{
    return FakeReply::error(403, QStringLiteral("tenant.forbidden"), QStringLiteral("ما عندك وصول لهذه المنشأة."),
                            QStringLiteral("You have no access to this business."));
}

FakeReply codeFor(FakeBackOfficeState& state, const QString& branchId, const QString& deviceCode,
                  const QString& deviceName, const QString& mode)
{
    // Takes the number, then counts up: 482910 first, then 482911, so a second call for the same
    // device gets a new code.
    const QString code = QString::number(state.accountPair.nextCode++);
    state.pairingCodes.append({code, branchId, deviceCode, deviceName, mode, false});
    return FakeReply::json(Json{{"pairingCode", s(code)}, {"expiresInSec", 900}});
}

// 4 to 6 digits, neither one digit repeated nor a run up or down.
bool weakPin(const QString& pin)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4,6}$"));
    // A missing PIN arrives as an empty string and ends here as weak, before the loop, which needs
    // neighbouring digits to compare.
    if (!digits.match(pin).hasMatch())
        return true;
    // Each flag holds until one step between neighbours breaks it. 1234 has steps 1, 1, 1 and
    // keeps up; 7777 keeps same; 1235 has steps 1, 1, 2, loses all three and is accepted. 8901
    // passes as well, because 9 to 0 is a step of -9.
    bool same = true;
    bool up = true;
    bool down = true;
    for (int i = 1; i < pin.size(); ++i) {
        const int d = pin[i].digitValue() - pin[i - 1].digitValue();
        same = same && d == 0;
        up = up && d == 1;
        down = down && d == -1;
    }
    return same || up || down;
}

} // namespace

void installAccountPairRoutes(FakeBackOffice& office)
{
    // The handlers hold this reference, not a copy, so what a test changes in office.state()
    // between two requests shows in the next answer.
    FakeBackOfficeState& state = office.state();

    office.route("GET", QStringLiteral("/v1/branches"), [&state](FakeRequest& request) {
        const FakeAccount* account = caller(state, request);
        if (!account)
            return unauthenticated();
        if (!tenantMatches(*account, request))
            return wrongTenant();
        Json items = Json::array();
        for (const FakeBranch& branch : state.branches) {
            if (branch.tenantId != account->tenantId)
                continue;
            // An empty nameEn and a branch that is not archived go out as null with the key still
            // there. The archive time is one fixed instant: it tells that a branch is archived,
            // not when.
            items.push_back({{"id", s(branch.id)},
                             {"code", s(branch.code)},
                             {"nameAr", s(branch.nameAr)},
                             {"nameEn", branch.nameEn.isEmpty() ? Json() : Json(s(branch.nameEn))},
                             {"isMain", state.accountPair.mainBranches.contains(branch.id)},
                             {"archivedAt", state.accountPair.archivedBranches.contains(branch.id)
                                                ? Json("2026-01-01T00:00:00Z")
                                                : Json()}});
        }
        return FakeReply::json(Json{{"items", items}});
    });

    office.route("GET", QStringLiteral("/v1/pos/devices"), [&state](FakeRequest& request) {
        const FakeAccount* account = caller(state, request);
        if (!account)
            return unauthenticated();
        if (!tenantMatches(*account, request))
            return wrongTenant();
        Json items = Json::array();
        for (const FakeDevice& device : state.devices) {
            if (device.tenantId != account->tenantId)
                continue;
            items.push_back({{"id", s(device.deviceId)},
                             {"name", s(device.name)},
                             {"branchId", s(device.branchId)},
                             {"mode", s(device.mode)},
                             {"status", s(state.accountPair.deviceStatus.value(device.deviceId, QStringLiteral("active")))}});
        }
        // The bare array is the body here, while /v1/branches wraps its list in items.
        return FakeReply::json(items);
    });

    office.route("POST", QStringLiteral("/v1/pos/devices"), [&state](FakeRequest& request) {
        const FakeAccount* account = caller(state, request);
        if (!account)
            return unauthenticated();
        if (!tenantMatches(*account, request))
            return wrongTenant();
        const Json body = request.json();
        // Recorded before the branch is checked, so createdDevices also holds bodies that are then
        // refused with 422.
        state.accountPair.createdDevices.append(body);
        const QString branchId = QString::fromStdString(body.value("branchId", std::string()));
        const FakeBranch* branch = state.branch(branchId);
        if (!branch || branch->tenantId != account->tenantId) {
            return FakeReply::error(422, QStringLiteral("branch.not_found"), QStringLiteral("الفرع غير موجود."),
                                    QStringLiteral("The branch does not exist."));
        }
        const QString name = QString::fromStdString(body.value("name", std::string()));
        // Counted from the devices in the state: none gives T11, three give T14. This route adds a
        // pairing code but no device, so the number does not move by itself.
        const QString deviceCode = QStringLiteral("T%1").arg(state.devices.size() + 11);
        return codeFor(state, branchId, deviceCode, name, QString::fromStdString(body.value("mode", std::string("cashier"))));
    });

    office.route("POST", QStringLiteral("/v1/pos/devices/:id/pairing-code"), [&state](FakeRequest& request) {
        const FakeAccount* account = caller(state, request);
        if (!account)
            return unauthenticated();
        if (!tenantMatches(*account, request))
            return wrongTenant();
        const QString id = request.params.value(QStringLiteral("id"));
        state.accountPair.pairingCodeFor.append(id);
        for (const FakeDevice& device : state.devices) {
            // Taking the values from the stored device means the new pairing code carries its
            // branch, code, name and mode unchanged. Another tenant's device falls through to the
            // 404.
            if (device.deviceId == id && device.tenantId == account->tenantId)
                return codeFor(state, device.branchId, device.code, device.name, device.mode);
        }
        return FakeReply::error(404, QStringLiteral("device.not_found"), QStringLiteral("الجهاز غير موجود."),
                                QStringLiteral("The device does not exist."));
    });

    office.route("POST", QStringLiteral("/v1/pos/pin"), [&state](FakeRequest& request) {
        const FakeAccount* account = caller(state, request);
        if (!account)
            return unauthenticated();
        const QString pin = QString::fromStdString(request.json().value("pin", std::string()));
        if (weakPin(pin)) {
            return FakeReply::error(422, QStringLiteral("pin.weak"),
                                    QStringLiteral("الرمز ضعيف: لا تستخدم أرقامًا متسلسلة أو مكررة."),
                                    QStringLiteral("That PIN is weak: avoid sequential or repeated digits."));
        }
        // Reached only by a PIN that passed, so a weak one leaves the former PIN in place. pins
        // gets it in either case; the staff record changes only when the account's user is also on
        // the staff.
        state.accountPair.pins.insert(account->userId, pin);
        if (FakeStaff* member = state.staffMember(account->userId))
            member->pin = pin;
        return FakeReply::json(Json{{"ok", true}});
    });
}

} // namespace pos::test
