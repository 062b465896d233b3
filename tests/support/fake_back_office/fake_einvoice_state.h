#pragma once

#include "fake_back_office/fake_einvoice_authority.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

namespace pos::test {

// One e-invoice unit as the fake back office onboarded it.
struct FakeEgsUnit {
    QString unitId;
    QString deviceId;
    QString environment;
    QString csr;             // the signing request's PEM text
    QString publicKeyPem;    // as the device sent it
    QString complianceCert;  // base64 DER
    QString productionCert;  // base64 DER, once active
    QString status = QStringLiteral("pending"); // "pending", "active", "rejected"
    nlohmann::ordered_json docs = nlohmann::ordered_json::array();    // as received at completion
    nlohmann::ordered_json results = nlohmann::ordered_json::array(); // the check of each
};

// The onboarding side of the fake back office: the one-time password the
// tax portal gave, the samples handed out, the units and levers for faults.
struct FakeEInvoiceState {
    QString otp = QStringLiteral("123456");
    // The compliance samples of the start call (e-invoice input maps); empty:
    // a simplified invoice, credit note and debit note of the device's tenant.
    QList<nlohmann::ordered_json> samples;
    bool foreignComplianceKey = false; // the compliance certificate carries another key
    bool foreignProductionKey = false; // the production certificate carries another key
    bool omitProductionToken = false;  // "active" without a certificate
    bool rejectAll = false;            // every sample fails its check
    int productionValidDays = 365;
    // The id the next start hands out; empty: "egs-<n>".
    QString nextUnitId;
    QList<FakeEgsUnit> units;

    FakeEgsUnit* unit(const QString& unitId);
    FakeEInvoiceAuthority& authority();

private:
    std::shared_ptr<FakeEInvoiceAuthority> m_authority;
};

} // namespace pos::test
