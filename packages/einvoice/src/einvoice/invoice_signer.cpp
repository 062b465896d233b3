/*
 * Turns invoice XML into a signed invoice by inserting text into the original bytes rather than
 * serialising a tree again. The data runs in a chain: the invoice hash is signed, the certificate
 * digest goes into the signed properties, their digest goes into the signature block, and the QR
 * text takes the same hash and signature. Both entry routes meet in assemble; one parses the XML
 * before and after, the other relies on the canonical form and QR values that the writer supplied.
 * Fixed blocks are written once per process and then filled, and the certificate digest is
 * remembered per thread.
 */
#include "einvoice/invoice_signer.h"

#include "einvoice/codec.h"
#include "einvoice/errors.h"
#include "einvoice/keys.h"
#include "einvoice/qr_data.h"
#include "einvoice/xml_writer.h"

#include <QStringList>

#include <functional>
#include <initializer_list>

namespace einvoice {

namespace {

const QString kSigNs = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonSignatureComponents-2");
const QString kSacNs = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:SignatureAggregateComponents-2");
const QString kSbcNs = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:SignatureBasicComponents-2");
// This URI and the XAdES one below go both into the signature block and into the text that
// signedPropertiesForDigest hashes. The two places must agree, or the digest no longer matches the
// declarations that the embedded elements inherit.
const QString kDsNs = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");
const QString kXadesNs = QStringLiteral("http://uri.etsi.org/01903/v1.3.2#");

// Tests the shape only, not calendar ranges: a month of 13 has the right shape and passes. Offsets
// such as "+03:00" and fractions of a second fail on the length.
bool isSigningTime(const QString& t)
{
    static const char pattern[] = "dddd-dd-ddTdd:dd:dd";
    // sizeof counts the closing NUL, so the 20 bytes of the array give 19 pattern characters. A
    // text of 20 characters passes only when the last one is Z.
    const qsizetype n = sizeof pattern - 1;
    if (t.size() != n && !(t.size() == n + 1 && t.back() == u'Z'))
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = t[i];
        // A 'd' in the pattern stands for one ASCII digit and any other character for itself. The
        // explicit range keeps out digits of other scripts, which QChar::isDigit would accept.
        if (pattern[i] == 'd' ? !(c >= u'0' && c <= u'9') : c != QLatin1Char(pattern[i]))
            return false;
    }
    return true;
}

// Letters, digits and underscore in ASCII only, independent of the locale. Both tag searches use
// it to find where a name ends.
bool isWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Position just after the root start tag "<Invoice...>", or -1.
qsizetype afterRootStartTag(const QByteArray& xml)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = xml.indexOf("<Invoice", from);
        if (at < 0)
            return -1;
        // "<Invoice" is 8 bytes long. The byte after it decides: in "<InvoiceLine>" it is 'L', a
        // word byte, so the search goes on; in "<Invoice>" or "<Invoice xmlns=" it ends the name.
        // A text that stops right here finds no '>' and gives -1.
        const qsizetype next = at + 8;
        if (next >= xml.size() || !isWordByte(xml[next])) {
            const qsizetype close = xml.indexOf('>', next);
            return close < 0 ? -1 : close + 1;
        }
        from = at + 1;
    }
}

bool isRegexSpace(QChar c)
{
    // The white space of the digest rewrite's pattern: ASCII blanks and
    // line breaks plus the Unicode space separators.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' || c.isSpace();
}

// Lines joined by "\n", written straight into one text.
class Lines
{
public:
    explicit Lines(qsizetype reserve) { m_text.reserve(reserve); }
    Lines& operator<<(const QString& line)
    {
        // The break goes before every line but the first, so the text has no trailing line break.
        // The callers place their own text directly after it.
        if (!m_first)
            m_text += u'\n';
        m_first = false;
        m_text += line;
        return *this;
    }
    // Moves the text out, so the object is spent afterwards and join is to be called once, as the
    // last step.
    QString join() { return std::move(m_text); }

private:
    QString m_text;
    bool m_first = true;
};

} // namespace

namespace detail {

QString hex(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex());
}

QString ind(int count)
{
    return QString(count, u' ');
}

