#include "einvoice/cert_info.h"

#include "einvoice/codec.h"
#include "einvoice/errors.h"
#include "support.h"

#include <gtest/gtest.h>

namespace einvoice {
namespace {

Asn1 decoded(const QByteArray& der)
{
    return parseDer(der);
}

QByteArray name(const QList<std::pair<const char*, QByteArray>>& atvs)
{
    QList<QByteArray> rdns;
    for (const auto& [o, v] : atvs)
        rdns << set({seq({oid(QString::fromLatin1(o)), v})});
    return seq(rdns);
}

TEST(CertInfoTest, SdkCertificateInEveryForm)
{
    EINVOICE_REQUIRE_VECTORS(dir);
    const QString pemText = test::readText(dir + "/sdk-3.4/cert.pem");
    const CertInfo fromPem = parseCertificate(pemText);
    EXPECT_EQ(fromPem.serialNumber, "379112742831380471835263969587287663520528387");
    EXPECT_EQ(fromPem.issuerName, "CN=PRZEINVOICESCA4-CA, DC=extgazt, DC=gov, DC=local");
    EXPECT_EQ(fromPem.notAfter, "2029-01-09T09:19:30Z");
    EXPECT_EQ(fromPem.publicKey.size(), 88);
    EXPECT_TRUE(fromPem.publicKey.startsWith(QByteArray::fromHex("3056")));
    EXPECT_TRUE(fromPem.certificateSignature.startsWith(QByteArray::fromHex("30")));
    EXPECT_FALSE(fromPem.certificateText.contains(u'\n'));

    const QString b64 = fromPem.certificateText;
    const QString b64OfB64 = test::readText(dir + "/sdk-3.4/cert_b64.txt");
    const QString b64OfPem = QString::fromLatin1(base64Encode(pemText.toUtf8()));
    for (const QString& form : {b64, b64OfB64, b64OfPem, "  \n" + pemText + "\n"}) {
        const CertInfo c = parseCertificate(form);
        EXPECT_EQ(c.certificateText, fromPem.certificateText);
        EXPECT_EQ(c.serialNumber, fromPem.serialNumber);
        EXPECT_EQ(c.publicKey, fromPem.publicKey);
    }
    EXPECT_EQ(parseCertificate(test::readText(dir + "/sdk-3.2.7/cert.pem.as-shipped")).issuerName,
              "CN=TSZEINVOICE-SubCA-1, DC=extgazt, DC=gov, DC=local");
}

TEST(CertInfoTest, NotACertificate)
{
    const QString b64 = QString::fromLatin1(base64Encode("hello"));
    struct Case {
        const char* name;
        QString input;
        const char* message;
    };
    const Case cases[] = {
        {"empty", "", "binarySecurityToken is not a certificate"},
        {"decodes to a text that decodes to no DER", QString::fromLatin1(base64Encode(base64Encode("hello"))),
         "binarySecurityToken is not a certificate"},
        // Decoding errors pass on as they are.
        {"not base64", "%%%", "invalid base64 text"},
        {"inner text not base64", b64, "invalid base64 text"},
        {"inner bytes not UTF-8", QString::fromLatin1(base64Encode("\xff\xfe\x80")), "invalid UTF-8 text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parseCertificate(c.input);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
    // DER that is a sequence but lacks the certificate's fields.
    EXPECT_THROW(parseCertificate(QString::fromLatin1(base64Encode(seq({seq({intBytes(qint64(1))})})))), FormatError);
}

TEST(CertInfoTest, MinimalCertificateWithoutVersion)
{
    const QByteArray issuer = name({{"0.9.2342.19200300.100.1.25", utf8Str("local")},
                                    {"0.9.2342.19200300.100.1.25", utf8Str("gov")},
                                    {"2.5.4.3", utf8Str("X")}});
    const QByteArray validity = seq({tlv(0x17, "500101000000Z"), tlv(0x18, "20300101120000.5Z")});
    const QByteArray spki = seq({seq({oid("1.2.840.10045.2.1")}), bitString("k")});
    const QByteArray tbs = seq({intBytes(qint64(258)), seq({oid("1.2.840.10045.4.3.2")}), issuer, validity, issuer, spki});
    const QByteArray cert = seq({tbs, seq({oid("1.2.840.10045.4.3.2")}), bitString("sig")});
    const CertInfo c = parseCertificate(QString::fromLatin1(base64Encode(cert)));
    EXPECT_EQ(c.serialNumber, "258");
    EXPECT_EQ(c.issuerName, "CN=X, DC=gov, DC=local");
    EXPECT_EQ(c.notAfter, "2030-01-01T12:00:00Z");
    EXPECT_EQ(c.publicKey, spki);
    EXPECT_EQ(c.certificateSignature, "sig");
}

TEST(CertInfoTest, TimesNamesAndEscaping)
{
    EXPECT_EQ(detail::timeText(decoded(tlv(0x17, "491231235959Z"))), "2049-12-31T23:59:59Z");
    EXPECT_EQ(detail::timeText(decoded(tlv(0x17, "500101000000Z"))), "1950-01-01T00:00:00Z");
    EXPECT_THROW(detail::timeText(decoded(tlv(0x17, "49"))), FormatError);

    EXPECT_EQ(detail::escRdn("A, B"), "A\\, B");
    EXPECT_EQ(detail::escRdn("#x"), "\\#x");
    EXPECT_EQ(detail::escRdn(" x "), "\\ x\\ ");
    EXPECT_EQ(detail::escRdn("a+b=c;<>\"\\"), "a\\+b\\=c\\;\\<\\>\\\"\\\\");
    EXPECT_EQ(detail::escRdn(""), "");

    const QByteArray multi = seq({set({seq({oid("2.5.4.3"), utf8Str("A")}), seq({oid("2.5.4.11"), utf8Str("B")})}),
                                  set({seq({oid("1.2.3.4"), tlv(0x1E, QByteArray::fromHex("0627 0628 00"))})})});
    EXPECT_EQ(dnString(decoded(multi)), QString::fromUtf16(u"1.2.3.4=\u0627\u0628, CN=A + OU=B"));
}

} // namespace
} // namespace einvoice
