/*
 * Checks the way from an invoice input map to UBL XML text, from the smallest step up: decimal
 * texts, then escaping and serialising of elements, then whole documents. The document tests share
 * write(), which edits a fresh sample map and runs it through EInvoiceInput and buildInvoiceXml.
 * Most then search the text for fragments with their line breaks and indents, so a change of
 * layout fails them as well as a change of content. Bad decimals must surface as FormatError, in
 * several tests with the exact message.
 */
#include "einvoice/ubl_writer.h"

#include "einvoice/c14n.h"
#include "einvoice/decimal_text.h"
#include "einvoice/errors.h"
#include "einvoice/xml_writer.h"
#include "support.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace einvoice {
namespace {

// Each call starts from a new sample map, so one edit cannot leak into the next. Exceptions from
// reading the input or from writing pass through to the test, which is what the refusal cases rely
// on.
QString write(const std::function<void(InputMap&)>& edit, int lines = 2)
{
    InputMap m = test::sampleInputMap(lines);
    edit(m);
    return buildInvoiceXml(EInvoiceInput::fromJson(m));
}

TEST(DecimalTextTest, FormatsAndRejects)
{
    struct Case
    {
        const char* text;
        // Fewest decimals in the result; shorter fractions are padded with zeros up to this count.
        int least;
        // Most decimals allowed, counted after trailing zeros are dropped.
        int most;
        const char* expected;
    };
    // With 2 and 2, "1.500" passes because its last zero does not count, and one zero stays as
    // padding: "1.50". With 0 and 6, "2.0000" loses the point too and becomes "2". A plus sign,
    // leading zeros and the minus of a zero amount disappear.
    const Case ok[] = {
        {"5", 2, 2, "5.00"},         {"0.5", 2, 2, "0.50"},     {"-12", 2, 2, "-12.00"},  {"-0.00", 2, 2, "0.00"},
        {"1.500", 2, 2, "1.50"},     {"+7", 2, 2, "7.00"},      {"007.1", 2, 2, "7.10"},  {"12.5", 2, 6, "12.50"},
        {"1.234560", 2, 6, "1.23456"}, {"7", 2, 6, "7.00"},     {"2.0000", 0, 6, "2"},    {"0.250", 0, 6, "0.25"},
        {"1.2345", 0, 6, "1.2345"},  {"0.040", 2, 2, "0.04"},
    };
    for (const Case& c : ok) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trimmed(c.text, c.least, c.most, "amount"), c.expected);
    }
    // Digits are needed on both sides of a point, and nothing is trimmed or regrouped first. The
    // last entry is written in Arabic-Indic digits: only ASCII digits count.
    const char* bad[] = {".5", "1.", "", " 1", "1e3", "1,000", "--1", "1.2.3", "١٢"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        try {
            exact(QString::fromUtf8(text), 2);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("not a decimal string: \"%1\"").arg(QString::fromUtf8(text)));
        }
    }
    try {
        // A third decimal that is not zero is refused, never rounded. The call passes no field
        // name, and the message then says "amount".
        exact("1.005", 2);
        ADD_FAILURE() << "accepted";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), "amount 1.005 has more than 2 decimals");
    }
}

TEST(XmlWriterTest, SerialisesTextShortAndNestedForms)
{
    // A nullopt child stands for an optional part that is absent and leaves no trace. An element
    // with empty text and one whose children are all absent both take the short form, as c and d
    // show.
    const XEl root = el("a", XChildren{el("b", "x & <y>", {{"k", "\"q\" 'a'"}}), std::nullopt, el("c", ""),
                                       el("d", XChildren{std::nullopt}), el("e", XChildren{el("f", "1")})});
    // Double quotes are escaped in the attribute while apostrophes stay, and no line feed follows
    // the root's end tag.
    EXPECT_EQ(serialize(root), "<a>\n"
                               "    <b k=\"&quot;q&quot; 'a'\">x &amp; &lt;y&gt;</b>\n"
                               "    <c/>\n"
                               "    <d/>\n"
                               "    <e>\n"
                               "        <f>1</f>\n"
                               "    </e>\n"
                               "</a>");
    // Trims what JavaScript's trim does, including the no-break space, the ideographic space and
    // U+FEFF.
    EXPECT_EQ(jsTrim(QString::fromUtf16(u"\u00A0\u3000 x y\t\uFEFF")), "x y");
    // U+0085 must stay, although QString::trimmed would remove it, so the two cannot be swapped.
    EXPECT_EQ(jsTrim(QString::fromUtf16(u"\u0085x")), QString::fromUtf16(u"\u0085x"));
    // Both CR LF and a lone CR become one line feed, and the ends are trimmed.
    EXPECT_EQ(txt("a\r\nb\rc  "), "a\nb\nc");
}