static QString ublExtensionsLineByLine(const QString& h, const QString& p, const QString& s, const QString& c,
                                       const QString& sp)
{
    const QString transform = QStringLiteral("<ds:Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xpath-19991116\">");
    // These expressions tell a verifier which parts to drop before hashing: the extension block,
    // cac:Signature and the QR reference. The first and last are what assemble inserts, which is
    // why the hash can be taken before the insertion and still hold after it.
    const QStringList xpaths = {QStringLiteral("not(//ancestor-or-self::ext:UBLExtensions)"),
                                QStringLiteral("not(//ancestor-or-self::cac:Signature)"),
                                QStringLiteral("not(//ancestor-or-self::cac:AdditionalDocumentReference[cbc:ID='QR'])")};
    const QString sha256Method = QStringLiteral("<ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>");
    Lines l(4096 + c.size() + sp.size());
    l << QStringLiteral("<ext:UBLExtensions>");
    l << ind(4) + QStringLiteral("<ext:UBLExtension>");
    l << ind(8) + QStringLiteral("<ext:ExtensionURI>urn:oasis:names:specification:ubl:dsig:enveloped:xades</ext:ExtensionURI>");
    l << ind(8) + QStringLiteral("<ext:ExtensionContent>");
    l << ind(12) + QStringLiteral("<sig:UBLDocumentSignatures xmlns:sig=\"") + kSigNs + QStringLiteral("\" xmlns:sac=\"") + kSacNs
             + QStringLiteral("\" xmlns:sbc=\"") + kSbcNs + QStringLiteral("\">");
    l << ind(16) + QStringLiteral("<sac:SignatureInformation>");
    l << ind(20) + QStringLiteral("<cbc:ID>urn:oasis:names:specification:ubl:signature:1</cbc:ID>");
    l << ind(20)
             + QStringLiteral("<sbc:ReferencedSignatureID>urn:oasis:names:specification:ubl:signature:Invoice</sbc:ReferencedSignatureID>");
    l << ind(20) + QStringLiteral("<ds:Signature xmlns:ds=\"") + kDsNs + QStringLiteral("\" Id=\"signature\">");
    l << ind(24) + QStringLiteral("<ds:SignedInfo>");
    l << ind(28) + QStringLiteral("<ds:CanonicalizationMethod Algorithm=\"http://www.w3.org/2006/12/xml-c14n11\"/>");
    l << ind(28) + QStringLiteral("<ds:SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256\"/>");
    l << ind(28) + QStringLiteral("<ds:Reference Id=\"invoiceSignedData\" URI=\"\">");
    l << ind(32) + QStringLiteral("<ds:Transforms>");
    for (const QString& xpath : xpaths) {
        l << ind(36) + transform;
        l << ind(40) + QStringLiteral("<ds:XPath>") + xpath + QStringLiteral("</ds:XPath>");
        l << ind(36) + QStringLiteral("</ds:Transform>");
    }
    l << ind(36) + QStringLiteral("<ds:Transform Algorithm=\"http://www.w3.org/2006/12/xml-c14n11\"/>");
    l << ind(32) + QStringLiteral("</ds:Transforms>");
    l << ind(32) + sha256Method;
    // The first digest covers the invoice and the second, further down, the signed properties.
    // Swapping h and p would still give well-formed XML, but neither reference would verify.
    l << ind(32) + QStringLiteral("<ds:DigestValue>") + h + QStringLiteral("</ds:DigestValue>");
    l << ind(28) + QStringLiteral("</ds:Reference>");
    l << ind(28)
             + QStringLiteral("<ds:Reference Type=\"http://www.w3.org/2000/09/xmldsig#SignatureProperties\" URI=\"#xadesSignedProperties\">");
    l << ind(32) + sha256Method;
    l << ind(32) + QStringLiteral("<ds:DigestValue>") + p + QStringLiteral("</ds:DigestValue>");
    l << ind(28) + QStringLiteral("</ds:Reference>");
    l << ind(24) + QStringLiteral("</ds:SignedInfo>");
    l << ind(24) + QStringLiteral("<ds:SignatureValue>") + s + QStringLiteral("</ds:SignatureValue>");
    l << ind(24) + QStringLiteral("<ds:KeyInfo>");
    l << ind(28) + QStringLiteral("<ds:X509Data>");
    l << ind(32) + QStringLiteral("<ds:X509Certificate>") + c + QStringLiteral("</ds:X509Certificate>");
    l << ind(28) + QStringLiteral("</ds:X509Data>");
    l << ind(24) + QStringLiteral("</ds:KeyInfo>");
    l << ind(24) + QStringLiteral("<ds:Object>");
    l << ind(28) + QStringLiteral("<xades:QualifyingProperties xmlns:xades=\"") + kXadesNs + QStringLiteral("\" Target=\"signature\">");
    // Only the first line of sp gets its indentation here. The later lines of sp already carry
    // absolute indentation, and its closing tag stands at the same 32 spaces.
    l << ind(32) + sp;
    l << ind(28) + QStringLiteral("</xades:QualifyingProperties>");
    l << ind(24) + QStringLiteral("</ds:Object>");
    l << ind(20) + QStringLiteral("</ds:Signature>");
    l << ind(16) + QStringLiteral("</sac:SignatureInformation>");
    l << ind(12) + QStringLiteral("</sig:UBLDocumentSignatures>");
    l << ind(8) + QStringLiteral("</ext:ExtensionContent>");
    l << ind(4) + QStringLiteral("</ext:UBLExtension>");
    l << QStringLiteral("</ext:UBLExtensions>");
    return l.join();
}

