/*
 * Runs a small certificate authority in memory with OpenSSL. The constructor makes a key and a
 * self-signed certificate, and issue() uses both to turn a signing request into a device
 * certificate. Certificates go in and out as base64 text of their DER form. Reading a public key
 * and checking a signature are static and need only that text, so they work without an authority
 * object. OpenSSL objects are released by hand, so each early return has to free what was made
 * before it.
 */
#include "fake_back_office/fake_einvoice_authority.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

namespace pos::test {
namespace {

EVP_PKEY* newKey()
{
    return EVP_EC_gen("secp256k1");
}

X509* certFromBase64(const QString& text)
{
    const QByteArray der = QByteArray::fromBase64(text.toLatin1());
    // d2i_X509 moves the pointer it is given, hence the separate variable. It returns nullptr for
    // bytes it cannot read; otherwise the caller owns the certificate.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    return d2i_X509(nullptr, &p, long(der.size()));
}

void randomSerial(X509* cert)
{
    unsigned char bytes[16];
    RAND_bytes(bytes, sizeof bytes);
    // Clearing the top bit (0xFF becomes 0x7F) keeps the DER integer positive without an extra
    // leading zero byte.
    bytes[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
}

} // namespace

struct FakeEInvoiceAuthority::Impl {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
};

FakeEInvoiceAuthority::FakeEInvoiceAuthority()
    : m_impl(std::make_unique<Impl>())
{
    m_impl->key = newKey();
    X509* ca = X509_new();
    // The version field counts from zero, so 2 means X.509 v3.
    X509_set_version(ca, 2);
    randomSerial(ca);
    X509_NAME* name = X509_get_subject_name(ca);
    X509_NAME_add_entry_by_txt(name, "DC", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("test"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Fake E-Invoicing Test CA"), -1,
                               -1, 0);
    // Issuer equal to subject, together with signing by its own key below, makes the certificate
    // self-signed.
    X509_set_issuer_name(ca, name);
    X509_gmtime_adj(X509_getm_notBefore(ca), -86400);
    X509_gmtime_adj(X509_getm_notAfter(ca), 86400L * 3650);
    X509_set_pubkey(ca, m_impl->key);
    // The signature covers the fields set above, so a change to them after this line would
    // invalidate it.
    X509_sign(ca, m_impl->key, EVP_sha256());
    m_impl->cert = ca;
}

FakeEInvoiceAuthority::~FakeEInvoiceAuthority()
{
    X509_free(m_impl->cert);
    EVP_PKEY_free(m_impl->key);
}

QString FakeEInvoiceAuthority::issue(const QByteArray& csrPem, int validDays, bool foreignKey)
{
    BIO* bio = BIO_new_mem_buf(csrPem.constData(), int(csrPem.size()));
    X509_REQ* req = PEM_read_bio_X509_REQ(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!req)
        return {};
    EVP_PKEY* requestKey = X509_REQ_get_pubkey(req);
    // Shows that the requester holds the private key of the public key it wants certified.
    const bool signedByItsKey = requestKey && X509_REQ_verify(req, requestKey) == 1;
    if (!signedByItsKey) {
        EVP_PKEY_free(requestKey);
        X509_REQ_free(req);
        return {};
    }
    // Either a new key owned here or just another name for requestKey, which is why only the first
    // case is freed separately below.
    EVP_PKEY* subjectKey = foreignKey ? newKey() : requestKey;

    X509* cert = X509_new();
    X509_set_version(cert, 2);
    randomSerial(cert);
    X509_set_subject_name(cert, X509_REQ_get_subject_name(req));
    X509_set_issuer_name(cert, X509_get_subject_name(m_impl->cert));
    X509_gmtime_adj(X509_getm_notBefore(cert), -86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400L * validDays);
    X509_set_pubkey(cert, subjectKey);
    X509_sign(cert, m_impl->key, EVP_sha256());

    unsigned char* der = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer itself, and it must be released with
    // OPENSSL_free.
    const int length = i2d_X509(cert, &der);
    const QString out = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(der), length).toBase64());
    OPENSSL_free(der);
    X509_free(cert);
    if (foreignKey)
        EVP_PKEY_free(subjectKey);
    EVP_PKEY_free(requestKey);
    X509_REQ_free(req);
    return out;
}

QByteArray FakeEInvoiceAuthority::publicKeyPemOf(const QString& certificateBase64)
{
    X509* cert = certFromBase64(certificateBase64);
    if (!cert)
        return {};
    // Borrowed from the certificate: it is not freed here, and the certificate has to outlive its
    // use.
    EVP_PKEY* key = X509_get0_pubkey(cert);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // Copies the bytes, because data points into the BIO that is freed next.
    const QByteArray out(data, int(length));
    BIO_free(bio);
    X509_free(cert);
    return out;
}

bool FakeEInvoiceAuthority::verify(const QString& certificateBase64, const QByteArray& message, const QByteArray& derSignature)
{
    X509* cert = certFromBase64(certificateBase64);
    if (!cert)
        return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Success is exactly 1; failures can be 0 or negative, so a plain truth test would be wrong.
    // The message is hashed inside this call and must be passed unhashed.
    bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, X509_get0_pubkey(cert)) == 1
              && EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(derSignature.constData()), size_t(derSignature.size()),
                                  reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()))
                     == 1;
    EVP_MD_CTX_free(ctx);
    X509_free(cert);
    return ok;
}

} // namespace pos::test
