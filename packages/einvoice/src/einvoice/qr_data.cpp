/*
 * Reads the seller, time and amount values out of a parsed UBL invoice and packs them, together
 * with the hash, signature, public key and certificate signature, into the base64 text of a QR
 * code. qrFieldsFromDoc gathers the text values, buildQr encodes them as consecutive
 * tag-length-value fields, and qrBlock wraps the finished text as XML for the invoice. No state is
 * kept between calls.
 */
#include "einvoice/qr_data.h"

#include "einvoice/codec.h"
#include "einvoice/errors.h"
#include "einvoice/xml_writer.h"

#include <libxml/tree.h>

#include <initializer_list>
#include <utility>

namespace einvoice {

namespace {

using Step = std::pair<std::string_view, std::string_view>;

// Takes the first matching child at each step and never backtracks: with two cac:Party siblings
// only the first is searched further. A null start or a missing step gives null, so the result of
// one call can be the start of another.
const XmlNode* find(const XmlNode* from, std::initializer_list<Step> path)
{
    const XmlNode* cur = from;
    for (const Step& step : path) {
        if (!cur)
            return nullptr;
        const XmlNode* next = nullptr;
        for (const xmlNode* c = cur->children; c; c = c->next) {
            if (isEl(c, step.first, step.second)) {
                next = c;
                break;
            }
        }
        cur = next;
    }
    return cur;
}

// A missing element gives empty text rather than an error, so callers cannot tell the two apart.
QString textAt(const XmlNode* from, std::initializer_list<Step> path)
{
    const XmlNode* e = find(from, path);
    return e ? QString::fromStdString(textOf(e)) : QString();
}

QString attribute(const XmlNode* element, const char* name)
{
    xmlChar* v = xmlGetNoNsProp(const_cast<xmlNode*>(element), reinterpret_cast<const xmlChar*>(name));
    if (!v)
        return {};
    const QString out = QString::fromUtf8(reinterpret_cast<const char*>(v));
    // xmlGetNoNsProp returns a copy that the caller owns, so it is freed once converted.
    xmlFree(v);
    return out;
}

} // namespace

QrFields qrFieldsFromDoc(const XmlDocument& doc)
{
    const XmlNode* root = doc.root();
    QrFields f;
    const XmlNode* party = find(root, {{kCacNs, "AccountingSupplierParty"}, {kCacNs, "Party"}});
    f.sellerName = textAt(party, {{kCacNs, "PartyLegalEntity"}, {kCbcNs, "RegistrationName"}});
    f.vatNumber = textAt(party, {{kCacNs, "PartyTaxScheme"}, {kCbcNs, "CompanyID"}});
    // The "T" is added whatever is found; with both elements missing the timestamp is just "T".
    f.timestamp = textAt(root, {{kCbcNs, "IssueDate"}}) + u'T' + textAt(root, {{kCbcNs, "IssueTime"}});
    f.total = textAt(root, {{kCacNs, "LegalMonetaryTotal"}, {kCbcNs, "PayableAmount"}});

    const XmlNode* currencyEl = find(root, {{kCbcNs, "DocumentCurrencyCode"}});
    if (!currencyEl)
        throw FormatError(QStringLiteral("cbc:DocumentCurrencyCode not found"));
    const QString currency = jsTrim(QString::fromStdString(textOf(currencyEl)));

    // The tax total with the breakdown is the one in the document currency;
    // without any breakdown, the one whose amount is in that currency.
    const XmlNode* chosen = nullptr;
    const std::vector<const XmlNode*> children = childElements(root);
    for (const XmlNode* c : children) {
        // Only direct children of the root are candidates, so a TaxTotal inside an invoice line is
        // not picked.
        if (isEl(c, kCacNs, "TaxTotal") && find(c, {{kCacNs, "TaxSubtotal"}})) {
            chosen = c;
            break;
        }
    }
    if (!chosen) {
        for (const XmlNode* c : children) {
            if (!isEl(c, kCacNs, "TaxTotal"))
                continue;
            const XmlNode* amount = find(c, {{kCbcNs, "TaxAmount"}});
            if (amount && attribute(amount, "currencyID") == currency) {
                chosen = c;
                break;
            }
        }
    }
    f.vat = chosen ? textAt(chosen, {{kCbcNs, "TaxAmount"}}) : QString();
    return f;
}

QByteArray qrField(int tag, QByteArrayView value)
{
    // The length has to fit one byte: 256 would be stored as 0 and shift every later field for a
    // reader.
    if (value.size() > 255)
        throw ArgumentError(QStringLiteral("QR tag ") + QString::number(tag) + QStringLiteral(" is longer than 255 bytes"));
    QByteArray out;
    out.reserve(value.size() + 2);
    out.append(char(tag));
    out.append(char(value.size()));
    out.append(value);
    return out;
}

QByteArray utf8Truncate(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= 255)
        return bytes;
    // bytes[pos] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the
    // cut would split a character, so it moves back. With 254 ASCII bytes and then a two-byte
    // character, pos goes from 255 to 254 and the whole character is dropped.
    qsizetype pos = 255;
    while (pos > 0 && (static_cast<quint8>(bytes[pos]) & 0xC0) == 0x80)
        --pos;
    bytes.truncate(pos);
    return bytes;
}

QString buildQr(QByteArrayView certificateSignature, const QString& invoiceHash, QByteArrayView publicKey,
                const QrFields& fields, const QString& signature)
{
    QByteArray tlv;
    // Tags 1 to 7 hold UTF-8 text, so the hash and signature go in as the strings given, not
    // decoded. Tags 8 and 9 hold raw bytes.
    tlv += qrField(1, utf8Truncate(fields.sellerName));
    tlv += qrField(2, fields.vatNumber.toUtf8());
    tlv += qrField(3, fields.timestamp.toUtf8());
    tlv += qrField(4, fields.total.toUtf8());
    tlv += qrField(5, fields.vat.toUtf8());
    tlv += qrField(6, invoiceHash.toUtf8());
    tlv += qrField(7, signature.toUtf8());
    tlv += qrField(8, publicKey);
    tlv += qrField(9, certificateSignature);
    return QString::fromLatin1(base64Encode(tlv));
}

// The text goes in without escaping, which base64 does not need. The later lines carry fixed
// indents, so the first line lines up with the closing tag when placed after four spaces.
QString qrBlock(const QString& qr)
{
    return QStringLiteral("<cac:AdditionalDocumentReference>\n"
                          "        <cbc:ID>QR</cbc:ID>\n"
                          "        <cac:Attachment>\n"
                          "            <cbc:EmbeddedDocumentBinaryObject mimeCode=\"text/plain\">")
           + qr
           + QStringLiteral("</cbc:EmbeddedDocumentBinaryObject>\n"
                            "        </cac:Attachment>\n"
                            "    </cac:AdditionalDocumentReference>");
}

} // namespace einvoice
