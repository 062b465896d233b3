#include "einvoice/invoice_signer.h"

#include "einvoice/c14n.h"
#include "einvoice/codec.h"
#include "einvoice/errors.h"
#include "einvoice/keys.h"
#include "einvoice/qr_data.h"
#include "einvoice/ubl_writer.h"
#include "support.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

namespace einvoice {
namespace {

// Tag -> value of a base64 TLV text; tags 1-7 as UTF-8 text, 8-9 as hex.
QMap<int, QString> decodeQr(const QString& qr)
{
    const QByteArray bytes = base64Decode(qr.toLatin1());
    QMap<int, QString> out;
    qsizetype i = 0;
    while (i + 2 <= bytes.size()) {
        const int tag = quint8(bytes[i]);
        const int len = quint8(bytes[i + 1]);
        const QByteArray value = bytes.mid(i + 2, len);
        out[tag] = tag >= 8 ? QString::fromLatin1(value.toHex()) : QString::fromUtf8(value);
        i += 2 + len;
    }
    EXPECT_EQ(i, bytes.size()) << "TLV runs past its end";
    return out;
}

QString between(const QString& text, const QString& open, const QString& close)
{
    const qsizetype a = text.indexOf(open);
    if (a < 0)
        return {};
    const qsizetype b = text.indexOf(close, a + open.size());
    return text.mid(a + open.size(), b - a - open.size());
}

QString embeddedQr(const QString& xml)
{
    static const QRegularExpression re(QStringLiteral(
        "<cbc:ID>QR</cbc:ID>\\s*<cac:Attachment>\\s*<cbc:EmbeddedDocumentBinaryObject[^>]*>([^<]*)<"));
    return re.match(xml).captured(1);
}

struct SdkSet
{
    const char* folder;
    const char* certFile;
    bool qrFromOurCode; // the 3.2.7 SDK added a zone to the QR time stamp
};

const SdkSet kSets[] = {{"sdk-3.4", "cert.pem", true}, {"sdk-3.2.7", "sample-embedded-cert.pem", false}};

TEST(InvoiceSignerTest, SdkSamplesMatchTheSdkValues)
{
    EINVOICE_REQUIRE_VECTORS(dir);
    int samples = 0;
    for (const SdkSet& set : kSets) {
        const QString base = dir + u'/' + QString::fromLatin1(set.folder);
        const CertInfo cert = parseCertificate(test::readText(base + u'/' + QString::fromLatin1(set.certFile)));
        const QJsonObject expected = QJsonDocument::fromJson(test::readFile(base + "/expected.json")).object();
        ASSERT_FALSE(expected.isEmpty());
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            SCOPED_TRACE((QString::fromLatin1(set.folder) + u'/' + it.key()).toStdString());
            const QJsonObject e = it.value().toObject();
            const QString xml = test::readText(base + "/samples/" + it.key());
            ASSERT_FALSE(xml.isEmpty());
            ++samples;

            const QString hash = invoiceHash(xml);
            EXPECT_EQ(hash, e["invoice_hash"].toString());
            EXPECT_EQ(certHashOf(cert.certificateText), e["certificate_hash"].toString());
            EXPECT_EQ(cert.issuerName, e["x509_issuer_name"].toString());
            EXPECT_EQ(cert.serialNumber, e["x509_serial_number"].toString());
            // The certificate embedded in the sample is the one read here.
            EXPECT_EQ(between(xml, "<ds:X509Certificate>", "</ds:X509Certificate>"), cert.certificateText);

            const QString sp = signedPropertiesXml(e["signing_time"].toString(), certHashOf(cert.certificateText),
                                                   cert.issuerName, cert.serialNumber);
            EXPECT_EQ(signedPropertiesHash(sp), e["signed_properties_hash"].toString());
            EXPECT_TRUE(xml.contains(sp)) << "signed properties differ from the sample's text";

            const QString signature = e["signature_value"].toString();
            EXPECT_EQ(between(xml, "<ds:SignatureValue>", "</ds:SignatureValue>"), signature);
            EXPECT_TRUE(ecdsaVerify(cert.publicKey, base64Decode(hash.toLatin1()), base64Decode(signature.toLatin1())));

            const QString qr = embeddedQr(xml);
            EXPECT_EQ(qr, e["qr_base64"].toString());
            const QMap<int, QString> tags = decodeQr(qr);
            const QJsonObject expectedTags = e["qr_tags"].toObject();
            const bool simplified = it.key().startsWith("Simplified");
            if (simplified) {
                EXPECT_EQ(tags.size(), 9);
            }
            EXPECT_EQ(tags.size(), expectedTags.size());
            for (auto t = expectedTags.begin(); t != expectedTags.end(); ++t)
                EXPECT_EQ(tags.value(t.key().toInt()), t.value().toString()) << "tag " << t.key().toStdString();
            // Rebuilt from the simplified samples only: the nominal-supply
            // sample's VAT total was read by the tax authority's tool from its
            // first tax total ("45.0", no breakdown), where this package reads
            // the total that carries the breakdown ("45.00").
            if (simplified && set.qrFromOurCode) {
                const XmlDocument doc = parseXml(xml);
                EXPECT_EQ(buildQr(cert.certificateSignature, hash, cert.publicKey, qrFieldsFromDoc(doc), signature), qr);
            }
        }
    }
    EXPECT_EQ(samples, 9);
}

TEST(InvoiceSignerTest, SdkSignedPropertiesTextDigestsToTheSdkValue)
{
    EINVOICE_REQUIRE_VECTORS(dir);
    const QString sp = test::readText(dir + "/c14n-cases/simplified-invoice/signed-properties.xml");
    EXPECT_EQ(hexB64(sp.toUtf8()),
              "ZTk5ZTBjOTgxNTM3YTU5MmViZjI1NGJhZmYwMmQwZmE2YzJlOWFhNWE4ZjQ0MjYwMzAzOWU3MWFmZWZmNmUzNA==");
    const CertInfo cert = parseCertificate(test::readText(dir + "/sdk-3.4/cert.pem"));
    const QString ours = signedPropertiesXml("2026-09-17T21:47:31", certHashOf(cert.certificateText), cert.issuerName,
                                             cert.serialNumber);
    EXPECT_EQ(signedPropertiesForDigest(ours), sp.trimmed());
}

// An invoice we write and sign, checked by independent means.
class SignedInvoiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EINVOICE_REQUIRE_VECTORS(dir);
        m_dir = dir;
        m_cert = parseCertificate(test::readText(m_dir + "/sdk-3.4/cert.pem"));
        m_key = test::readText(m_dir + "/sdk-3.4/private_key_sec1.pem");
        m_unsigned = buildInvoiceXml(EInvoiceInput::fromJson(test::sampleInputMap(3)));
        m_signed = signInvoice(m_unsigned, m_cert, m_key, "2024-03-01T10:05:00", true);
    }

    QString m_dir;
    CertInfo m_cert;
    QString m_key;
    QString m_unsigned;
    Signed m_signed;
};

