#pragma once

#include "invoicing/einvoice_signer.h"

#include "einvoice/cert_info.h"

#include <QString>

#include <optional>

namespace pos {

class Clock;
class KeyVault;
class PosStore;

// This device's e-invoice generation unit: its credentials in the store
// ("egs"), its state, the signing of each document and the one-time
// onboarding through the back office. It keeps no counter and no chain: the
// caller takes them in the document's store transaction (see
// EInvoiceSigner).
class ZatcaDeviceSigner final : public EInvoiceSigner {
public:
    // The previous-invoice hash of the first document after onboarding.
    static constexpr const char* kInitialPih = kInitialPreviousInvoiceHash;

    // All three must outlive the unit.
    ZatcaDeviceSigner(PosStore& store, KeyVault& vault, const Clock& clock);

    // Read from the store on every call; FormatError or TypeError for a
    // stored record that does not read (state() then says error).
    std::optional<EgsCredentials> credentials();
    // Parsed from the stored credentials once and kept until the next
    // onboarding; none without credentials or when the stored certificate
    // does not read (its error is kept and the state is error).
    std::optional<einvoice::CertInfo> certificate();
    // The certificate's end of validity lies before the clock's now; false
    // without a certificate or when that time does not read.
    bool expired();

    // notOnboarded without credentials; ready with a readable record, a
    // readable unexpired certificate and a sealed key that was not found
    // unopenable; error otherwise.
    EgsState state() override;

    QCoro::Task<std::optional<SignedEInvoice>> sign(EInvoiceDraft draft, qint64 icv, QString pih, QString signingTime,
                                                    QString uuid) override;
    QCoro::Task<EgsState> checkKey() override;
    QCoro::Task<EgsCredentials> onboard(PosApi& api, OnboardRequest request) override;

    QString statusEn() override;
    QString statusAr() override;

private:
    enum class Fault { none, expired, unreadable };
    // credentials(), or none with the record's error kept when it does not read.
    std::optional<EgsCredentials> readCredentials();
    Fault faultOf(const std::optional<EgsCredentials>& credentials);
    EgsState stateOf(const std::optional<EgsCredentials>& credentials);
    std::optional<einvoice::CertInfo> certificateOf(const std::optional<EgsCredentials>& credentials);
    bool expiredOf(const std::optional<einvoice::CertInfo>& certificate) const;
    // The unit's private key PEM; a sealed key that cannot be opened marks
    // the unit as error.
    QCoro::Task<QString> openKey(EgsCredentials credentials);

    PosStore& m_store;
    KeyVault& m_vault;
    const Clock& m_clock;
    std::optional<einvoice::CertInfo> m_certificate;
    std::optional<QString> m_certificateError;
    // Set when the stored sealed key did not open; cleared by onboarding.
    std::optional<QString> m_keyError;
    // The error of the last reading of a stored record that does not read.
    std::optional<QString> m_recordError;
};

} // namespace pos