// A text written once with a stand-in for each of its values, kept as the
// pieces between them: a block is then its pieces and values joined, the
// same text as the writer gives without writing every line again.
class Template
{
public:
    template <typename Write>
    Template(int values, Write write)
    {
        QStringList stand;
        for (int k = 0; k < values; ++k)
            stand << QString(QChar(char16_t(0xE000 + k)));
        const QString text = write(stand);
        qsizetype from = 0;
        for (const QString& mark : stand) {
            const qsizetype at = text.indexOf(mark, from);
            m_pieces << text.sliced(from, at - from);
            from = at + mark.size();
        }
        m_pieces << text.sliced(from);
        for (const QString& piece : m_pieces)
            m_size += piece.size();
    }

    QString fill(std::initializer_list<QStringView> values) const
    {
        qsizetype size = m_size;
        for (QStringView v : values)
            size += v.size();
        QString out;
        out.reserve(size);
        qsizetype i = 0;
        for (QStringView v : values) {
            out += m_pieces[i++];
            out += v;
        }
        out += m_pieces[i];
        return out;
    }

private:
    QStringList m_pieces;
    qsizetype m_size = 0;
};

QString ublExtensions(const QString& h, const QString& p, const QString& s, const QString& c, const QString& sp)
{
    // A static local is initialised once even when several threads arrive together, and is only
    // read afterwards. The order of v here must match the order in the fill call.
    static const Template block(5, [](const QStringList& v) { return ublExtensionsLineByLine(v[0], v[1], v[2], v[3], v[4]); });
    return block.fill({h, p, s, c, sp});
}

} // namespace detail

QString hexB64(QByteArrayView bytes)
{
    // The digest is encoded as hex text before base64: 32 bytes become 64 digits and then 88
    // characters. The invoice hash instead encodes the 32 raw bytes, giving 44 characters, so the
    // two forms cannot stand in for each other.
    return QString::fromLatin1(base64Encode(sha256(bytes).toHex()));
}

QString certHashOf(const QString& certificateText)
{
    // A unit signs every document with the same certificate: its digest is
    // kept for the last text seen on this thread.
    thread_local QString lastText;
    thread_local QString lastHash;
    // The empty-hash test marks the first call on a thread. Without it an empty certificate text
    // would equal the initial lastText and return an empty hash instead of the digest of no bytes.
    if (lastHash.isEmpty() || lastText != certificateText) {
        lastHash = hexB64(certificateText.toUtf8());
        lastText = certificateText;
    }
    return lastHash;
}

QString invoiceHashOfDoc(const XmlDocument& doc)
{
    // The digest is taken over a view of this string, so it has to stay alive in a local until
    // sha256 has run.
    const std::string canonical = canonicalize(doc);
    return QString::fromLatin1(base64Encode(sha256(QByteArrayView(canonical.data(), qsizetype(canonical.size())))));
}

