// TLS stays verified: a back office whose certificate the till does not trust
// is unreachable, never quietly accepted.
#include "t1_api/t1_api_client.h"

#include "async_wait.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using t1api::Json;
using t1api::T1ApiClient;
using t1api::T1ApiException;

namespace {

struct SelfSigned {
    QSslCertificate certificate;
    QSslKey key;
};

QByteArray bioText(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}

// A throwaway self-signed certificate for 127.0.0.1.
SelfSigned makeSelfSigned()
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"),
                                                             EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509_set_pubkey(cert.get(), pkey.get());
    X509_sign(cert.get(), pkey.get(), EVP_sha256());

    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(certBio.get(), cert.get());
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PrivateKey(keyBio.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return {QSslCertificate(bioText(certBio.get())), QSslKey(bioText(keyBio.get()), QSsl::Ec)};
}

} // namespace

TEST(T1ApiTlsTest, UntrustedCertificateIsNetworkUnreachable)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    const SelfSigned identity = makeSelfSigned();
    ASSERT_FALSE(identity.certificate.isNull());
    ASSERT_FALSE(identity.key.isNull());

    QSslServer server;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(identity.certificate);
    config.setPrivateKey(identity.key);
    server.setSslConfiguration(config);
    int handshakes = 0;
    QObject::connect(&server, &QSslServer::startedEncryptionHandshake, [&handshakes](QSslSocket*) { ++handshakes; });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    T1ApiClient client(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort())), "ar", 10s, false);
    client.setToken(QStringLiteral("tok-never-sent"));
    try {
        pos::test::await(client.request("GET", QStringLiteral("/v1/time")));
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const T1ApiException& e) {
        EXPECT_TRUE(e.isNetwork());
        EXPECT_EQ(e.cause(), "SslHandshakeFailedError");
        // Refused before any byte of the request: nothing reached a server.
        EXPECT_TRUE(e.neverSent());
    }
    EXPECT_GE(handshakes, 1) << "the client reached the TLS server";
}