TEST_F(SignedInvoiceTest, HashIsUnchangedBySigning)
{
    EXPECT_EQ(m_signed.hash, invoiceHash(m_unsigned));
    EXPECT_EQ(invoiceHash(m_signed.xml), m_signed.hash);
    EXPECT_TRUE(m_signed.xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Invoice "));
    EXPECT_TRUE(m_signed.xml.contains("xmlns:ext=\"urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2\">"
                                      "<ext:UBLExtensions>\n"));
    EXPECT_TRUE(m_signed.xml.contains("</ext:UBLExtensions>\n    <cbc:ProfileID>"));
    EXPECT_TRUE(m_signed.xml.contains("    </cac:AdditionalDocumentReference><cac:Signature>"));
}

TEST_F(SignedInvoiceTest, SignatureVerifiesWithOpenSsl)
{
    const QByteArray der = base64Decode(m_cert.certificateText.toLatin1());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* x509 = d2i_X509(nullptr, &p, long(der.size()));
    ASSERT_NE(x509, nullptr);
    EVP_PKEY* key = X509_get_pubkey(x509);
    ASSERT_NE(key, nullptr);
    const QByteArray sig = base64Decode(between(m_signed.xml, "<ds:SignatureValue>", "</ds:SignatureValue>").toLatin1());
    const QByteArray message = base64Decode(m_signed.hash.toLatin1());
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ASSERT_EQ(EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key), 1);
    EXPECT_EQ(EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.constData()), size_t(sig.size()),
                               reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size())),
              1);
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    X509_free(x509);
}

