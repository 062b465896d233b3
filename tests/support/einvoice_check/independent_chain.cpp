/*
 * Checks a signed e-invoice with outside tools, running xsltproc, xmllint and openssl as separate
 * processes. The invoice is stripped, brought to canonical form and hashed; that hash is then held
 * against the signed digest, the signature and the QR code. The steps build on each other: the
 * hash, the signature text and the public key found early on are compared with the QR tags at the
 * end. The first mismatch ends the check with a message that names it.
 */
#include "einvoice_check/independent_chain.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace pos::test {
namespace {

// The first template copies everything; the empty ones drop the extensions, the comments, the
// signature and the QR reference, so the hash does not cover them. The comment() template has the
// same default priority as the copying one (-0.5). A processor that settles such a tie takes the
// later template, so comment() must stay below the copying one.
const char kStripXsl[] = R"XSL(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
  xmlns:ext="urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2"
  xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
  xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <xsl:template match="@*|node()"><xsl:copy><xsl:apply-templates select="@*|node()"/></xsl:copy></xsl:template>
  <xsl:template match="ext:UBLExtensions"/>
  <xsl:template match="comment()"/>
  <xsl:template match="cac:Signature"/>
  <xsl:template match="cac:AdditionalDocumentReference[cbc:ID='QR']"/>
</xsl:stylesheet>
)XSL";

// The outcome of one tool call. ok needs a normal end with exit code 0; if the program did not
// start, err holds a message made here instead of the tool's own.
struct Run {
    bool ok = false;
    QByteArray out;
    QByteArray err;
};

// ran becomes true when the tool ended by itself, whatever its exit code, and stays false when it
// did not start, crashed or ran out of time. The caller repeats the call only in the second case.
// The limits are 10 seconds to start and 60 to finish.
Run runOnce(const QString& program, const QStringList& args, const QByteArray& input, bool& ran)
{
    QProcess p;
    p.start(program, args);
    ran = false;
    if (!p.waitForStarted(10000))
        return {false, {}, program.toUtf8() + " did not start"};
    if (!input.isEmpty())
        p.write(input);
    // A tool that reads standard input, such as openssl dgst, works until the input ends; with the
    // channel left open it would wait until the time limit.
    p.closeWriteChannel();
    const bool finished = p.waitForFinished(60000);
    // A tool still running after the limit counts as not run, and QProcess kills it when p is
    // destroyed.
    ran = finished && p.exitStatus() == QProcess::NormalExit;
    Run r;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.ok = ran && p.exitCode() == 0;
    return r;
}

// A tool that did not start or did not end by itself (a machine out of
// processes or time under a full test run) is asked once more; its own
// refusal stands.
Run run(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    bool ran = false;
    Run r = runOnce(program, args, input, ran);
    if (!ran)
        r = runOnce(program, args, input, ran);
    return r;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    // f closes as the function returns, which flushes the data before a tool opens the file.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Gives the 32 raw bytes, or the digest as 64 hex characters. With -r openssl prints the hex first
// and a file name after it, so the first 64 characters are the digest.
QByteArray sha256(const QByteArray& data, bool binary)
{
    const Run r = run(QStringLiteral("openssl"), binary ? QStringList{"dgst", "-sha256", "-binary"} : QStringList{"dgst", "-sha256", "-r"}, data);
    if (binary)
        return r.out;
    return r.out.left(64);
}

// The string value of an XPath over the file, by local names.
QString xpath(const QString& file, const QString& expression)
{
    // string() gives the text of the first matching node only, so a path that can match several
    // elements needs a condition to pick the right one.
    const Run r = run(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("string(") + expression + u')', file});
    // A path that matches nothing reads as empty and exits 0; a failure of
    // the tool itself is named where the value would be.
    if (!r.ok)
        return QStringLiteral("<xmllint failed: %1>").arg(QString::fromUtf8(r.err).trimmed());
    return QString::fromUtf8(r.out).trimmed();
}

// Matches an element by its name in whatever namespace, since no prefixes are bound for xmllint
// here. ln("ID") gives *[local-name()='ID'].
QString ln(const char* name)
{
    return QStringLiteral("*[local-name()='%1']").arg(QLatin1String(name));
}