QString invoiceHash(const QString& xml)
{
    return invoiceHashOfDoc(parseXml(xml));
}

namespace {

// The first line has no indentation, because the signature block adds it, while the rest is
// indented for its final depth. certDigest goes in unescaped: signing passes base64, which holds
// no XML special characters.
QString signedPropertiesLineByLine(const QString& signingTime, const QString& certDigest, const QString& issuerName,
                                   const QString& serialNumber)
{
    using detail::ind;
    Lines l(2048);
    l << QStringLiteral("<xades:SignedProperties Id=\"xadesSignedProperties\">");
    l << ind(36) + QStringLiteral("<xades:SignedSignatureProperties>");
    l << ind(40) + QStringLiteral("<xades:SigningTime>") + escText(signingTime) + QStringLiteral("</xades:SigningTime>");
    l << ind(40) + QStringLiteral("<xades:SigningCertificate>");
    l << ind(44) + QStringLiteral("<xades:Cert>");
    l << ind(48) + QStringLiteral("<xades:CertDigest>");
    l << ind(52) + QStringLiteral("<ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>");
    l << ind(52) + QStringLiteral("<ds:DigestValue>") + certDigest + QStringLiteral("</ds:DigestValue>");
    l << ind(48) + QStringLiteral("</xades:CertDigest>");
    l << ind(48) + QStringLiteral("<xades:IssuerSerial>");
    l << ind(52) + QStringLiteral("<ds:X509IssuerName>") + escText(issuerName) + QStringLiteral("</ds:X509IssuerName>");
    l << ind(52) + QStringLiteral("<ds:X509SerialNumber>") + escText(serialNumber) + QStringLiteral("</ds:X509SerialNumber>");
    l << ind(48) + QStringLiteral("</xades:IssuerSerial>");
    l << ind(44) + QStringLiteral("</xades:Cert>");
    l << ind(40) + QStringLiteral("</xades:SigningCertificate>");
    l << ind(36) + QStringLiteral("</xades:SignedSignatureProperties>");
    l << ind(32) + QStringLiteral("</xades:SignedProperties>");
    return l.join();
}

} // namespace

QString signedPropertiesXml(const QString& signingTime, const QString& certDigest, const QString& issuerName,
                            const QString& serialNumber)
{
    // The stand-ins go through the escaping unchanged; the values are escaped here.
    static const detail::Template block(4, [](const QStringList& v) { return signedPropertiesLineByLine(v[0], v[1], v[2], v[3]); });
    return block.fill({escText(signingTime), certDigest, escText(issuerName), escText(serialNumber)});
}

// Works on the text, not on a tree, so the result keeps the white space of sp. The root gets the
// xades declaration and each matching ds start tag gets its own: "<ds:DigestValue>" becomes
// "<ds:DigestValue xmlns:ds=\"...\">". End tags start with "</" and are therefore not found by the
// search.
QString signedPropertiesForDigest(const QString& sp)
{
    const QString head = QStringLiteral("<xades:SignedProperties ");
    const QString dsDecl = QStringLiteral(" xmlns:ds=\"") + kDsNs + u'"';
    QString out;
    // The text from signedPropertiesXml has four ds start tags, and a ds declaration is 46
    // characters, so these add 184. With the xades declaration the result still fits the extra 512
    // without growing.
    out.reserve(sp.size() + 512);
    QStringView in(sp);
    if (in.startsWith(head)) {
        out += QStringLiteral("<xades:SignedProperties xmlns:xades=\"") + kXadesNs + QStringLiteral("\" ");
        in = in.sliced(head.size());
    }
    // The text between the tags that get a declaration is copied in runs.
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < in.size()) {
        const qsizetype at = in.indexOf(u"<ds:", i);
        if (at < 0)
            break;
        qsizetype j = at + 4;
        // The limit of 0x80 has to be tested before the cast to char. Otherwise U+0141 would be
        // cut to 0x41 and pass for the letter 'A'.
        while (j < in.size() && in[j].unicode() < 0x80 && isWordByte(char(in[j].unicode())))
            ++j;
        // Sets the resume point before the two `continue` cases, so that a rejected match cannot
        // be found again and loop forever.
        i = at + 1;
        if (j == at + 4 || j >= in.size())
            continue;
        QStringView terminator;
        if (isRegexSpace(in[j]))
            terminator = u" ";
        else if (in[j] == u'>')
            terminator = u">";
        else if (in[j] == u'/' && j + 1 < in.size() && in[j + 1] == u'>')
            terminator = u"/>";
        // A name followed by something else, such as '-' or '.', is left alone. `copied` does not
        // move, so the skipped text goes out unchanged with the next run.
        if (terminator.isEmpty())
            continue;
        // The run ends right after the element name, so the declaration becomes the first
        // attribute. The terminator is then written anew, which turns a line break or tab after
        // the name into one space.
        out += in.sliced(copied, j - copied);
        out += dsDecl;
        out += terminator;
        i = j + (terminator == u"/>" ? 2 : 1);
        copied = i;
    }
    out += in.sliced(copied);
    return out;
}