TEST(XmlWriterTest, RemovesCharactersXmlDoesNotAllow)
{
    struct Case {
        const char* name;
        QString text;
        QString kept;
    };
    // The two halves of one surrogate pair. Together they are a valid character, alone neither may
    // appear in XML.
    const QChar high(char16_t(0xD83D));
    const QChar low(char16_t(0xDE00));
    // The literals are split after some hex escapes because following hex digits would otherwise
    // be read as part of the escape. The text with a NUL needs its length of 7 given, or it would
    // end at the NUL.
    const Case cases[] = {
        {"group separator", QStringLiteral("01\x1d" "10"), "0110"},
        {"escape and nul", QString::fromUtf16(u"a\x1b[0m\x00" u"b", 7), "a[0mb"},
        {"tab line feed carriage return stay", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"non-characters", QString::fromUtf16(u"x\uFFFEy\uFFFF"), "xy"},
        {"lone surrogates", QString(high) + "a" + QString(low), "a"},
        {"pair kept", QString(high) + QString(low), QString(high) + QString(low)},
        {"high surrogate last", QStringLiteral("a") + QString(high), "a"},
        {"arabic and U+FFFD stay", QString::fromUtf16(u"\u0645\uFFFD"), QString::fromUtf16(u"\u0645\uFFFD")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xmlChars(c.text), c.kept);
        // The added "&" puts an ordinary character right after the text, so a lone high surrogate
        // at the end must be dropped without taking its neighbour along.
        EXPECT_EQ(escText(c.text + "&"), escText(c.kept) + "&amp;");
        EXPECT_EQ(escAttr(c.text), escAttr(c.kept));
    }
    // Shows the order inside txt: forbidden characters go first, then the ends are trimmed. The
    // other way round, the spaces behind the control characters would survive.
    EXPECT_EQ(txt(QStringLiteral("\x1d Milk \x1d")), "Milk");
}

// Every text of the input, with a character XML does not allow put into it,
// still gives a well-formed document without that character (a text that
// must be a decimal is refused instead, as any other bad decimal).
TEST(UblWriterTest, EveryTextStaysWellFormed)
{
    // The sample has no buyer, notes or references, so they are added here to bring their texts
    // into the walk.
    InputMap base = test::sampleInputMap(2);
    base["buyer"] = {{"name", "Buyer"}, {"vatNumber", "300000000000003"}, {"otherId", {{"scheme", "CRN"}, {"value", "1"}}},
                     {"address", {{"street", "S"}, {"city", "C"}, {"country", "SA"}}}};
    base["notes"] = "note";
    base["poReference"] = "PO-1";
    base["contractNo"] = "C-1";
    std::vector<InputMap::json_pointer> texts;
    // Collects a pointer to each string in the map by descending through objects and arrays.
    // Numbers such as icv are passed over. It is a std::function because the lambda has to call
    // itself by name.
    const std::function<void(const InputMap&, const InputMap::json_pointer&)> walk = [&](const InputMap& v, const InputMap::json_pointer& at) {
        if (v.is_string())
            texts.push_back(at);
        else if (v.is_object())
            for (auto it = v.begin(); it != v.end(); ++it)
                walk(it.value(), at / it.key());
        else if (v.is_array())
            for (size_t i = 0; i < v.size(); ++i)
                walk(v[i], at / i);
    };
    walk(base, InputMap::json_pointer());
    // Guards against a walk that finds too little, which would let the loop below pass without
    // testing much.
    ASSERT_GT(texts.size(), 30u);
    int written = 0;
    for (const auto& at : texts) {
        SCOPED_TRACE(at.to_string());
        // Works on a copy, so exactly one text is damaged per round and the trace names it.
        InputMap m = base;
        const std::string text = m[at].get<std::string>();
        // Inserts U+001D, U+001B and U+FFFE (three bytes in UTF-8) after the first byte, so a
        // decimal "15" becomes a 1, the three characters and a 5. The min keeps the start within
        // an empty text, where substr would throw.
        m[at] = text.substr(0, 1) + "\x1d\x1b\xef\xbf\xbe" + text.substr(std::min<size_t>(1, text.size()));
        QString xml;
        try {
            xml = buildInvoiceXml(EInvoiceInput::fromJson(m));
        } catch (const FormatError&) {
            continue;
        }
        ++written;
        EXPECT_NO_THROW(parseXml(xml));
        EXPECT_FALSE(xml.contains(QChar(0x1D)) || xml.contains(QChar(0x1B)) || xml.contains(QChar(0xFFFE)));
    }
    // Refused texts are skipped above, so this makes sure that most of the work was not refused.
    EXPECT_GT(written, 20);
}

