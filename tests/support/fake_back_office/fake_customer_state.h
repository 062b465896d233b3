#pragma once

#include "fake_back_office/fake_reply.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace pos::test {

class FakeBackOffice;

// The customers added at the till through POST /v1/customers, with the
// levers a test pulls. A created customer also becomes a row of the catalog
// scope "customers", so the till's next pull brings it.
struct FakeCustomerState {
    // Every request body, in order (refused ones too).
    QList<nlohmann::ordered_json> received;
    // The answers given to the requests that created a customer.
    QList<nlohmann::ordered_json> created;
    // Answered instead of creating, while set.
    std::optional<FakeReply> refusal;
    // Answer without "nameAr" (an older back office does).
    bool omitNameAr = false;
    int nextNumber = 1;

    // Refuses every request with the back office's error body.
    void refuse(int status, const QString& code, const QString& messageAr = {}, const QString& messageEn = {});
};

// The state of an office's customer routes (installed with them).
FakeCustomerState& fakeCustomers(FakeBackOffice& office);

// POST /v1/customers: needs the device token and a staff bearer with
// "customers.manage" or "customers.create" (or an owner).
void installCustomerRoutes(FakeBackOffice& office);

} // namespace pos::test