QString signedPropertiesHash(const QString& signedProperties)
{
    // Digests the rewritten text, not the embedded one. Callers pass the text as it is embedded;
    // passing an already rewritten text would add the ds declarations twice.
    return hexB64(signedPropertiesForDigest(signedProperties).toUtf8());
}

namespace {

// Result of assemble: the complete signed bytes, and the QR text only when QR values were asked
// for.
struct Assembled
{
    QByteArray out;
    std::optional<QString> qr;
};

// Signs the hash and puts the signature extension right after the root start
// tag and, given a source of the QR values, the QR reference right before
// "<cac:Signature>".
Assembled assemble(const QByteArray& utf8, const QString& h, const CertInfo& cert, const QString& privateKeyPem,
                   const QString& signingTime, const std::function<QrFields()>& qrFields)
{
    const BigBytes d = readPrivateKey(privateKeyPem);
    // h is decoded from its 44 characters to the 32 digest bytes, and these are the message.
    // ecdsaSign hashes its message itself, so the ECDSA input is the SHA-256 of the digest.
    const QString s = QString::fromLatin1(base64Encode(ecdsaSign(d, base64Decode(h.toLatin1()))));
    const QString certDigest = certHashOf(cert.certificateText);
    // This one sp is both digested and embedded. Building it a second time with any difference,
    // even in white space, would break the reference to it.
    const QString sp = signedPropertiesXml(signingTime, certDigest, cert.issuerName, cert.serialNumber);
    const QString p = signedPropertiesHash(sp);
    const QByteArray block = detail::ublExtensions(h, p, s, cert.certificateText, sp).toUtf8();

    const qsizetype insertAt = afterRootStartTag(utf8);
    if (insertAt < 0)
        throw FormatError(QStringLiteral("root element <Invoice> not found"));
    Assembled a;
    QByteArray qr;
    // Where "<cac:Signature>" first stands in the text with the block put
    // in (the block itself never holds it); the pieces are then joined once.
    qsizetype qrAt = -1;
    if (qrFields) {
        // The QR text takes the same h and s as the block, so it can only be built after signing.
        // qrFields is called here and nowhere else, so nothing is read from the document without a
        // QR request.
        a.qr = buildQr(cert.certificateSignature, h, cert.publicKey, qrFields(), s);
        // Both positions are measured in the input before anything is inserted. The branches below
        // therefore cut the pieces from the input and never need to shift an offset.
        qrAt = utf8.indexOf("<cac:Signature>");
        if (qrAt < 0)
            throw FormatError(QStringLiteral("cac:Signature not found — sign the output of buildInvoiceXml"));
        qr = qrBlock(*a.qr).toUtf8();
    }
    const QByteArrayView text(utf8);
    a.out.reserve(utf8.size() + block.size() + qr.size());
    // The search is for plain text, so the marker may also stand before the end of the root start
    // tag, for example in a leading comment. Both orders are joined correctly; equal positions
    // take the next branch and put the block before the QR reference.
    if (qrAt >= 0 && qrAt < insertAt) {
        a.out.append(text.first(qrAt));
        a.out.append(qr);
        a.out.append(text.sliced(qrAt, insertAt - qrAt));
        a.out.append(block);
        a.out.append(text.sliced(insertAt));
    } else if (qrAt >= 0) {
        a.out.append(text.first(insertAt));
        a.out.append(block);
        a.out.append(text.sliced(insertAt, qrAt - insertAt));
        a.out.append(qr);
        a.out.append(text.sliced(qrAt));
    } else {
        a.out.append(text.first(insertAt));
        a.out.append(block);
        a.out.append(text.sliced(insertAt));
    }
    return a;
}

void checkSigningTime(const QString& signingTime)
{
    if (!isSigningTime(signingTime))
        throw FormatError(QStringLiteral("signingTime must be YYYY-MM-DDTHH:mm:ss[Z], got ") + signingTime);
}

} // namespace