// Each field is a tag byte, a length byte and the value, so a value has at most 255 bytes. The
// bytes 01 02 41 42 give tag 1 with "AB" and move i from 0 to 4. Cut-off input sets error and
// returns the fields read so far; a repeated tag keeps its last value. error is not cleared on
// success, so the caller passes an empty one.
QMap<int, QByteArray> decodeTlv(const QByteArray& bytes, QString& error)
{
    QMap<int, QByteArray> tags;
    int i = 0;
    while (i < bytes.size()) {
        if (i + 2 > bytes.size()) {
            error = QStringLiteral("QR TLV truncated");
            return tags;
        }
        // Where char is signed, a byte of 128 or more would read as negative without quint8, and
        // the length would move i backwards.
        const int tag = quint8(bytes[i]);
        const int len = quint8(bytes[i + 1]);
        if (i + 2 + len > bytes.size()) {
            error = QStringLiteral("QR TLV value truncated");
            return tags;
        }
        tags.insert(tag, bytes.mid(i + 2, len));
        i += 2 + len;
    }
    return tags;
}

// Joins the base64 lines between the BEGIN and END lines and decodes them to the DER bytes.
QByteArray pemBody(const QByteArray& pem)
{
    QByteArray body;
    for (const QByteArray& line : pem.split('\n')) {
        if (!line.startsWith("-----"))
            body += line.trimmed();
    }
    return QByteArray::fromBase64(body);
}

} // namespace

