/*
 * Checks the small records of the till: device, staff member, cashier session, tender and payment
 * labels. Device and staff records are read from JSON, written back and read again, and must come
 * out equal, so the written form is also a valid input. The remaining tests cover permission
 * matching, the payload of a payment, and the labels and masks shown for payment methods and gift
 * codes.
 */
#include "core/cashier_session.h"
#include "core/device_info.h"
#include "core/payment_labels.h"
#include "core/staff_member.h"
#include "core/tender.h"

#include <gtest/gtest.h>

using namespace pos;

namespace {

TEST(DeviceInfo, PairingReplyRoundTrip)
{
    // The tenant id comes as a number and must be kept as text. The unknown key extra is ignored
    // and does not return in the output.
    const Json reply = Json::parse(R"({
        "deviceId": "dev-1", "tenantId": 42, "code": "D01", "name": "Front till", "mode": "waiter",
        "branch": {"id": "br-1", "nameAr": "الفرع", "nameEn": "Main", "code": "B1"},
        "warehouseId": "wh-1", "cashBoxId": null, "extra": true
    })");
    const DeviceInfo d = DeviceInfo::fromPair(reply);
    EXPECT_EQ(d.tenantId, "42");
    EXPECT_EQ(d.mode, "waiter");
    EXPECT_EQ(d.branchNameAr, QStringLiteral("الفرع"));
    EXPECT_EQ(d.branchCode, QStringLiteral("B1"));
    EXPECT_FALSE(d.cashBoxId.has_value());
    // Comparing the dumped text also fixes the order of the keys. An absent cash box is written as
    // null, not left out.
    EXPECT_EQ(d.toJson().dump(),
        R"({"deviceId":"dev-1","tenantId":"42","code":"D01","name":"Front till","mode":"waiter",)"
        R"("branch":{"id":"br-1","nameAr":"الفرع","nameEn":"Main","code":"B1"},"warehouseId":"wh-1","cashBoxId":null})");
    EXPECT_EQ(DeviceInfo::fromPair(d.toJson()), d);
}

TEST(DeviceInfo, Defaults)
{
    const DeviceInfo d = DeviceInfo::fromPair(Json::parse(R"({"deviceId": "dev-1", "tenantId": "t", "code": "D01"})"));
    EXPECT_EQ(d.mode, "cashier");
    // Without a name the device code is used, and without a mode it is a cashier device.
    EXPECT_EQ(d.name, "D01");
    EXPECT_EQ(d.branchNameAr, "");
    EXPECT_FALSE(d.branchCode.has_value());
    EXPECT_FALSE(d.branchNameEn.has_value());
    // A missing branch id becomes the four-letter text null, not an empty text; code that tests
    // for a branch has to allow for that. The round trip below must keep it.
    EXPECT_EQ(d.branchId, "null");
    EXPECT_EQ(DeviceInfo::fromPair(d.toJson()), d);
}

