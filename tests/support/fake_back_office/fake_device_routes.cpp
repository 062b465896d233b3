// The device paths: pairing, time, settings, staff, PIN sign-in, clock
// check and supervisor approval.
#include "fake_back_office/fake_back_office.h"

#include <QDateTime>

namespace pos::test {
namespace {

std::string s(const QString& text) { return text.toStdString(); }

QString text(const Json& body, const char* key)
{
    // A body that is not an object, a missing key and a value that is not a string all read as an
    // empty QString. Handlers can therefore compare the result directly, but they cannot tell an
    // absent field from an empty one.
    if (!body.is_object())
        return {};
    auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

Json nullable(const QString& value)
{
    // A default-constructed Json is null, so an unset optional field goes out as null and not as
    // "".
    return value.isEmpty() ? Json() : Json(s(value));
}

FakeReply deviceInvalid()
{
    return FakeReply::error(401, QStringLiteral("device.invalid"),
                            QStringLiteral("الجهاز غير مربوط أو موقوف. اربطه من جديد من الإعدادات ← الأجهزة."),
                            QStringLiteral("This device is not paired or was disabled. Pair it again from Settings → Devices."));
}

FakeReply pinInvalid()
{
    return FakeReply::error(
        401, QStringLiteral("pos.pin_invalid"),
        QStringLiteral("الرمز السري غير صحيح. أعد إدخاله، وإذا نسيته اطلب من المدير تغييره من «الإعدادات › المستخدمون»."),
        QStringLiteral("Wrong PIN. Try again, or ask a manager to reset it in «Settings › Users»."));
}

FakeReply badRequest()
{
    return FakeReply::error(400, QStringLiteral("request.invalid"), QStringLiteral("الطلب ناقص."),
                            QStringLiteral("The request is incomplete."));
}

// "*" grants all, an exact name itself, "a.b.*" everything below "a.b".
bool grants(const FakeStaff& member, const QString& permission)
{
    if (member.isOwner || member.permissions.contains(QStringLiteral("*")) || member.permissions.contains(permission))
        return true;
    // Drops the last part each time round and tries the wildcard of what is left:
    // "sale.refund.create" is tried as "sale.refund.*" and then as "sale.*". The loop ends at a
    // single part, so a name without a dot can be granted only by the checks above.
    QStringList parts = permission.split(QLatin1Char('.'));
    while (parts.size() > 1) {
        parts.removeLast();
        if (member.permissions.contains(parts.join(QLatin1Char('.')) + QStringLiteral(".*")))
            return true;
    }
    return false;
}

// Office time minus device time in milliseconds, so the result is positive when the device clock
// is behind: office 10:00:05.000 and device 10:00:00.000 give 5000.
qint64 offsetFrom(const FakeBackOfficeState& state, const QString& deviceTime)
{
    const QDateTime device = QDateTime::fromString(deviceTime, Qt::ISODateWithMs);
    // A missing or unreadable time counts as no offset, which the caller cannot tell from a clock
    // that is exactly right.
    if (!device.isValid())
        return 0;
    return state.nowMs() - device.toMSecsSinceEpoch();
}

FakeDevice* callingDevice(FakeBackOfficeState& state, const FakeRequest& request)
{
    FakeDevice* device = state.deviceByToken(QString::fromUtf8(request.header("x-t1-device").value_or(QByteArray())));
    // Unknown and inactive devices both become nullptr, so callers need one check and give the
    // same 401 for either.
    return device && device->active ? device : nullptr;
}

} // namespace

void installDeviceRoutes(FakeBackOffice& office)
{
    // The handlers capture this reference, which names the office's own state object, so they stay
    // valid after this function returns for as long as that object lives. Changes a test makes to
    // the state show in the next request.
    FakeBackOfficeState& state = office.state();

    office.route("POST", QStringLiteral("/v1/devices/pair"), [&state](FakeRequest& request) {
        const Json body = request.json();
        const QString code = text(body, "code");
        FakePairingCode* pairing = nullptr;
        // Iterates by non-const reference because the match is later marked as used in the stored
        // list. The loop does not stop at a match, so the last of several equal codes wins; "ab12"
        // matches "AB12".
        for (FakePairingCode& candidate : state.pairingCodes) {
            if (candidate.code.compare(code, Qt::CaseInsensitive) == 0)
                pairing = &candidate;
        }
        if (!pairing) {
            return FakeReply::error(404, QStringLiteral("device.pair_code_invalid"),
                                    QStringLiteral("رمز الربط غير صحيح. تأكد منه من لوحة التحكم."),
                                    QStringLiteral("The pairing code is wrong. Check it in the back office."));
        }
        if (pairing->used) {
            return FakeReply::error(409, QStringLiteral("device.pair_code_used"),
                                    QStringLiteral("رمز الربط مستخدم من قبل. أنشئ رمزًا جديدًا."),
                                    QStringLiteral("This pairing code was already used. Create a new one."));
        }
        const FakeBranch* branch = state.branch(pairing->branchId);
        // The branch is looked up before the code is spent, so a code that names an unknown branch
        // gets a 400 and stays unused.
        if (!branch)
            return badRequest();
        // From here on the same code gets the 409 above.
        pairing->used = true;
        // The values are positional and follow the field order of FakeDevice. The device id and
        // the device token come from two separate issueToken calls, so one is not a part of the
        // other.
        FakeDevice device{state.issueToken(QStringLiteral("dev")).left(16), branch->tenantId, branch->id,
                          pairing->deviceCode, pairing->deviceName, pairing->mode,
                          state.issueToken(QStringLiteral("dtk")), true};
        state.devices.append(device);
        return FakeReply::json(Json{
            {"deviceToken", s(device.token)},
            {"clockOffsetMs", offsetFrom(state, text(body, "deviceTime"))},
            {"deviceId", s(device.deviceId)},
            {"tenantId", s(device.tenantId)},
            {"code", s(device.code)},
            {"name", s(device.name)},
            {"mode", s(device.mode)},
            {"branch", {{"id", s(branch->id)}, {"nameAr", s(branch->nameAr)}, {"nameEn", nullable(branch->nameEn)},
                        {"code", nullable(branch->code)}}},
            {"warehouseId", nullable(branch->warehouseId)},
            {"cashBoxId", nullable(branch->cashBoxId)},
        });
    });

    office.route("GET", QStringLiteral("/v1/time"), [&state](FakeRequest&) {
        // One reading feeds both fields, so the text and the number name the same instant. This
        // path asks for no device token.
        const qint64 now = state.nowMs();
        return FakeReply::json(Json{
            {"serverTime", s(QDateTime::fromMSecsSinceEpoch(now, Qt::UTC).toString(Qt::ISODateWithMs))},
            {"epochMs", now}});
    });

    office.route("GET", QStringLiteral("/v1/pos/settings"), [&state](FakeRequest& request) {
        const FakeDevice* device = callingDevice(state, request);
        if (!device)
            return deviceInvalid();
        Json settings = Json::object();
        // A tenant or branch the state does not know is left out of the reply instead of failing
        // the request.
        if (const FakeTenant* tenant = state.tenant(device->tenantId)) {
            settings["tenant"] = {{"id", s(tenant->id)}, {"nameAr", s(tenant->nameAr)}, {"nameEn", s(tenant->nameEn)},
                                  {"vatNumber", s(tenant->vatNumber)}, {"crNumber", s(tenant->crNumber)}};
        }
        if (const FakeBranch* branch = state.branch(device->branchId)) {
            settings["branch"] = {{"id", s(branch->id)}, {"code", s(branch->code)}, {"nameAr", s(branch->nameAr)},
                                  {"nameEn", s(branch->nameEn)}};
        }
        settings["sequences"] = {{"sale", 0}, {"refund", 0}};
        settings["config"] = {{"pinMaxAttempts", 5}, {"pinLockMinutes", 15}};
        // Merged last, so a test's settings win over the defaults. The merge is by top-level key:
        // an extra "config" holding only pinMaxAttempts replaces the whole object, and
        // pinLockMinutes is then gone.
        settings.update(state.extraSettings);
        return FakeReply::json(settings);
    });

    office.route("GET", QStringLiteral("/v1/pos/staff"), [&state](FakeRequest& request) {
        const FakeDevice* device = callingDevice(state, request);
        if (!device)
            return deviceInvalid();
        Json list = Json::array();
        for (const FakeStaff& member : state.staff) {
            // A member with an empty branchId belongs to the whole tenant and is listed on each of
            // its branches. The reply only says whether a PIN exists, never the PIN itself.
            if (member.tenantId != device->tenantId
                || (!member.branchId.isEmpty() && member.branchId != device->branchId))
                continue;
            list.push_back({{"id", s(member.userId)}, {"name", s(member.name)}, {"has_pin", !member.pin.isEmpty()},
                            {"is_owner", member.isOwner}, {"roleAr", nullable(member.roleAr)},
                            {"roleEn", nullable(member.roleEn)}});
        }
        return FakeReply::json(list);
    });

    office.route("POST", QStringLiteral("/v1/pos/pin-login"), [&state](FakeRequest& request) {
        const FakeDevice* device = callingDevice(state, request);
        if (!device)
            return deviceInvalid();
        const Json body = request.json();
        const FakeStaff* member = state.staffMember(text(body, "userId"));
        // Unknown user, other tenant, no PIN set and wrong PIN all give the same answer. The
        // empty-PIN test is needed because a missing "pin" field reads as "", which would
        // otherwise equal an unset PIN.
        if (!member || member->tenantId != device->tenantId || member->pin.isEmpty()
            || member->pin != text(body, "pin"))
            return pinInvalid();
        const QString token = state.issueToken(QStringLiteral("stf"));
        // The e-invoicing paths look up the bearer token in this map, so signing in here is what
        // opens them.
        state.staffTokens.insert(token, member->userId);
        return FakeReply::json(Json{{"token", s(token)}});
    });

    office.route("POST", QStringLiteral("/v1/pos/clock"), [&state](FakeRequest& request) {
        if (!callingDevice(state, request))
            return deviceInvalid();
        // A missing or malformed deviceTime is no error here; it yields an offset of 0.
        return FakeReply::json(Json{{"offsetMs", offsetFrom(state, text(request.json(), "deviceTime"))}});
    });

    office.route("POST", QStringLiteral("/v1/pos/approve"), [&state](FakeRequest& request) {
        const FakeDevice* device = callingDevice(state, request);
        if (!device)
            return deviceInvalid();
        const Json body = request.json();
        // The supervisor is identified by the userId and PIN in the body, so approval does not
        // depend on who is signed in at the till.
        const FakeStaff* supervisor = state.staffMember(text(body, "userId"));
        if (!supervisor || supervisor->tenantId != device->tenantId || supervisor->pin.isEmpty()
            || supervisor->pin != text(body, "pin"))
            return pinInvalid();
        const QString permission = text(body, "permission");
        // Checked after the PIN, so a wrong PIN gives 401 and a right PIN without the permission
        // gives 403.
        if (!grants(*supervisor, permission)) {
            return FakeReply::error(403, QStringLiteral("perm.denied"),
                                    QStringLiteral("ما عندك صلاحية لهذا الإجراء. اطلبها من مدير النظام."),
                                    QStringLiteral("You don't have permission for this action. Ask your administrator."));
        }
        // Numbered from the count before the append below, so with an empty list the first
        // approval is "apr-1". A missing reason is stored as an empty string, not refused.
        const QString approvalId = QStringLiteral("apr-%1").arg(state.approvals.size() + 1);
        state.approvals.push_back(Json{{"approvalId", s(approvalId)}, {"userId", s(supervisor->userId)},
                                       {"permission", s(permission)}, {"reason", text(body, "reason").toStdString()}});
        return FakeReply::json(Json{{"approvalId", s(approvalId)}});
    });
}

} // namespace pos::test
