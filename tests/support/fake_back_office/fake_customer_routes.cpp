// The quick add of a customer from the till's customer sheet.
#include "fake_back_office/fake_customer_state.h"

#include "fake_back_office/fake_back_office.h"

#include <QObject>

namespace pos::test {

namespace {

// Serves as both the search key and the only sign that a child object is a Holder, so no other
// direct child of the office may use this name.
const char* const kHolderName = "fake-customer-state";

// Keeps the state with the office, so each office has its own.
class Holder : public QObject {
public:
    // The parent owns the holder and deletes it, so the state lives as long as its office.
    explicit Holder(QObject* parent)
        : QObject(parent)
    {
        setObjectName(QString::fromLatin1(kHolderName));
    }
    FakeCustomerState state;
};

// The wildcards are compared as whole strings, not expanded. A new permission that should allow
// this has to be added to the list.
bool mayCreate(const FakeStaff& member)
{
    if (member.isOwner)
        return true;
    for (const QString& p : member.permissions) {
        if (p == QLatin1String("*") || p == QLatin1String("customers.*") || p == QLatin1String("customers.manage")
            || p == QLatin1String("customers.create"))
            return true;
    }
    return false;
}

std::string s(const QString& text)
{
    return text.toStdString();
}

} // namespace

void FakeCustomerState::refuse(int status, const QString& code, const QString& messageAr, const QString& messageEn)
{
    // Stays set for all later requests until the test resets the optional.
    refusal = FakeReply::error(status, code, messageAr, messageEn);
}

// Creates the state on the first call and returns the same one afterwards, so a test may call it
// before or after the routes are installed.
FakeCustomerState& fakeCustomers(FakeBackOffice& office)
{
    // Holder has no Q_OBJECT macro, so the search goes by QObject and name, and the static_cast
    // relies on that name alone.
    auto* holder = static_cast<Holder*>(office.findChild<QObject*>(QString::fromLatin1(kHolderName),
                                                                   Qt::FindDirectChildrenOnly));
    if (!holder)
        holder = new Holder(&office);
    return holder->state;
}

void installCustomerRoutes(FakeBackOffice& office)
{
    // Held by reference in the handler, which is valid because the holder belongs to the office.
    FakeCustomerState& customers = fakeCustomers(office);
    office.route("POST", QStringLiteral("/v1/customers"), [&office, &customers](FakeRequest& request) {
        FakeBackOfficeState& state = office.state();
        const Json body = request.json();
        // Has to stay ahead of the checks, or refused requests would be missing from the record.
        customers.received.append(body);
        if (!state.deviceByToken(QString::fromUtf8(request.header("x-t1-device").value_or(QByteArray()))))
            return FakeReply::error(401, QStringLiteral("device.invalid"));
        // An unknown bearer gives an empty user id, and an id without a staff record gives null;
        // both end in the same 401.
        const QString userId = state.staffTokens.value(request.bearer());
        const FakeStaff* member = userId.isEmpty() ? nullptr : state.staffMember(userId);
        if (!member)
            return FakeReply::error(401, QStringLiteral("auth.session_expired"));
        if (!mayCreate(*member))
            return FakeReply::error(403, QStringLiteral("perm.denied"), QStringLiteral("ما عندك صلاحية."),
                                    QStringLiteral("You do not have the permission."));
        // Comes after the sign-in and permission checks but before the name check and the
        // numbering, so a refused request uses up no number.
        if (customers.refusal)
            return *customers.refusal;
        // A body that is not an object, a name that is not text and a name of spaces alone all
        // give the 422. The name is trimmed for this test only and stored as it was sent.
        const Json name = body.is_object() ? body.value("nameAr", Json()) : Json();
        if (!name.is_string() || QString::fromStdString(name.get<std::string>()).trimmed().isEmpty())
            return FakeReply::error(422, QStringLiteral("validation.failed"), QStringLiteral("اسم العميل مطلوب."),
                                    QStringLiteral("The customer name is required."));
        const int number = customers.nextNumber++;
        const QString id = QStringLiteral("c-new-%1").arg(number);
        // Padded to four digits: the first customer has number 1, so 901 becomes "C-0901" with the
        // id "c-new-1".
        const QString code = QStringLiteral("C-%1").arg(900 + number, 4, 10, QLatin1Char('0'));
        const Json phone = body.value("phone", Json());

        // The catalog row spells its key "name_ar" and the reply "nameAr". The row also keeps a
        // null phone, while the reply leaves the key out.
        Json row = {{"id", s(id)}, {"code", s(code)}, {"kind", "individual"}, {"name_ar", name}, {"phone", phone}};
        state.sync.putRow(QStringLiteral("customers"), row);

        Json reply = Json::object();
        reply["id"] = s(id);
        reply["code"] = s(code);
        reply["kind"] = "individual";
        if (!customers.omitNameAr)
            reply["nameAr"] = name;
        if (!phone.is_null())
            reply["phone"] = phone;
        customers.created.append(reply);
        return FakeReply::json(reply, 201);
    });
}

} // namespace pos::test
