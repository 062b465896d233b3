/*
 * Stands in for invoice signing with fixed or derived values and no cryptography. Both methods
 * record their call first, and the state decides whether sign yields an invoice.
 */
#include "fake_einvoice_signer.h"

namespace pos::test {

QCoro::Task<std::optional<SignedEInvoice>> FakeEInvoiceSigner::sign(EInvoiceDraft draft, qint64 icv, QString pih,
                                                                    QString signingTime, QString uuid)
{
    m_signCalls.append({draft.input, icv, pih, signingTime, uuid});
    // The exchange clears the failure before running it, so it hits one call only, even when it
    // throws.
    if (auto failure = std::exchange(m_signFailure, {}))
        failure();
    if (m_state != EgsState::ready)
        co_return std::nullopt;
    SignedEInvoice signed_;
    signed_.xml = QStringLiteral("PEludm9pY2UvPg==");
    // Derived from the counter, so icv 7 gives "hash-7" and "qr-7" and a test can predict both.
    signed_.invoiceHash = QStringLiteral("hash-%1").arg(icv);
    signed_.uuid = uuid;
    signed_.icv = icv;
    signed_.pih = pih;
    signed_.qr = QStringLiteral("qr-%1").arg(icv);
    signed_.signingTime = signingTime;
    co_return signed_;
}

QCoro::Task<EgsCredentials> FakeEInvoiceSigner::onboard(PosApi&, OnboardRequest request)
{
    m_onboardCalls.append(request);
    // With a handler set, its result is returned and the state is not changed here; only the
    // default reply below makes the signer ready.
    if (m_onboard)
        co_return m_onboard(request);
    m_state = EgsState::ready;
    co_return EgsCredentials{QStringLiteral("egs-1"), request.environment, QStringLiteral("bst"),
                             QStringLiteral("sealed"), std::nullopt};
}

} // namespace pos::test
