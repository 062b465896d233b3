#pragma once

#include "invoicing/einvoice_signer.h"

#include <QList>

#include <functional>

namespace pos::test {

// An e-invoice unit whose state and answers the test sets. sign() returns a
// recognisable signed invoice ("hash-<icv>") while the state is ready.
class FakeEInvoiceSigner final : public EInvoiceSigner {
public:
    struct SignCall {
        Json input;
        qint64 icv;
        QString pih;
        QString signingTime;
        QString uuid;
    };

    EgsState state() override { return m_state; }
    QCoro::Task<std::optional<SignedEInvoice>> sign(EInvoiceDraft draft, qint64 icv, QString pih,
                                                    QString signingTime, QString uuid) override;
    QCoro::Task<EgsCredentials> onboard(PosApi& api, OnboardRequest request) override;

    void setState(EgsState state) { m_state = state; }
    // Makes the next sign() throw this error.
    void failNextSign(std::function<void()> thrower) { m_signFailure = std::move(thrower); }
    // Replaces what onboard() does (default: credentials of unit "egs-1").
    void setOnboard(std::function<EgsCredentials(const OnboardRequest&)> onboard) { m_onboard = std::move(onboard); }

    const QList<SignCall>& signCalls() const { return m_signCalls; }
    const QList<OnboardRequest>& onboardCalls() const { return m_onboardCalls; }

private:
    EgsState m_state = EgsState::notOnboarded;
    std::function<void()> m_signFailure;
    std::function<EgsCredentials(const OnboardRequest&)> m_onboard;
    QList<SignCall> m_signCalls;
    QList<OnboardRequest> m_onboardCalls;
};

} // namespace pos::test
