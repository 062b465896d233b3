#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace pos::test {

// A throwaway certificate authority for the fake back office's e-invoicing
// onboarding: a fresh secp256k1 key and self-signed certificate made in the
// test process, which issues device certificates from signing requests.
// Nothing is read from disk and nothing outlives the process.
class FakeEInvoiceAuthority {
public:
    FakeEInvoiceAuthority();
    ~FakeEInvoiceAuthority();
    FakeEInvoiceAuthority(const FakeEInvoiceAuthority&) = delete;
    FakeEInvoiceAuthority& operator=(const FakeEInvoiceAuthority&) = delete;

    // A certificate for the subject and key of `csrPem` (PEM text of a
    // PKCS#10 request), valid from one day ago for `validDays`, as base64
    // DER. With `foreignKey`, the certificate carries a fresh key of its own
    // instead of the request's. Empty when the request does not read or its
    // signature does not verify.
    QString issue(const QByteArray& csrPem, int validDays, bool foreignKey = false);

    // The public key (PEM) of a certificate given as base64 DER; empty when
    // it does not read.
    static QByteArray publicKeyPemOf(const QString& certificateBase64);

    // Checks a DER ECDSA signature over SHA-256 of `message` with the public
    // key of the certificate (base64 DER).
    static bool verify(const QString& certificateBase64, const QByteArray& message, const QByteArray& derSignature);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace pos::test
