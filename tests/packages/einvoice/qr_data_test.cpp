/*
 * Checks the QR payload from both sides: how buildQr packs invoice values into tag, length and
 * value records inside base64, and how qrFieldsFromDoc reads such values out of an invoice. The
 * packing tests decode the text again and look at the bytes, so lengths are compared as stored.
 * The reading tests wrap small fragments in an Invoice root and look mainly at which tax total is
 * chosen.
 */
#include "einvoice/qr_data.h"

#include "einvoice/codec.h"
#include "einvoice/errors.h"

#include <QList>

#include <gtest/gtest.h>

namespace einvoice {
namespace {

QrFields fields()
{
    return QrFields{"Seller", "399999999900003", "2024-03-01T10:05:00", "115.00", "15.00"};
}

TEST(QrDataTest, FieldsInTagOrder)
{
    const QString hash(44, u'h');
    const QByteArray tlv = base64Decode(buildQr("sig", hash, "key", fields(), "signature").toLatin1());
    QList<int> tags;
    qsizetype i = 0;
    // A record is one tag byte, one length byte and the value, so a 15-byte value moves i by 17.
    // The quint8 cast matters where char is signed: a length above 127 would turn negative and
    // misplace i.
    while (i < tlv.size()) {
        tags << quint8(tlv[i]);
        i += 2 + quint8(tlv[i + 1]);
    }
    EXPECT_EQ(tags, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(tlv.contains(QByteArray::fromHex("020f") + "399999999900003"));
    EXPECT_TRUE(tlv.contains(QByteArray::fromHex("0313") + "2024-03-01T10:05:00"));
    EXPECT_TRUE(tlv.contains(QByteArray::fromHex("062c") + hash.toLatin1()));
    // The first argument ends up in the last record, tag 9.
    EXPECT_TRUE(tlv.endsWith(QByteArray::fromHex("0903") + "sig"));
    QrFields empty = fields();
    empty.vatNumber.clear();
    // An empty value keeps its tag with length 0; the record is not left out.
    EXPECT_TRUE(base64Decode(buildQr("", "", "", empty, "").toLatin1()).contains(QByteArray::fromHex("0200")));
}

TEST(QrDataTest, SellerNameIsCutOnACharacterBoundary)
{
    EXPECT_EQ(utf8Truncate(QString(300, u'a')).size(), 255);
    // U+0628 takes two bytes in UTF-8, so 127 letters fill 254 bytes and a 128th would be split at
    // byte 255.
    const QByteArray arabic = utf8Truncate(QString(200, QChar(0x0628)));
    EXPECT_EQ(arabic.size(), 254);
    EXPECT_EQ(QString::fromUtf8(arabic), QString(127, QChar(0x0628)));
    QrFields f = fields();
    // Unlike the seller name, a VAT amount one byte over the limit is refused, not cut.
    f.vat = QString(256, u'1');
    try {
        buildQr("", "", "", f, "");
        ADD_FAILURE() << "accepted";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.message(), "QR tag 5 is longer than 255 bytes");
    }
}

TEST(QrDataTest, ChoosesTheTaxTotal)
{
    const char* head = "<Invoice xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
                       "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">";
    const auto vatOf = [&](const QString& body) {
        return qrFieldsFromDoc(parseXml(QString::fromLatin1(head) + body + "</Invoice>")).vat;
    };
    EXPECT_EQ(vatOf("<cbc:DocumentCurrencyCode>SAR</cbc:DocumentCurrencyCode>"
                    "<cac:TaxTotal><cbc:TaxAmount currencyID=\"SAR\">1.00</cbc:TaxAmount></cac:TaxTotal>"),
              "1.00");
    // The only tax total is in USD, so the result is empty, not an amount in the wrong currency.
    EXPECT_EQ(vatOf("<cbc:DocumentCurrencyCode> SAR </cbc:DocumentCurrencyCode>"
                    "<cac:TaxTotal><cbc:TaxAmount currencyID=\"USD\">1.00</cbc:TaxAmount></cac:TaxTotal>"),
              "");
    // The document's currency decides, not the position: the SAR total comes first, yet 1.00 in
    // USD is taken.
    EXPECT_EQ(vatOf("<cbc:DocumentCurrencyCode>USD</cbc:DocumentCurrencyCode>"
                    "<cac:TaxTotal><cbc:TaxAmount currencyID=\"SAR\">3.75</cbc:TaxAmount></cac:TaxTotal>"
                    "<cac:TaxTotal><cbc:TaxAmount currencyID=\"USD\">1.00</cbc:TaxAmount><cac:TaxSubtotal/></cac:TaxTotal>"),
              "1.00");
    // Both in the document's currency: the one with the breakdown, though the
    // plain one comes first.
    EXPECT_EQ(vatOf("<cbc:DocumentCurrencyCode>SAR</cbc:DocumentCurrencyCode>"
                    "<cac:TaxTotal><cbc:TaxAmount currencyID=\"SAR\">9.99</cbc:TaxAmount></cac:TaxTotal>"
                    "<cac:TaxTotal><cbc:TaxAmount currencyID=\"SAR\">2.00</cbc:TaxAmount><cac:TaxSubtotal/></cac:TaxTotal>"),
              "2.00");
    EXPECT_THROW(vatOf("<cac:TaxTotal/>"), FormatError);
    // A missing seller or tax total does not throw; the seller name is just empty.
    const QrFields f = qrFieldsFromDoc(parseXml(QString::fromLatin1(head)
                                                + "<cbc:IssueDate>2024-03-01</cbc:IssueDate><cbc:IssueTime>10:05:00</cbc:IssueTime>"
                                                  "<cbc:DocumentCurrencyCode>SAR</cbc:DocumentCurrencyCode></Invoice>"));
    EXPECT_EQ(f.timestamp, "2024-03-01T10:05:00");
    EXPECT_EQ(f.sellerName, "");
}

TEST(QrDataTest, BlockLayout)
{
    // The opening tag has no indent but the closing one has four spaces, so the block fits where
    // four spaces already stand.
    EXPECT_EQ(qrBlock("Q"), "<cac:AdditionalDocumentReference>\n"
                            "        <cbc:ID>QR</cbc:ID>\n"
                            "        <cac:Attachment>\n"
                            "            <cbc:EmbeddedDocumentBinaryObject mimeCode=\"text/plain\">Q</cbc:EmbeddedDocumentBinaryObject>\n"
                            "        </cac:Attachment>\n"
                            "    </cac:AdditionalDocumentReference>");
}

} // namespace
} // namespace einvoice