TEST_F(SignedInvoiceTest, QrTagsMatchTheXml)
{
    ASSERT_TRUE(m_signed.qr.has_value());
    EXPECT_EQ(embeddedQr(m_signed.xml), *m_signed.qr);
    EXPECT_EQ(m_signed.xml.count("<cbc:ID>QR</cbc:ID>"), 1);
    const QMap<int, QString> tags = decodeQr(*m_signed.qr);
    const InputMap in = test::sampleInputMap(3);
    ASSERT_EQ(tags.size(), 9);
    EXPECT_EQ(tags[1], QString::fromStdString(in["seller"]["name"].get<std::string>()));
    EXPECT_EQ(tags[2], between(m_signed.xml, "<cbc:CompanyID>", "</cbc:CompanyID>"));
    EXPECT_EQ(tags[3], "2024-03-01T10:05:00");
    EXPECT_EQ(tags[4], between(m_signed.xml, "<cbc:PayableAmount currencyID=\"SAR\">", "</cbc:PayableAmount>"));
    EXPECT_EQ(tags[5], QString::fromStdString(in["totals"]["taxTotal"].get<std::string>()));
    EXPECT_EQ(tags[6], m_signed.hash);
    EXPECT_EQ(tags[7], between(m_signed.xml, "<ds:SignatureValue>", "</ds:SignatureValue>"));
    EXPECT_EQ(tags[8], QString::fromLatin1(m_cert.publicKey.toHex()));
    EXPECT_EQ(tags[9], QString::fromLatin1(m_cert.certificateSignature.toHex()));
}

bool isExcluded(xmlNode* n)
{
    const auto is = [](xmlNode* e, const char* ns, const char* name) {
        return e->type == XML_ELEMENT_NODE && e->ns && xmlStrEqual(e->ns->href, BAD_CAST ns)
               && xmlStrEqual(e->name, BAD_CAST name);
    };
    const char* ext = "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2";
    const char* cac = "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2";
    const char* cbc = "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2";
    if (is(n, ext, "UBLExtensions") || is(n, cac, "Signature"))
        return true;
    if (is(n, cac, "AdditionalDocumentReference")) {
        for (xmlNode* c = n->children; c; c = c->next) {
            if (is(c, cbc, "ID")) {
                xmlChar* t = xmlNodeGetContent(c);
                const bool qr = xmlStrEqual(t, BAD_CAST "QR");
                xmlFree(t);
                if (qr)
                    return true;
            }
        }
    }
    return false;
}

void removeExcluded(xmlNode* n)
{
    for (xmlNode* c = n->children; c;) {
        xmlNode* next = c->next;
        if (isExcluded(c)) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        } else {
            removeExcluded(c);
        }
        c = next;
    }
}

// A GS1 scan leaves a GS (0x1D) in the name and SKU; a note may hold an ESC;
// a seller name a U+FFFE. The sale still signs, verifies, and its QR carries
// the same cleaned texts as the XML.
TEST_F(SignedInvoiceTest, TextsWithCharactersXmlDoesNotAllowSignAndVerify)
{
    InputMap in = test::sampleInputMap(2);
    in["lines"][0]["name"] = "Milk\x1d" "10ABC";
    in["lines"][0]["sku"] = "\x1d" "0106291041500213";
    in["notes"] = "gate \x1b[1m3";
    in["seller"]["name"] = "Tavlo\xef\xbf\xbe Trading";
    const QString xml = buildInvoiceXml(EInvoiceInput::fromJson(in));
    const Signed s = signInvoice(xml, m_cert, m_key, "2024-03-01T10:05:00", true);
    EXPECT_EQ(invoiceHash(s.xml), s.hash);
    EXPECT_TRUE(s.xml.contains("<cbc:Name>Milk10ABC</cbc:Name>"));
    EXPECT_TRUE(s.xml.contains("<cbc:ID>0106291041500213</cbc:ID>"));
    EXPECT_TRUE(s.xml.contains("<cbc:Note>gate [1m3</cbc:Note>"));
    const QByteArray sig = base64Decode(between(s.xml, "<ds:SignatureValue>", "</ds:SignatureValue>").toLatin1());
    EXPECT_TRUE(ecdsaVerify(m_cert.publicKey, base64Decode(s.hash.toLatin1()), sig));
    ASSERT_TRUE(s.qr.has_value());
    EXPECT_EQ(decodeQr(*s.qr)[1], "Tavlo Trading");
    EXPECT_EQ(between(s.xml, "<cbc:RegistrationName>", "</cbc:RegistrationName>"), "Tavlo Trading");
}