TEST(UblWriterTest, DocumentShape)
{
    // Each edit aims at one rule checked below: a blank number, a currency in small letters,
    // markup in a name, a Windows line break, and a quantity and price with too many or too few
    // decimals.
    const QString xml = write([](InputMap& m) {
        m["number"] = "   ";
        m["currency"] = "sar";
        m["seller"]["name"] = "A & <B>";
        m["notes"] = "first\r\nsecond";
        m["lines"][0]["quantity"] = "0.5000";
        m["lines"][1]["netUnitPrice"] = "10";
    });
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Invoice xmlns=\"urn:oasis:names:"));
    EXPECT_TRUE(xml.endsWith("</cac:InvoiceLine>\n</Invoice>"));
    // A blank number still gives its element, only empty.
    EXPECT_TRUE(xml.contains("\n    <cbc:ID/>\n"));
    EXPECT_TRUE(xml.contains("<cbc:InvoiceTypeCode name=\"0200000\">388</cbc:InvoiceTypeCode>"));
    EXPECT_TRUE(xml.contains("<cbc:Note>first\nsecond</cbc:Note>"));
    EXPECT_TRUE(xml.contains("<cbc:DocumentCurrencyCode>SAR</cbc:DocumentCurrencyCode>"));
    EXPECT_FALSE(xml.contains("currencyID=\"sar\""));
    EXPECT_TRUE(xml.contains("<cbc:RegistrationName>A &amp; &lt;B&gt;</cbc:RegistrationName>"));
    // Without a buyer the customer party is still written, with an empty Party inside.
    EXPECT_TRUE(xml.contains("    <cac:AccountingCustomerParty>\n        <cac:Party/>\n    </cac:AccountingCustomerParty>"));
    EXPECT_TRUE(xml.contains("<cbc:InvoicedQuantity unitCode=\"PCE\">0.5</cbc:InvoicedQuantity>"));
    EXPECT_TRUE(xml.contains("<cbc:PriceAmount currencyID=\"SAR\">10.00</cbc:PriceAmount>"));
    EXPECT_TRUE(xml.contains("<cbc:AllowanceTotalAmount currencyID=\"SAR\">0.00</cbc:AllowanceTotalAmount>"));
    // The sample gives both totals as "0", yet only the allowance total is written; it has no
    // charges list.
    EXPECT_FALSE(xml.contains("ChargeTotalAmount"));
    EXPECT_FALSE(xml.contains("PayableRoundingAmount"));
    EXPECT_TRUE(xml.contains("<cbc:ID>ICV</cbc:ID>\n        <cbc:UUID>10</cbc:UUID>"));
    EXPECT_TRUE(xml.contains("    <cac:Signature>\n        <cbc:ID>urn:oasis:names:specification:ubl:signature:Invoice</cbc:ID>"));
    // The tax total in SAR comes first, the one with the breakdown second.
    EXPECT_LT(xml.indexOf("<cbc:TaxAmount currencyID=\"SAR\">"), xml.indexOf("<cac:TaxSubtotal>"));
    EXPECT_EQ(write([](InputMap&) {}), write([](InputMap&) {})); // stable output
}

// Every element template at once: an input with every optional part filled
// (buyer, delivery, references, payment means with an account, allowance and
// charge, an exemption, line and price discounts, item identifiers and a
// prepayment) against the text written out by hand, byte for byte.
TEST(UblWriterTest, EveryElementTemplateByteForByte)
{
    const QString json = test::dataText("full-invoice.json");
    ASSERT_FALSE(json.isEmpty());
    const QString expected = test::dataText("full-invoice.xml");
    // The data file must end right at the closing tag; a line feed added by an editor would break
    // the comparison.
    ASSERT_TRUE(expected.endsWith("</Invoice>"));
    const QString xml = buildInvoiceXml(EInvoiceInput::fromJson(InputMap::parse(json.toStdString())));
    if (xml != expected) {
        // Name the first differing line, which says more than two long texts.
        const QStringList got = xml.split(u'\n');
        const QStringList want = expected.split(u'\n');
        for (qsizetype i = 0; i < std::max(got.size(), want.size()); ++i) {
            const QString g = got.value(i, "<none>");
            const QString w = want.value(i, "<none>");
            ASSERT_EQ(g.toStdString(), w.toStdString()) << "line " << i + 1;
        }
    }
    EXPECT_EQ(xml, expected);
}