bool independentToolsAvailable()
{
    for (const char* tool : {"xsltproc", "xmllint", "openssl"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    }
    return true;
}

::testing::AssertionResult passesIndependentChain(const QByteArray& signedXml, const ChainExpectation& expect)
{
    if (!independentToolsAvailable())
        return ::testing::AssertionFailure() << "xsltproc, xmllint or openssl is not installed";
    // The directory and its files go when the function returns. If it could not be made, the
    // writes below fail and say so.
    QTemporaryDir dir;
    const QString xml = dir.filePath(QStringLiteral("invoice.xml"));
    const QString xsl = dir.filePath(QStringLiteral("strip.xsl"));
    if (!writeFile(xml, signedXml) || !writeFile(xsl, kStripXsl))
        return ::testing::AssertionFailure() << "cannot write to " << dir.path().toStdString();

    const Run stripped = run(QStringLiteral("xsltproc"), {xsl, xml});
    if (!stripped.ok)
        return ::testing::AssertionFailure() << "xsltproc failed: " << stripped.err.toStdString();
    // Canonical form leaves out the XML declaration and fixes such things as attribute order, so
    // the hash does not depend on how xsltproc writes its output.
    const Run canonical = run(QStringLiteral("xmllint"), {QStringLiteral("--c14n11"), QStringLiteral("-")}, stripped.out);
    if (!canonical.ok)
        return ::testing::AssertionFailure() << "xmllint --c14n11 failed: " << canonical.err.toStdString();
    // Both forms are needed: the signature check reads the raw bytes, while the XML and the QR
    // code hold the base64 text.
    const QByteArray hashBytes = sha256(canonical.out, true);
    const QString hash = QString::fromLatin1(hashBytes.toBase64());

    const QString sigInfo = QStringLiteral("//") + ln("SignedInfo");
    // SignedInfo can hold several references; the Id condition picks the invoice's own.
    const QString digest = xpath(xml, sigInfo + u'/' + ln("Reference") + QStringLiteral("[@Id='invoiceSignedData']/") + ln("DigestValue"));
    if (digest != hash)
        return ::testing::AssertionFailure() << "canonical hash " << hash.toStdString() << " != signed digest " << digest.toStdString();
    // The reported hash, like the reported QR further down, is optional: when it is not set, the
    // comparison is left out.
    if (expect.invoiceHash && *expect.invoiceHash != hash)
        return ::testing::AssertionFailure() << "canonical hash " << hash.toStdString() << " != reported hash "
                                             << expect.invoiceHash->toStdString();

    const QString certText = xpath(xml, QStringLiteral("//") + ln("X509Certificate"));
    // The XML holds the bare base64 of the certificate. openssl reads PEM, so the text is cut into
    // lines of 64 characters between BEGIN and END lines.
    QByteArray certPem = "-----BEGIN CERTIFICATE-----\n";
    for (qsizetype i = 0; i < certText.size(); i += 64)
        certPem += certText.mid(i, 64).toLatin1() + '\n';
    certPem += "-----END CERTIFICATE-----\n";
    const QString certFile = dir.filePath(QStringLiteral("cert.pem"));
    const QString pubFile = dir.filePath(QStringLiteral("pub.pem"));
    const QString sigFile = dir.filePath(QStringLiteral("sig.der"));
    const QString hashFile = dir.filePath(QStringLiteral("hash.bin"));
    const QString signature = xpath(xml, QStringLiteral("//") + ln("SignatureValue"));
    writeFile(certFile, certPem);
    writeFile(sigFile, QByteArray::fromBase64(signature.toLatin1()));
    writeFile(hashFile, hashBytes);
    // -noout leaves the certificate out of the output, so pub.out is the public key alone. It
    // serves the signature check and later QR tag 8.
    const Run pub = run(QStringLiteral("openssl"), {"x509", "-in", certFile, "-pubkey", "-noout"});
    if (!pub.ok)
        return ::testing::AssertionFailure() << "embedded certificate does not read: " << pub.err.toStdString();
    writeFile(pubFile, pub.out);
    // openssl hashes the file it is given, so the signature is checked over the SHA-256 of the 32
    // hash bytes, not over the SignedInfo element.
    const Run verified = run(QStringLiteral("openssl"), {"dgst", "-sha256", "-verify", pubFile, "-signature", sigFile, hashFile});
    if (!verified.ok)
        return ::testing::AssertionFailure() << "signature does not verify: " << verified.out.toStdString() << verified.err.toStdString();

    const QString certDigest = xpath(xml, QStringLiteral("//") + ln("CertDigest") + u'/' + ln("DigestValue"));
    // This digest is taken over the certificate's base64 text, not its DER bytes, and the hex
    // string is itself encoded: 64 hex characters become 88 in base64.
    const QString expectedCertDigest = QString::fromLatin1(sha256(certText.toLatin1(), false).toBase64());
    if (certDigest != expectedCertDigest)
        return ::testing::AssertionFailure() << "certificate digest " << certDigest.toStdString() << " != "
                                             << expectedCertDigest.toStdString();

    const QString root = QStringLiteral("/") + ln("Invoice");
    const QString qr = xpath(xml, root + u'/' + ln("AdditionalDocumentReference") + u'[' + ln("ID") + QStringLiteral("='QR']/")
                                      + ln("Attachment") + u'/' + ln("EmbeddedDocumentBinaryObject"));
    // An invoice that is not simplified ends here: it must have no QR code, and the tag checks do
    // not apply.
    if (!expect.simplified)
        return qr.isEmpty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "unexpected QR";
    if (qr.isEmpty())
        return ::testing::AssertionFailure() << "no QR reference";
    if (expect.qr && *expect.qr != qr)
        return ::testing::AssertionFailure() << "reported QR differs from the XML's";
    QString error;
    const QMap<int, QByteArray> tags = decodeTlv(QByteArray::fromBase64(qr.toLatin1()), error);
    if (!error.isEmpty())
        return ::testing::AssertionFailure() << error.toStdString();
    const QString party = root + u'/' + ln("AccountingSupplierParty") + u'/' + ln("Party");
    // Of several TaxTotal elements, the condition picks one that contains a TaxSubtotal.
    const QString taxTotal = root + u'/' + ln("TaxTotal") + u'[' + ln("TaxSubtotal") + u']';
    // These seven tags are text. Date and time are joined with a T, and tags 6 and 7 hold the
    // base64 text of hash and signature, unlike tag 8, which holds raw bytes.
    const QMap<int, QString> fromXml = {
        {1, xpath(xml, party + u'/' + ln("PartyLegalEntity") + u'/' + ln("RegistrationName"))},
        {2, xpath(xml, party + u'/' + ln("PartyTaxScheme") + u'/' + ln("CompanyID"))},
        {3, xpath(xml, root + u'/' + ln("IssueDate")) + u'T' + xpath(xml, root + u'/' + ln("IssueTime"))},
        {4, xpath(xml, root + u'/' + ln("LegalMonetaryTotal") + u'/' + ln("PayableAmount"))},
        {5, xpath(xml, taxTotal + u'/' + ln("TaxAmount"))},
        {6, hash},
        {7, signature},
    };
    for (auto it = fromXml.begin(); it != fromXml.end(); ++it) {
        // A tag missing from the QR code reads as empty, so it is reported whenever the XML has a
        // value for it.
        const QString tag = QString::fromUtf8(tags.value(it.key()));
        if (tag != it.value())
            return ::testing::AssertionFailure() << "QR tag " << it.key() << " is \"" << tag.toStdString() << "\", the XML has \""
                                                 << it.value().toStdString() << '"';
    }
    if (tags.value(8) != pemBody(pub.out))
        return ::testing::AssertionFailure() << "QR tag 8 is not the certificate's public key";
    // Only the presence of tag 9 is checked; its bytes are not compared with the certificate.
    if (tags.value(9).isEmpty())
        return ::testing::AssertionFailure() << "QR tag 9 (certificate signature) is missing";
    return ::testing::AssertionSuccess();
}

} // namespace pos::test