TEST_F(SignedInvoiceTest, CanonicalFormEqualsLibxml2C14n11)
{
    const QByteArray bytes = m_signed.xml.toUtf8();
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr);
    removeExcluded(xmlDocGetRootElement(doc));
    xmlChar* out = nullptr;
    const int n = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_1, nullptr, 0, &out);
    ASSERT_GT(n, 0);
    const std::string reference(reinterpret_cast<const char*>(out), size_t(n));
    xmlFree(out);
    xmlFreeDoc(doc);
    EXPECT_EQ(canonicalize(parseXml(m_signed.xml)), reference);
}

TEST_F(SignedInvoiceTest, SigningIsDeterministic)
{
    const Signed again = signInvoice(m_unsigned, m_cert, m_key, "2024-03-01T10:05:00", true);
    EXPECT_EQ(again.xml, m_signed.xml);
    // PKCS#8 and SEC1 forms of the key sign alike.
    const QString pkcs8 = QString::fromLatin1(base64Encode(test::readFile(m_dir + "/sdk-3.4/private_key_pkcs8.der")));
    EXPECT_EQ(signInvoice(m_unsigned, m_cert, pkcs8, "2024-03-01T10:05:00", true).xml, m_signed.xml);
}

TEST_F(SignedInvoiceTest, SigningTwiceIsRefused)
{
    try {
        signInvoice(m_signed.xml, m_cert, m_key, "2024-03-01T10:05:00", true);
        FAIL() << "signed twice";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), "XML is already signed");
    }
}

TEST_F(SignedInvoiceTest, WithoutQrNoQrReference)
{
    const Signed s = signInvoice(m_unsigned, m_cert, m_key, "2024-03-01T10:05:00Z", false);
    EXPECT_FALSE(s.qr.has_value());
    EXPECT_FALSE(s.xml.contains("<cbc:ID>QR</cbc:ID>"));
    EXPECT_EQ(invoiceHash(s.xml), s.hash);
    EXPECT_TRUE(s.xml.contains("<xades:SigningTime>2024-03-01T10:05:00Z</xades:SigningTime>"));
}

TEST_F(SignedInvoiceTest, FailuresInTheirOrder)
{
    struct Case
    {
        const char* name;
        QString xml;
        QString time;
        QString message;
    };
    const Case cases[] = {
        {"bad_time_before_parse", "not xml", "2024-03-01T10:05:00.123",
         "signingTime must be YYYY-MM-DDTHH:mm:ss[Z], got 2024-03-01T10:05:00.123"},
        {"zone_offset", m_unsigned, "2024-03-01T10:05:00+03:00",
         "signingTime must be YYYY-MM-DDTHH:mm:ss[Z], got 2024-03-01T10:05:00+03:00"},
        {"other_character_after_seconds", m_unsigned, "2024-03-01T10:05:00X",
         "signingTime must be YYYY-MM-DDTHH:mm:ss[Z], got 2024-03-01T10:05:00X"},
        {"other_root", "<Rechnung><cac:Signature xmlns:cac=\"x\"/></Rechnung>", "2024-03-01T10:05:00",
         "root element <Invoice> not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            signInvoice(c.xml, m_cert, m_key, c.time, false);
            ADD_FAILURE() << "no error";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    QString noSignature = m_unsigned;
    noSignature.replace("<cac:Signature>", "<cac:Sig>").replace("</cac:Signature>", "</cac:Sig>");
    try {
        signInvoice(noSignature, m_cert, m_key, "2024-03-01T10:05:00", true);
        ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("cac:Signature not found — sign the output of buildInvoiceXml"));
    }
    // Without the QR the same text signs: the tag is only needed for the QR.
    EXPECT_NO_THROW(signInvoice(noSignature, m_cert, m_key, "2024-03-01T10:05:00", false));

    // "already signed" comes before the key is read; the key before the root
    // start tag is looked for.
    const QString notAKey = QStringLiteral("-----BEGIN EC PRIVATE KEY-----\nMAA=\n-----END EC PRIVATE KEY-----\n");
    EXPECT_THROW(signInvoice(m_signed.xml, m_cert, notAKey, "2024-03-01T10:05:00", true), StateError);
    const QString otherRoot = "<Rechnung/>";
    try {
        signInvoice(otherRoot, m_cert, notAKey, "2024-03-01T10:05:00", false);
        ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), "not an EC private key");
    }
    EXPECT_THROW(signInvoice("<Invoice><broken></Invoice>", m_cert, m_key, "2024-03-01T10:05:00", false), FormatError);
    // A processing instruction that mentions the root start tag gets the
    // block; the final hash check catches it.
    QString odd = m_unsigned;
    odd.replace("?>\n<Invoice ", "?>\n<?note <Invoice>?><Invoice ");
    try {
        signInvoice(odd, m_cert, m_key, "2024-03-01T10:05:00", false);
        ADD_FAILURE() << "no error";
    } catch (const StateError& e) {
        EXPECT_TRUE(e.message().startsWith("internal error: hash changed while signing (")) << e.what();
    }
}

