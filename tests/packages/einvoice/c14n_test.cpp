#include "einvoice/c14n.h"

#include "einvoice/errors.h"
#include "einvoice/invoice_signer.h"
#include "support.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

namespace einvoice {
namespace {

std::string canon(const char* xml)
{
    return canonicalize(parseXml(QString::fromUtf8(xml)));
}

TEST(C14nTest, SdkHashesOfEveryCanonicalisationCase)
{
    EINVOICE_REQUIRE_VECTORS(dir);
    const QStringList rows = test::readText(dir + "/c14n-cases/expected.tsv").split(u'\n', Qt::SkipEmptyParts);
    int checked = 0;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList cols = rows[i].split(u'\t');
        ASSERT_GE(cols.size(), 2);
        SCOPED_TRACE(cols[0].toStdString());
        const QByteArray xml = test::readFile(dir + "/c14n-cases/" + cols[0] + "/input.xml");
        ASSERT_FALSE(xml.isEmpty());
        EXPECT_EQ(invoiceHash(QString::fromUtf8(xml)), cols[1]);
        ++checked;
    }
    EXPECT_EQ(checked, 20);
}

TEST(C14nTest, CanonicalTextOfTheBaseCaseIsByteExact)
{
    EINVOICE_REQUIRE_VECTORS(dir);
    const XmlDocument doc = parseXml(test::readText(dir + "/c14n-cases/simplified-invoice/input.xml"));
    const QByteArray expected = test::readFile(dir + "/c14n-cases/simplified-invoice/canonical.xml");
    EXPECT_EQ(QByteArray::fromStdString(canonicalize(doc)), expected);
}

struct Case
{
    const char* name;
    const char* input;
    const char* expected;
};

const Case kCases[] = {
    {"declaration_and_short_form_dropped", "<?xml version=\"1.0\"?>\n<a><b/></a>", "<a><b></b></a>"},
    {"namespaces_sorted_default_first",
     "<r xmlns:z=\"u:z\" xmlns:a=\"u:a\" xmlns=\"u:d\"><c/></r>",
     "<r xmlns=\"u:d\" xmlns:a=\"u:a\" xmlns:z=\"u:z\"><c></c></r>"},
    {"attributes_sorted_unprefixed_first",
     "<r xmlns:p=\"u:p\"><e p:a=\"1\" b=\"2\" a=\"3\"/></r>",
     "<r xmlns:p=\"u:p\"><e a=\"3\" b=\"2\" p:a=\"1\"></e></r>"},
    {"same_redeclaration_dropped",
     "<r xmlns:c=\"u:c\"><c:x xmlns:c=\"u:c\"/></r>",
     "<r xmlns:c=\"u:c\"><c:x></c:x></r>"},
    {"different_redeclaration_kept",
     "<r xmlns:c=\"u:c\"><c:x xmlns:c=\"u:other\"><c:y/></c:x></r>",
     "<r xmlns:c=\"u:c\"><c:x xmlns:c=\"u:other\"><c:y></c:y></c:x></r>"},
    {"empty_default_not_written", "<r><x xmlns=\"\"/></r>", "<r><x></x></r>"},
    {"text_escaping", "<r>a &gt; b &amp; c</r>", "<r>a &gt; b &amp; c</r>"},
    {"attribute_escaping", "<r a=\"x>y&#9;z&#10;w&quot;\"/>", "<r a=\"x>y&#x9;z&#xA;w&quot;\"></r>"},
    {"cdata_as_text", "<r><![CDATA[a<b]]></r>", "<r>a&lt;b</r>"},
    {"comments_dropped", "<!--top--><r><!-- in -->x</r>", "<r>x</r>"},
    {"pi_inside_and_around",
     "<?before data?><r><?t d?><?e?></r><?after?>",
     "<?before data?>\n<r><?t d?><?e?></r>\n<?after?>"},
    {"carriage_return_reference", "<r>a&#13;b</r>", "<r>a&#xD;b</r>"},
    {"exclusions_keep_surrounding_text",
     "<r xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
     "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">\n"
     "<cac:AdditionalDocumentReference><cbc:ID>QR</cbc:ID></cac:AdditionalDocumentReference>\n"
     "<cac:AdditionalDocumentReference><cbc:ID> QR</cbc:ID></cac:AdditionalDocumentReference>\n"
     "<cac:AdditionalDocumentReference><cbc:ID>qr</cbc:ID></cac:AdditionalDocumentReference>\n"
     "<x><cac:Signature>s</cac:Signature></x>\n"
     "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"/>\n"
     "</r>",
     "<r xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
     "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">\n"
     "\n"
     "<cac:AdditionalDocumentReference><cbc:ID> QR</cbc:ID></cac:AdditionalDocumentReference>\n"
     "<cac:AdditionalDocumentReference><cbc:ID>qr</cbc:ID></cac:AdditionalDocumentReference>\n"
     "<x></x>\n"
     "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"></ds:Signature>\n"
     "</r>"},
    {"undeclared_prefix_kept_as_written", "<r><cac:Signature/></r>", "<r><cac:Signature></cac:Signature></r>"},
};

TEST(C14nTest, RendersEdgeCases)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canon(c.input), c.expected);
    }
}

