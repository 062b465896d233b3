#pragma once

#include "fake_back_office/fake_account_pair_state.h"
#include "fake_back_office/fake_bookings_state.h"
#include "fake_back_office/fake_einvoice_state.h"
#include "fake_back_office/fake_pos_docs_state.h"
#include "fake_back_office/fake_restaurant_state.h"
#include "fake_back_office/fake_sync_state.h"
#include "fake_back_office/fake_till_ops_state.h"
#include "fake_back_office/fake_till_state.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>

namespace pos::test {

struct FakeTenant {
    QString id;
    QString nameAr;
    QString nameEn;
    QString vatNumber;
    QString crNumber;
};

struct FakeBranch {
    QString id;
    QString tenantId;
    QString code;
    QString nameAr;
    QString nameEn;
    QString warehouseId;
    QString cashBoxId;
};

// A back-office account (signs in with identifier and password; optional
// second step with a fixed code).
struct FakeAccount {
    QString userId;
    QString tenantId;
    QString identifier;
    QString password;
    QString name;
    QString email;
    QString phone;
    QStringList mfaMethods; // empty: no second step
    QString mfaCode = QStringLiteral("123456");
    QStringList permissions;
    bool isOwner = false;
};

// A staff member who signs in at the till with a PIN.
struct FakeStaff {
    QString userId;
    QString tenantId;
    QString branchId; // empty: every branch of the tenant
    QString name;
    QString pin; // empty: no PIN set
    QString roleAr;
    QString roleEn;
    QStringList permissions;
    bool isOwner = false;
};

struct FakePairingCode {
    QString code;
    QString branchId;
    QString deviceCode;
    QString deviceName;
    QString mode = QStringLiteral("cashier");
    bool used = false;
};

struct FakeDevice {
    QString deviceId;
    QString tenantId;
    QString branchId;
    QString code;
    QString name;
    QString mode;
    QString token;
    bool active = true;
};

// A pairing code of the demo restaurant and what the device pairs as.
struct FakeDemoCode {
    const char* code;
    const char* mode;
    const char* deviceCode;
    const char* deviceName;
    const char* what; // for the start-up listing
};
inline constexpr FakeDemoCode kDemoRestaurantCodes[] = {
    {"424242", "cashier", "R01", "Restaurant till", "restaurant cashier"},
    {"515151", "waiter", "RW1", "Waiter handheld", "waiter handheld"},
    {"626262", "kitchen", "KD1", "Kitchen display", "kitchen display"},
    {"737373", "ready_board", "RB1", "Ready board", "ready board"},
    {"848484", "kiosk", "KS1", "Kiosk", "kiosk"},
};

// The back office's data, open for tests to arrange and inspect.
struct FakeBackOfficeState {
    QList<FakeTenant> tenants;
    QList<FakeBranch> branches;
    QList<FakeAccount> accounts;
    QList<FakeStaff> staff;
    QList<FakePairingCode> pairingCodes;
    QList<FakeDevice> devices;

    QMap<QString, QString> accountTokens; // bearer → account user id
    QMap<QString, QString> staffTokens;   // bearer → staff user id
    QMap<QString, QString> mfaTokens;     // pending second step → account user id
    QMap<QString, QString> sessions;      // session cookie → account user id
    QList<nlohmann::ordered_json> approvals;
    // The till controller's other paths.
    FakeTillState till;
    // The cashier's work around a sale (shifts, cards, stored value, ...).
    FakeTillOpsState tillOps;
    // Catalog pull and outbox push.
    FakeSyncState sync;
    FakeEInvoiceState einvoice;
    // Account pairing and the account's own PIN.
    FakeAccountPairState accountPair;
    // Immediate posts of sales and refunds.
    FakePosDocsState posDocs;
    // Today's appointments and the branch's performers.
    FakeBookingsState bookings;
    // Restaurant orders, setup, delivery-app orders and kitchen tickets.
    FakeRestaurantState restaurant;

    // Merged over the settings object that /v1/pos/settings builds.
    nlohmann::ordered_json extraSettings = nlohmann::ordered_json::object();
    // The server's clock (ms since the epoch, UTC).
    std::function<qint64()> nowMs;

    FakeBackOfficeState();

    FakeTenant* tenant(const QString& id);
    FakeBranch* branch(const QString& id);
    FakeAccount* account(const QString& userId);
    FakeAccount* accountByIdentifier(const QString& identifier);
    FakeStaff* staffMember(const QString& userId);
    FakeDevice* deviceByToken(const QString& token);
    // A fresh, unguessable token with the given prefix.
    QString issueToken(const QString& prefix);

    // A small tenant to try the till with: one branch, three pairing codes
    // ("DEMO-1234" for a cashier till, "DEMO-5678" for a waiter handheld,
    // "246810" for a cashier till paired on the pairing screen),
    // three staff (PINs 1234 owner, 1111 cashier, 2222 supervisor) and two
    // accounts (owner@demo.test, and mfa@demo.test with the code 123456),
    // both with the password "demo-password".
    void seedDemo();
    // The demo shop's catalog (categories, units, products sold by the piece
    // and by weight) and, when given, the receipt printer at host:port that
    // the till's device settings name.
    void seedDemoCatalog(const QString& receiptPrinter = QString());
    // The demo restaurant, a second branch of the demo tenant, after
    // seedDemo: its staff, six-digit pairing codes for its devices, its menu
    // (catalog rows sold in that branch only, so the demo shop's till sees
    // its catalog unchanged), its setup (two floors, kitchen stations, menu
    // options, a dine-in price list, a sold-out item) and a delivery-app
    // order waiting to be accepted. The codes are in kDemoRestaurantCodes.
    void seedDemoRestaurant();
};

} // namespace pos::test
