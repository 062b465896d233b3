// The writer's own canonical form and QR values against the parsing path:
// for every invoice the writer makes, and for the tax authority's samples
// written through the same serializer, signing without a parse must give the
// very same text, hash, signature and QR as signing with one.
#include "einvoice/written_invoice.h"

#include "einvoice/c14n.h"
#include "einvoice/canonical_writer.h"
#include "einvoice/cert_info.h"
#include "einvoice/errors.h"
#include "einvoice/invoice_signer.h"
#include "einvoice/keys.h"
#include "einvoice/ubl_writer.h"
#include "support.h"

#include <QDir>
#include <QJsonDocument>

#include <libxml/tree.h>

#include <gtest/gtest.h>

#include <functional>

namespace einvoice {
namespace {

const QString kTime = QStringLiteral("2024-03-01T10:05:00");

struct Signer
{
    QString key = generateKeyPair().privateKeyPem;
    CertInfo cert = [] {
        CertInfo c;
        c.certificateText = QString(1400, u'A');
        c.serialNumber = QStringLiteral("379112742831380471835263969587287663520528387");
        c.issuerName = QStringLiteral("CN=PRZEINVOICESCA4-CA, DC=extgazt, DC=gov, DC=local");
        c.publicKey = QByteArray(88, '\x30');
        c.certificateSignature = QByteArray(71, '\x30');
        return c;
    }();
};

const Signer& signer()
{
    static const Signer s;
    return s;
}

std::string outcome(const std::function<Signed()>& sign)
{
    try {
        const Signed s = sign();
        return "signed\n" + s.xml.toStdString() + "\n" + s.hash.toStdString() + "\n" + s.qr.value_or("none").toStdString();
    } catch (const EInvoiceError& e) {
        return std::string("error: ") + e.what();
    }
}

// Both paths over one written invoice: same text as buildInvoiceXml, same
// canonical form and QR values as a parse when the writer knows them, and
// the same signing outcome (result or error) with and without QR.
void expectSamePaths(const WrittenInvoice& written)
{
    const QString xml = QString::fromUtf8(written.xml);
    if (written.canonical) {
        const XmlDocument doc = parseXmlUtf8(written.xml);
        EXPECT_EQ(*written.canonical, canonicalize(doc));
        ASSERT_TRUE(written.qrFields.has_value());
        const QrFields parsed = qrFieldsFromDoc(doc);
        EXPECT_EQ(written.qrFields->sellerName, parsed.sellerName);
        EXPECT_EQ(written.qrFields->vatNumber, parsed.vatNumber);
        EXPECT_EQ(written.qrFields->timestamp, parsed.timestamp);
        EXPECT_EQ(written.qrFields->total, parsed.total);
        EXPECT_EQ(written.qrFields->vat, parsed.vat);
    }
    for (const bool withQr : {true, false}) {
        SCOPED_TRACE(withQr ? "with QR" : "without QR");
        const Signer& s = signer();
        EXPECT_EQ(outcome([&] { return signWrittenInvoice(written, s.cert, s.key, kTime, withQr); }),
                  outcome([&] { return signInvoice(xml, s.cert, s.key, kTime, withQr); }));
        EXPECT_EQ(outcome([&] {
                      Signed bytes = signWrittenInvoiceUtf8(written, s.cert, s.key, kTime, withQr);
                      bytes.xml = QString::fromUtf8(bytes.xmlUtf8);
                      return bytes;
                  }),
                  outcome([&] { return signInvoice(xml, s.cert, s.key, kTime, withQr); }));
    }
}

void expectSameForInput(const InputMap& map, bool canonicalKnown = true)
{
    const EInvoiceInput input = EInvoiceInput::fromJson(map);
    const WrittenInvoice written = writeInvoice(input);
    EXPECT_EQ(written.xml, buildInvoiceXml(input).toUtf8());
    EXPECT_EQ(serialize(invoiceTree(input)).toUtf8(), written.xml.mid(qsizetype(sizeof kXmlDeclaration) - 1));
    EXPECT_EQ(written.canonical.has_value(), canonicalKnown);
    expectSamePaths(written);
}

InputMap fullInput()
{
    return InputMap::parse(test::dataText(QStringLiteral("full-invoice.json")).toStdString());
}

TEST(WrittenInvoiceTest, GeneratedInvoicesSignTheSameWithoutParsing)
{
    for (const int lines : {1, 2, 5, 50, 500}) {
        SCOPED_TRACE(lines);
        expectSameForInput(test::sampleInputMap(lines));
    }
    struct Case { const char* name; std::function<void(InputMap&)> edit; };
    const Case cases[] = {
        {"full", [](InputMap&) {}},
        {"simplified_credit_note", [](InputMap& m) { m["subtype"] = "02"; m["buyer"] = nullptr; }},
        {"other_currency", [](InputMap& m) { m["currency"] = "USD"; }},
        {"no_subtotals_sar", [](InputMap& m) { m["currency"] = "SAR"; m["totals"]["subtotals"] = InputMap::array(); }},
        {"no_subtotals_usd", [](InputMap& m) { m["currency"] = "USD"; m["totals"]["subtotals"] = InputMap::array(); }},
        {"empty_currency", [](InputMap& m) { m["currency"] = ""; }},
        {"empty_seller_name", [](InputMap& m) { m["seller"]["name"] = ""; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputMap m = fullInput();
        c.edit(m);
        expectSameForInput(m);
    }
}

// Free texts that the escaping and the parser treat specially: characters
// XML does not allow are dropped by the escaping, so the writer settles them
// too; only white space in an attribute, which a parser normalises, is left
// to the parsing path. Either way the outcome is the same.
TEST(WrittenInvoiceTest, FreeTextsSignTheSame)
{
    struct Case { const char* name; std::string text; };
    const Case cases[] = {
        {"markup", "Tom & Jerry <b>\"quoted\"</b> 'x' ]]>"},
        {"arabic_and_emoji", "مؤسسة تافلو 🧾"},
        {"inner_line_feed", "first\nsecond"},
        {"inner_tab", "a\tb"},
        {"inner_carriage_return", "a\rb"},
        {"qr_lookalike", "<cbc:ID>QR</cbc:ID><cac:Signature>"},
        {"control_character", "a\x01" "b"},
        {"nul", std::string("a\0b", 3)},
        {"not_a_character", "a\xEF\xBF\xBE" "b"},
        {"three_byte_characters", "\xE2\x82\xAC 12 \xEF\xB7\xBC a\xEF\xBF\xBF" "b \xC3\xA9"},
    };
    using Edit = std::function<void(InputMap&, const std::string&)>;
    const std::pair<const char*, Edit> places[] = {
        {"seller_name", [](InputMap& m, const std::string& t) { m["seller"]["name"] = t; }},
        {"line_name", [](InputMap& m, const std::string& t) { m["lines"][0]["name"] = t; }},
        {"notes", [](InputMap& m, const std::string& t) { m["notes"] = t; }},
        {"scheme_attribute", [](InputMap& m, const std::string& t) { m["seller"]["otherId"]["scheme"] = t; }},
    };
    for (const Case& c : cases) {
        for (const auto& [place, edit] : places) {
            SCOPED_TRACE(std::string(c.name) + " in " + place);
            InputMap m = test::sampleInputMap(3);
            edit(m, c.text);
            const EInvoiceInput input = EInvoiceInput::fromJson(m);
            const WrittenInvoice written = writeInvoice(input);
            EXPECT_EQ(written.xml, buildInvoiceXml(input).toUtf8());
            // Attribute values with line breaks or tabs are normalised by a
            // parser, so the writer leaves them to it.
            const bool attribute = std::string(place) == "scheme_attribute";
            const bool whiteSpaceInAttribute = attribute && c.text.find_first_of("\t\n\r") != std::string::npos;
            EXPECT_EQ(written.canonical.has_value(), !whiteSpaceInAttribute);
            expectSamePaths(written);
        }
    }
}

QString textOfChildId(const XEl& e)
{
    if (!e.name.endsWith(u"AdditionalDocumentReference"))
        return {};
    for (const auto& c : e.children) {
        if (c && c->name.endsWith(u":ID"))
            return c->text.value_or(QString());
    }
    return {};
}

// A parsed document as an element tree: element-only content as children,
// text-only content as text (white-space text between elements and comments
// are the serializer's to write).
XEl treeOf(const xmlNode* node, bool root)
{
    XEl e;
    const auto str = [](const xmlChar* s) { return QString::fromUtf8(reinterpret_cast<const char*>(s)); };
    e.name = node->ns && node->ns->prefix ? str(node->ns->prefix) + u':' + str(node->name) : str(node->name);
    for (const xmlNs* ns = node->nsDef; ns; ns = ns->next)
        e.attributes.append({ns->prefix ? QStringLiteral("xmlns:") + str(ns->prefix) : QStringLiteral("xmlns"), str(ns->href)});
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
        const QString name = a->ns && a->ns->prefix ? str(a->ns->prefix) + u':' + str(a->name) : str(a->name);
        e.attributes.append({name, str(value)});
        xmlFree(value);
    }
    bool hasElements = false;
    for (const xmlNode* c = node->children; c; c = c->next)
        hasElements = hasElements || c->type == XML_ELEMENT_NODE;
    if (hasElements) {
        for (const xmlNode* c = node->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE)
                continue;
            XEl child = treeOf(c, false);
            // Signing starts from an unsigned invoice.
            if (root && (child.name.endsWith(u"UBLExtensions") || textOfChildId(child) == u"QR"))
                continue;
            e.children.push_back(std::move(child));
        }
    } else {
        e.text = QString::fromStdString(textOf(node));
    }
    return e;
}

TEST(WrittenInvoiceTest, TaxAuthoritySamplesSignTheSameWithoutParsing)
{
    EINVOICE_REQUIRE_VECTORS(dir);
    QStringList files;
    for (const char* folder : {"sdk-3.4/samples", "sdk-3.2.7/samples"}) {
        const QDir d(dir + u'/' + QLatin1String(folder));
        for (const QString& f : d.entryList({QStringLiteral("*.xml")}, QDir::Files))
            files << d.filePath(f);
    }
    const QDir cases(dir + QStringLiteral("/c14n-cases"));
    for (const QString& c : cases.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        files << cases.filePath(c + QStringLiteral("/input.xml"));
    ASSERT_GE(files.size(), 25);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const XmlDocument doc = parseXmlUtf8(test::readFile(file));
        const WrittenInvoice written = writeInvoiceTree(treeOf(doc.root(), true));
        expectSamePaths(written);
        // Alternative prefixes, default namespaces and the rest are settled
        // by the writer; a namespace declared below the root is left to a parse.
        if (!file.contains(QStringLiteral("explicit-default-namespace"))) {
            EXPECT_TRUE(written.canonical.has_value());
        }
    }
}

} // namespace
} // namespace einvoice