TEST(UblWriterTest, BlankNotesAndDecimalErrors)
{
    EXPECT_FALSE(write([](InputMap& m) { m["notes"] = " \t \r\n\t"; }).contains("Note"));
    // Quantities need no decimals but may have up to six: "1.0000" becomes 1, while "1.2345" is
    // kept whole.
    const QString xml = write([](InputMap& m) { m["lines"][0]["quantity"] = "1.0000"; m["lines"][1]["quantity"] = "1.2345"; });
    EXPECT_TRUE(xml.contains("<cbc:InvoicedQuantity unitCode=\"PCE\">1</cbc:InvoicedQuantity>"));
    EXPECT_TRUE(xml.contains("<cbc:InvoicedQuantity unitCode=\"PCE\">1.2345</cbc:InvoicedQuantity>"));
    struct Case
    {
        const char* name;
        std::function<void(InputMap&)> edit;
        const char* message;
    };
    // Amounts and tax rates allow two decimals, quantities and prices six, so 1.0000001 with its
    // seven is refused. The message names the kind of value. A leading space is refused as well
    // and shown in the quotes, while names are trimmed.
    const Case cases[] = {
        {"rounding", [](InputMap& m) { m["totals"]["rounding"] = "0.004"; }, "amount 0.004 has more than 2 decimals"},
        {"payable_blank", [](InputMap& m) { m["totals"]["payable"] = " 1.00"; }, "not a decimal string: \" 1.00\""},
        {"quantity", [](InputMap& m) { m["lines"][0]["quantity"] = "1.0000001"; },
         "quantity 1.0000001 has more than 6 decimals"},
        {"price", [](InputMap& m) { m["lines"][0]["netUnitPrice"] = "0.1234567"; },
         "price 0.1234567 has more than 6 decimals"},
        {"rate", [](InputMap& m) { m["lines"][0]["taxRate"] = "15.005"; }, "tax rate 15.005 has more than 2 decimals"},
        {"subtotal_rate", [](InputMap& m) { m["totals"]["subtotals"][0]["rate"] = "15%"; },
         "not a decimal string: \"15%\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            write(c.edit);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(UblWriterTest, PaymentMeansOfNotes)
{
    // The credit note has a reason but no payment means, so an entry with code 1 is written to
    // carry the reason.
    const QString credit = write([](InputMap& m) {
        m["typeCode"] = "381";
        m["paymentMeans"] = InputMap::array();
        m["reason"] = "Returned goods";
        m["billingReference"] = {{"number", "SME00009"}, {"issueDate", "2024-02-28"}};
    });
    EXPECT_TRUE(credit.contains("<cac:PaymentMeans>\n        <cbc:PaymentMeansCode>1</cbc:PaymentMeansCode>\n"
                                "        <cbc:InstructionNote>Returned goods</cbc:InstructionNote>\n    </cac:PaymentMeans>"));
    EXPECT_TRUE(credit.contains("<cac:InvoiceDocumentReference>\n            <cbc:ID>SME00009</cbc:ID>\n"
                                "            <cbc:IssueDate>2024-02-28</cbc:IssueDate>"));
    const QString two = write([](InputMap& m) {
        m["typeCode"] = "383";
        m["reason"] = "Extra";
        m["paymentMeans"] = InputMap::array({{{"code", "10"}}, {{"code", "48"}, {"iban", "SA03"}}});
    });
    // The reason is written once, not repeated for each of the two payment means.
    EXPECT_EQ(two.count("<cbc:InstructionNote>"), 1);
    EXPECT_TRUE(two.contains("<cac:PayeeFinancialAccount>\n            <cbc:ID>SA03</cbc:ID>"));
    // With neither a reason nor payment means the element is left out altogether.
    EXPECT_FALSE(write([](InputMap& m) { m["paymentMeans"] = InputMap::array(); }).contains("PaymentMeans"));
}

TEST(UblWriterTest, TotalsLinesAndPrepayments)
{
    // Many optional parts are set at once. The prices of the first line agree: 10.5 gross less 0.5
    // discount is the sample's net price of 10.00.
    const QString xml = write([](InputMap& m) {
        m["totals"]["rounding"] = "0.040";
        m["charges"] = InputMap::array({{{"amount", "5"}, {"reason", "Delivery"}, {"taxCategory", "S"}, {"taxRate", "15"}}});
        m["lines"][0]["lineDiscount"] = "1";
        m["lines"][0]["priceDiscount"] = "0.5";
        m["lines"][0]["grossUnitPrice"] = "10.5";
        m["lines"][0]["gtin"] = "6291041500213";
        m["lines"][0]["unitCode"] = "KGM";
        m["prepayments"] = InputMap::array({{{"number", "P1"}, {"issueDate", "2024-01-01"}, {"issueTime", "09:00:00"},
                                              {"taxable", "100"}, {"tax", "15"}, {"taxCategory", "S"}, {"taxRate", "15"}}});
        m["flags"] = {{"export", true}};
        m["subtype"] = "01";
    });
    EXPECT_TRUE(xml.contains("<cbc:PayableRoundingAmount currencyID=\"SAR\">0.04</cbc:PayableRoundingAmount>"));
    // One charge of 5 was added but chargeTotal is still the sample's "0": the writer prints the
    // given total and does not add up the charges.
    EXPECT_TRUE(xml.contains("<cbc:ChargeTotalAmount currencyID=\"SAR\">0.00</cbc:ChargeTotalAmount>"));
    EXPECT_TRUE(xml.contains("<cbc:ChargeIndicator>true</cbc:ChargeIndicator>"));
    // No edit sets a reason code; the writer supplies 95 itself.
    EXPECT_TRUE(xml.contains("<cbc:AllowanceChargeReasonCode>95</cbc:AllowanceChargeReasonCode>"));
    EXPECT_TRUE(xml.contains("<cbc:BaseAmount currencyID=\"SAR\">10.50</cbc:BaseAmount>"));
    EXPECT_TRUE(xml.contains("<cbc:ID schemeID=\"GTIN\">6291041500213</cbc:ID>"));
    EXPECT_TRUE(xml.contains("unitCode=\"KGM\""));
    // Subtype 01 gives the first two digits, and the export flag sets the fifth.
    EXPECT_TRUE(xml.contains("name=\"0100100\""));
    // The prepayment becomes an invoice line of its own with quantity zero, numbered 3 after the
    // sample's two lines.
    EXPECT_TRUE(xml.contains("<cac:InvoiceLine>\n        <cbc:ID>3</cbc:ID>\n        <cbc:InvoicedQuantity unitCode=\"PCE\">0.00"));
    EXPECT_TRUE(xml.contains("<cbc:DocumentTypeCode>386</cbc:DocumentTypeCode>"));
    EXPECT_TRUE(xml.contains("<cbc:Name>Prepayment adjustment</cbc:Name>"));

    EXPECT_THROW(write([](InputMap& m) { m["totals"]["rounding"] = "0.004"; }), FormatError);
    EXPECT_THROW(write([](InputMap& m) { m["totals"]["payable"] = " 1.00"; }), FormatError);
    EXPECT_THROW(write([](InputMap& m) { m["lines"][0]["quantity"] = "1.0000001"; }), FormatError);
    EXPECT_THROW(write([](InputMap& m) { m["lines"][0]["taxRate"] = "15.005"; }), FormatError);
}

TEST(UblWriterTest, BuyerPartsOnlyWhenPresent)
{
    const QString xml = write([](InputMap& m) {
        m["buyer"] = {{"name", " Buyer Co "},
                      {"vatNumber", "300000000000003"},
                      {"otherId", {{"scheme", "NAT"}, {"value", "  "}}},
                      {"address", {{"street", "  "}, {"city", ""}}}};
    });
    // Cuts off everything before the customer, since the seller has elements of the same names. If
    // the customer were missing, indexOf would give -1 and mid the whole text, which the next
    // check refuses.
    const QString buyer = xml.mid(xml.indexOf("<cac:AccountingCustomerParty>"));
    // The tax scheme comes directly after Party, so nothing was written for the blank identifier
    // or the blank address.
    EXPECT_TRUE(buyer.startsWith("<cac:AccountingCustomerParty>\n        <cac:Party>\n            <cac:PartyTaxScheme>"));
    EXPECT_TRUE(buyer.contains("<cbc:RegistrationName>Buyer Co</cbc:RegistrationName>"));
    // The one identification and the one address left in the document are the seller's.
    EXPECT_EQ(xml.count("<cac:PartyIdentification>"), 1);
    EXPECT_EQ(xml.count("<cac:PostalAddress>"), 1);
}

} // namespace
} // namespace einvoice