TEST_F(SignedInvoiceTest, ExtensionsInAnotherNamespaceAreNotASignature)
{
    QString xml = m_unsigned;
    xml.replace("    <cbc:ProfileID>", "    <x:UBLExtensions xmlns:x=\"urn:example:other\"/>\n    <cbc:ProfileID>");
    const Signed s = signInvoice(xml, m_cert, m_key, "2024-03-01T10:05:00", true);
    EXPECT_EQ(s.hash, invoiceHash(xml));
    EXPECT_TRUE(s.xml.contains("<ext:UBLExtensions>"));
    EXPECT_TRUE(s.xml.contains("<x:UBLExtensions xmlns:x=\"urn:example:other\"/>"));
}

TEST_F(SignedInvoiceTest, IndentOfTheBlockOutsideTheSignedPropertiesHashesNothing)
{
    // Shifting a line of the extension block changes neither the invoice
    // hash (the block is left out) nor the signed-properties digest (it only
    // covers the signed properties).
    QString shifted = m_signed.xml;
    const QString line = "\n" + detail::ind(24) + "<ds:SignedInfo>";
    ASSERT_TRUE(shifted.contains(line));
    shifted.replace(line, "\n" + detail::ind(23) + "<ds:SignedInfo>");
    EXPECT_EQ(invoiceHash(shifted), m_signed.hash);
    const QString sp = signedPropertiesXml("2024-03-01T10:05:00", certHashOf(m_cert.certificateText),
                                           m_cert.issuerName, m_cert.serialNumber);
    EXPECT_TRUE(m_signed.xml.contains(detail::ind(32) + sp));
    EXPECT_EQ(between(m_signed.xml, "URI=\"#xadesSignedProperties\">", "</ds:Reference>").section("<ds:DigestValue>", 1)
                  .section("</ds:DigestValue>", 0, 0),
              signedPropertiesHash(sp));
}

TEST(InvoiceSignerTemplateTest, BlocksAreWrittenLineForLine)
{
    const QString sp = signedPropertiesXml("2024-03-01T10:05:00Z", "DIGEST", "CN=A & <B>, DC=gov",
                                           "379112742831380471835263969587287663520528387");
    EXPECT_EQ(sp, test::dataText("signed-properties.txt"));
    EXPECT_EQ(detail::ublExtensions("HASH", "PROPS", "SIGV", "CERT", sp), test::dataText("signature-block.txt"));
}

TEST(InvoiceSignerDigestTest, HexB64AndSignedPropertiesRules)
{
    // base64 of the hex text of SHA-256("abc"), not of the raw digest.
    EXPECT_EQ(hexB64("abc"), QString::fromLatin1(
                                 QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad").toBase64()));
    EXPECT_EQ(hexB64("").size(), 88);

    const QString sp = signedPropertiesXml("2024-03-01T10:05:00", "D", "CN=A&B", "7");
    EXPECT_TRUE(sp.contains("<ds:X509IssuerName>CN=A&amp;B</ds:X509IssuerName>"));
    QString shifted = sp;
    shifted.replace("\n" + detail::ind(36), "\n" + detail::ind(35));
    EXPECT_NE(signedPropertiesHash(shifted), signedPropertiesHash(sp));

    const QString digestForm = signedPropertiesForDigest(sp);
    EXPECT_TRUE(digestForm.startsWith(
        "<xades:SignedProperties xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\" Id=\"xadesSignedProperties\">"));
    EXPECT_TRUE(digestForm.contains(detail::ind(52)
                                    + "<ds:DigestMethod xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" "
                                      "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>"));
    EXPECT_TRUE(digestForm.contains("<ds:DigestValue xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">D</ds:DigestValue>"));
    EXPECT_FALSE(digestForm.contains("</ds:DigestValue xmlns"));
}

} // namespace
} // namespace einvoice