Signed signInvoice(const QString& xml, const CertInfo& cert, const QString& privateKeyPem, const QString& signingTime,
                   bool withQr)
{
    // The time is checked first, so a malformed one fails before any parsing or signing.
    checkSigningTime(signingTime);
    const QByteArray utf8 = xml.toUtf8();
    const XmlDocument doc = parseXmlUtf8(utf8);
    // Looks at direct children of the root only, by namespace and local name, so another prefix
    // for the same namespace is recognised too.
    for (const XmlNode* child : childElements(doc.root())) {
        if (isEl(child, kExtNs, "UBLExtensions"))
            throw StateError(QStringLiteral("XML is already signed"));
    }
    const QString h = invoiceHashOfDoc(doc);
    std::function<QrFields()> fields;
    // The lambda holds doc by reference. That works because assemble calls it before returning,
    // while doc is still alive.
    if (withQr)
        fields = [&doc] { return qrFieldsFromDoc(doc); };
    Assembled a = assemble(utf8, h, cert, privateKeyPem, signingTime, fields);

    // Text that is not this package's own may hide "<cac:Signature>" where
    // no element starts (a comment, a CDATA section): the hash shows it.
    const QString after = invoiceHashOfDoc(parseXmlUtf8(a.out));
    if (after != h)
        throw StateError(QStringLiteral("internal error: hash changed while signing (") + h + QStringLiteral(" → ") + after
                         + u')');
    return Signed{QString::fromUtf8(a.out), h, a.qr, a.out};
}

Signed signWrittenInvoiceUtf8(const WrittenInvoice& written, const CertInfo& cert, const QString& privateKeyPem,
                              const QString& signingTime, bool withQr)
{
    // Both values must be present even when no QR is wanted; with either one absent, the written
    // text goes through the parsing route and its checks.
    if (!written.canonical || !written.qrFields)
        return signInvoice(QString::fromUtf8(written.xml), cert, privateKeyPem, signingTime, withQr);
    checkSigningTime(signingTime);
    const std::string& canonical = *written.canonical;
    // Must stay the same calculation as in invoiceHashOfDoc, or the two routes would give
    // different hashes for one invoice.
    const QString h =
        QString::fromLatin1(base64Encode(sha256(QByteArrayView(canonical.data(), qsizetype(canonical.size())))));
    // The writer's text has its elements where it put them, so the two
    // insertions land between elements, and both inserted elements are left
    // out of the hash: it cannot change, and nothing needs parsing again.
    std::function<QrFields()> fields;
    if (withQr)
        fields = [&written] { return *written.qrFields; };
    Assembled a = assemble(written.xml, h, cert, privateKeyPem, signingTime, fields);
    // Leaves the text empty, and signWrittenInvoice takes this as the sign to decode the bytes.
    // The fallback above has already filled it.
    return Signed{QString(), h, a.qr, a.out};
}

Signed signWrittenInvoice(const WrittenInvoice& written, const CertInfo& cert, const QString& privateKeyPem,
                          const QString& signingTime, bool withQr)
{
    Signed out = signWrittenInvoiceUtf8(written, cert, privateKeyPem, signingTime, withQr);
    // After a fallback the text is already there and is kept, so decoding happens only once on
    // either route.
    if (out.xml.isEmpty())
        out.xml = QString::fromUtf8(out.xmlUtf8);
    return out;
}

} // namespace einvoice