TEST(StaffMember, ReadsBothForms)
{
    struct Case {
        const char* json;
        bool hasPin;
        bool isOwner;
    };
    // A flag is set when either spelling of its key holds the JSON value true, so has_pin false
    // with hasPin true gives true. The text "true" and the number 1 do not count.
    const Case cases[] = {
        {R"({"id": "u1", "has_pin": true, "is_owner": false})", true, false},
        {R"({"id": "u1", "has_pin": false, "hasPin": true})", true, false},
        {R"({"id": "u1", "has_pin": "true", "isOwner": true})", false, true},
        {R"({"id": "u1", "hasPin": 1})", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const StaffMember m = StaffMember::fromJson(Json::parse(c.json));
        EXPECT_EQ(m.hasPin, c.hasPin);
        EXPECT_EQ(m.isOwner, c.isOwner);
    }
    const StaffMember m = StaffMember::fromJson(Json::parse(R"({"id": 7, "name": "Sara", "has_pin": true, "roleEn": "Cashier"})"));
    EXPECT_EQ(m.id, "7");
    EXPECT_FALSE(m.roleAr.has_value());
    // The flags are written with underscores although both spellings are read, and the missing
    // role is written as null.
    EXPECT_EQ(m.toJson().dump(), R"({"id":"7","name":"Sara","has_pin":true,"is_owner":false,"roleAr":null,"roleEn":"Cashier"})");
    EXPECT_EQ(StaffMember::fromJson(m.toJson()), m);
    EXPECT_EQ(StaffMember::fromJson(Json::parse(R"({"id": "u"})")).name, "");
}

TEST(StaffMember, Initial)
{
    struct Case {
        QString name;
        QString initial;
    };
    // Leading blanks are skipped, and a name with nothing left gives the Arabic question mark. The
    // emoji takes two QChar units, so returning just the first unit would give half a character.
    const Case cases[] = {
        {QStringLiteral("  Sara"), QStringLiteral("S")},
        {QStringLiteral("أحمد"), QStringLiteral("أ")},
        {QString(), QStringLiteral("؟")},
        {QStringLiteral("   "), QStringLiteral("؟")},
        {QStringLiteral("😀 smile"), QStringLiteral("😀")},
    };
    for (const Case& c : cases) {
        StaffMember m;
        m.name = c.name;
        EXPECT_EQ(m.initial(), c.initial);
    }
}

TEST(CashierSession, CanMatrix)
{
    const QString tested[] = {QStringLiteral("pos.sell"), QStringLiteral("pos.refund"), QStringLiteral("pos.refund.approve"),
        QStringLiteral("sales.price_override"), QStringLiteral("orders"), QStringLiteral("Pos.sell")};
    struct Case {
        const char* name;
        QSet<QString> granted;
        bool isOwner;
        QList<bool> expected; // in the order of `tested`
    };
    // A grant ending in .* covers names below it at any depth, so pos.* includes
    // pos.refund.approve, but it does not cover the bare name: pos.refund.* leaves out pos.refund
    // itself. An exact grant covers nothing below it. Matching is case-sensitive, so Pos.sell is
    // not under pos.*. Owners and holders of * pass regardless.
    const Case cases[] = {
        {"owner", {}, true, {true, true, true, true, true, true}},
        {"everything", {QStringLiteral("*")}, false, {true, true, true, true, true, true}},
        {"nothing", {}, false, {false, false, false, false, false, false}},
        {"pos subtree", {QStringLiteral("pos.*")}, false, {true, true, true, false, false, false}},
        {"exact refund", {QStringLiteral("pos.refund")}, false, {false, true, false, false, false, false}},
        {"refund subtree", {QStringLiteral("pos.refund.*")}, false, {false, false, true, false, false, false}},
        {"undotted name", {QStringLiteral("orders")}, false, {false, false, false, false, true, false}},
        {"subtree of undotted", {QStringLiteral("orders.*")}, false, {false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CashierSession session{QStringLiteral("u1"), QStringLiteral("Sara"), QStringLiteral("tok"), c.granted, c.isOwner};
        // The bound is the length of tested; a permission added there needs a new entry in each
        // row and a higher bound.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(session.can(tested[i]), c.expected[i]) << tested[i].toStdString();
    }
    // The free function applies the same matching to a plain list, without a session or an owner
    // flag.
    EXPECT_TRUE(hasPermission(QStringList{QStringLiteral("sales.*")}, QStringLiteral("sales.price_override")));
    EXPECT_FALSE(hasPermission(QStringList{}, QStringLiteral("sales.price_override")));
}

TEST(Tender, Payload)
{
    // The amount is sent as text with two places, and fields without a value are left out instead
    // of being sent as null.
    EXPECT_EQ((Tender{QStringLiteral("cash"), Dec::fromInt(10)}).toPayload().dump(), R"({"method":"cash","amount":"10.00"})");
    Tender card{QStringLiteral("mada"), Dec::parse("12.345"), QStringLiteral("T-9"), QStringLiteral("geidea"), std::nullopt,
        QStringLiteral("txn-1")};
    // 12.345 is rounded half away from zero to 12.35. The member left empty between the provider
    // and the transaction id adds no key.
    EXPECT_EQ(card.toPayload().dump(),
        R"({"method":"mada","amount":"12.35","terminalRef":"T-9","provider":"geidea","terminalTxnId":"txn-1"})");
}

TEST(PaymentLabels, MethodLabel)
{
    EXPECT_EQ(methodLabel(QStringLiteral("cash"), true), QStringLiteral("نقدي"));
    EXPECT_EQ(methodLabel(QStringLiteral("credit"), false), "On account");
    EXPECT_EQ(methodLabel(QStringLiteral("softpos"), true), QStringLiteral("بطاقة (الجوال)"));
    EXPECT_EQ(methodLabel(QStringLiteral("aggregator"), false), "Delivery app");
    // A code without a label of its own is returned unchanged in both languages, so the screen
    // never shows a blank.
    EXPECT_EQ(methodLabel(QStringLiteral("payment_link"), true), "payment_link");
    EXPECT_EQ(methodLabel(QStringLiteral("payment_link"), false), "payment_link");
    EXPECT_EQ(methodLabel(QStringLiteral("Cash"), false), "Cash"); // unknown code, returned as is
}

TEST(PaymentLabels, MaskGiftCode)
{
    const QString masked = QStringLiteral("GC-••••-••••-9ABC");
    // Separators are dropped and letters raised before the last four characters are taken, so the
    // three spellings give one mask. A code with fewer characters shows what it has: a-b c ends in
    // ABC, and an empty code ends in the dash.
    EXPECT_EQ(maskGiftCode(QStringLiteral("GC-1234-5678-9ABC")), masked);
    EXPECT_EQ(maskGiftCode(QStringLiteral("gc 1234 5678 9abc")), masked);
    EXPECT_EQ(maskGiftCode(QStringLiteral("gc123456789abc")), masked);
    EXPECT_EQ(maskGiftCode(QStringLiteral("a-b c")), QStringLiteral("GC-••••-••••-ABC"));
    EXPECT_EQ(maskGiftCode(QString()), QStringLiteral("GC-••••-••••-"));
}

} // namespace