TEST(C14nTest, LineEndsAndByteOrderMarkDoNotChangeTheHash)
{
    const QString lf = QStringLiteral("<r>\n<a>x</a>\n</r>");
    const QString crlf = QStringLiteral("<r>\r\n<a>x</a>\r</r>");
    const QString bom = QChar(0xFEFF) + lf;
    EXPECT_EQ(invoiceHash(crlf), invoiceHash(lf));
    EXPECT_EQ(invoiceHash(bom), invoiceHash(lf));
    EXPECT_EQ(invoiceHash(lf).size(), 44);
}

TEST(C14nTest, OnlyTheWhiteSpaceAroundTheExtensionBlockCounts)
{
    const QString ns = QStringLiteral("xmlns:ext=\"urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2\"");
    const QString without = "<Invoice " + ns + ">\n    <a>1</a>\n</Invoice>";
    const QString with = "<Invoice " + ns + "><ext:UBLExtensions>\n    <ext:X>sig</ext:X>\n</ext:UBLExtensions>\n    <a>1</a>\n</Invoice>";
    const QString extraLineFeed =
        "<Invoice " + ns + "><ext:UBLExtensions>\n    <ext:X>sig</ext:X>\n</ext:UBLExtensions>\n\n    <a>1</a>\n</Invoice>";
    EXPECT_EQ(invoiceHash(with), invoiceHash(without));
    EXPECT_NE(invoiceHash(extraLineFeed), invoiceHash(without));
}

TEST(C14nTest, MalformedXmlIsAFormatError)
{
    const char* bad[] = {"", "<r>", "<r></s>", "<a/><b/>", "not xml", "<r a=\"1\" a=\"2\"/>"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(invoiceHash(QString::fromUtf8(text)), FormatError);
    }
}

TEST(C14nTest, EntityDeclarationsAreRefused)
{
    const char* xml = "<!DOCTYPE r [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]><r>&b;</r>";
    EXPECT_THROW(invoiceHash(QString::fromUtf8(xml)), FormatError);
    // A document type without entities is fine and is not written.
    EXPECT_EQ(canon("<!DOCTYPE r><r/>"), "<r></r>");
}

TEST(C14nTest, ElementLookupsUseNamespaceUris)
{
    const XmlDocument doc = parseXml(QStringLiteral(
        "<r xmlns:b=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
        "<b:ID>one<!--c--><![CDATA[ two]]><?p x?></b:ID><x/>text<b:ID>2</b:ID></r>"));
    const auto kids = childElements(doc.root());
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_TRUE(isEl(kids[0], kCbcNs, "ID"));
    EXPECT_FALSE(isEl(kids[1], kCbcNs, "x"));
    EXPECT_EQ(textOf(kids[0]), "one two");
    EXPECT_EQ(uriOf(kids[0]), std::string(kCbcNs));
    EXPECT_EQ(uriOf(kids[1]), "");
}

} // namespace
} // namespace einvoice
