/*
 * Checks that reading a product straight from a row's text gives the same product as parsing the
 * row to JSON and reading it from there. Each reader runs inside outcome(), which turns the
 * product or the error into one line of text, so that two results can be compared and a difference
 * read at a glance. A table of fixed rows pins down the expected lines, random rows compare the
 * two readers with each other, and a last test places rows right before unreadable memory.
 */
#include "sell/catalog_build.h"

#include "core/errors.h"
#include "core/json_read.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string>

namespace pos {
namespace {

// Names the row in error messages. outcome() looks for exactly this text, so both readers have to
// be given it, or a rightly reported error would come out as an unexpected one.
const QString kWhat = QStringLiteral("a catalog row of products");

// The quotes keep an absent text apart from an empty one and from the word itself: none, '' and
// 'none' are three different results.
QString opt(const std::optional<QString>& text)
{
    return text ? QStringLiteral("'") + *text + QStringLiteral("'") : QStringLiteral("none");
}

// Numbers need no quotes, since no number can be mistaken for "none".
QString opt(const std::optional<qint64>& n)
{
    return n ? QString::number(*n) : QStringLiteral("none");
}

// The product as one text, naming only what differs from a blank product
// ("(blank)" when nothing does): "not sold" for none, "unreadable" for the
// error a text that is not JSON gives (its message names the row and it
// carries the text), "not an object" for JSON that is not an object.
template <typename Read>
QString outcome(std::string_view text, Read read)
{
    // The reading happens in here, so that an error from either reader is caught and becomes text
    // as well. The text argument itself is only used to check what an error carries.
    try {
        const std::optional<Product> p = read();
        if (!p)
            return QStringLiteral("not sold");
        QStringList parts;
        // Leaves out a member that equals its blank value. A missing member and one sent with the
        // blank value therefore look the same, which keeps the expected lines short.
        const auto add = [&parts](const char* name, const QString& value, const QString& blank) {
            if (value != blank)
                parts << QString::fromLatin1(name) + QLatin1Char('=') + value;
        };
        const QString none = QStringLiteral("none");
        add("id", p->id, {});
        add("sku", p->sku, {});
        add("name_ar", p->nameAr, {});
        add("name_en", opt(p->nameEn), none);
        add("type", p->type, {});
        // The blank here is the plain word none and not an absent value, because tracking is an
        // ordinary text. A serial-tracked product shows as tracking=serial without quotes.
        add("tracking", p->tracking, none);
        if (p->isWeighted)
            parts << QStringLiteral("weighed");
        add("base_unit", opt(p->baseUnitId), none);
        add("category", opt(p->categoryId), none);
        // The price is compared as text, so "0" is left out while "0.00" would be shown.
        add("price", p->salePrice, QStringLiteral("0"));
        add("min_price", opt(p->minSalePrice), none);
        // The category is shown by its enum number. Category and rate are tied together: the row
        // with tax_category "Z" and tax_rate "5" is expected to give tax=1 and rate=0, so the rate
        // sent does not survive.
        add("tax", QString::number(int(p->tax.category())), QStringLiteral("0"));
        add("rate", p->tax.percent(), QStringLiteral("15"));
        add("exemption", opt(p->tax.exemptionCode()), none);
        // Entries are added in order and without comparing them to a blank, so an empty barcode
        // object still shows, as "barcode /none/none". Dropped or reordered entries change the
        // line.
        for (const BarcodeEntry& b : p->barcodes)
            parts << QStringLiteral("barcode ") + b.code + QLatin1Char('/') + opt(b.unitId) + QLatin1Char('/') + opt(b.variantId);
        for (const ProductUnit& u : p->units)
            parts << QStringLiteral("unit ") + u.unitId + QLatin1Char('/') + u.factor + QLatin1Char('/') + opt(u.salePrice);
        add("calories", opt(p->calories), none);
        add("caffeine", opt(p->caffeineMg), none);
        if (!p->allergens.isEmpty())
            parts << QStringLiteral("allergens ") + p->allergens.join(QLatin1Char('|'));
        if (p->highSalt)
            parts << QStringLiteral("salty");
        add("prep", opt(p->prepTimeMin), none);
        return parts.isEmpty() ? QStringLiteral("(blank)") : parts.join(QStringLiteral(" ; "));
    } catch (const FormatError& e) {
        // The error has to carry the whole text of the row, so a source that is cut short or taken
        // from another row is not accepted as "unreadable".
        const QString source = QString::fromUtf8(text.data(), qsizetype(text.size()));
        if (e.message().startsWith(kWhat + QStringLiteral(" is not valid JSON: ")) && e.source() == source)
            return QStringLiteral("unreadable");
        // Any other error is spelled out in full. It matches no expected line, so the failing test
        // shows the message itself.
        return QStringLiteral("FormatError ") + e.message() + QStringLiteral(" from ") + e.source();
    } catch (const TypeError& e) {
        // Valid JSON of the wrong kind must be told apart from broken JSON, which is why the two
        // errors are different types with different lines.
        if (e.message() == kWhat + QStringLiteral(" is not a JSON object"))
            return QStringLiteral("not an object");
        return QStringLiteral("TypeError ") + e.message();
    }
}

// A row's text and the product it gives, read without a branch and in
// branch "b1" (the same unless the row says otherwise).
struct RowCase {
    // Owned text and not a pointer, because the nesting cases are put together at run time.
    std::string text;
    const char* product;
    // Null means that the branch makes no difference, and the test then expects the first line for
    // both readings.
    const char* inBranch = nullptr;
};

// Every shape a back office might send, the unusual ones too, and texts that
// are not rows. Where the row is JSON, the row readers on the parsed row give
// the same product.
TEST(ProductFromText, RowsGiveTheirProducts)
{
    // Some rules the rows pin down: only a JSON false stops a sale, so "sellable":"false" is still
    // sold, while any archived_at but null does stop it, even false or {}. A repeated member
    // counts with its last value, so b1 given as "1" and then "2" costs 2. A branch price of null
    // leaves the sale price of 10 in place. Whole numbers are cut from fractions, 80.9 to 80,
    // while "12x", 1e300 and true give none. An empty list of branches limits nothing.
    std::vector<RowCase> cases = {
        {R"({"id":"p1","sku":"SKU-1","name_ar":"حليب 1","name_en":"milk","type":"stocked","sale_price":"2.50",
            "category_id":"c1","base_unit_id":"pc","tax_category":"S","tax_rate":"15",
            "barcodes":[{"code":"6281000"},{"code":"BOX1","unitId":"box"}],
            "units":[{"unitId":"box","factor":"12"}],"archived_at":null,"updated_at":"2026-01-01"})",
         "id=p1 ; sku=SKU-1 ; name_ar=حليب 1 ; name_en='milk' ; type=stocked ; base_unit='pc' ; category='c1' ; price=2.50 ; barcode 6281000/none/none ; barcode BOX1/'box'/none ; unit box/12/none"},
        {R"({"id":12,"sku":1e2,"name_ar":-3,"sale_price":12,"tax_rate":15.5,"min_sale_price":0.1,
            "calories":"120","caffeine_mg":80.9,"prep_time_min":-3,"type":18446744073709551615})",
         "id=12 ; sku=100.0 ; name_ar=-3 ; type=18446744073709551615 ; price=12 ; min_price='0.1' ; rate=15.5 ; calories=120 ; caffeine=80 ; prep=-3"},
        {R"({"id":"p","calories":"12x","caffeine_mg":1e300,"prep_time_min":true,"tax_category":"Z","tax_rate":"5",
            "exemption_code":"VATEX-SA-29"})",
         "id=p ; tax=1 ; rate=0 ; exemption='VATEX-SA-29'"},
        {R"({"id":"p","sellable":false})",
         "not sold"},
        {R"({"id":"p","sellable":"false","is_weighted":true,"high_salt":"true"})",
         "id=p ; weighed"},
        {R"({"id":"p","sellable":{},"is_weighted":[true],"high_salt":{"a":true}})",
         "id=p"},
        {R"({"id":"p","archived_at":"2026-01-01"})",
         "not sold"},
        {R"({"id":"p","archived_at":false})",
         "not sold"},
        {R"({"id":"p","archived_at":{}})",
         "not sold"},
        {R"({"id":"p","archived_at":[]})",
         "not sold"},
        {R"({"id":"p","available_branches":["b1","b2"]})",
         "id=p"},
        {R"({"id":"p","available_branches":["b2"]})",
         "id=p", "not sold"},
        {R"({"id":"p","available_branches":[]})",
         "id=p"},
        {R"({"id":"p","available_branches":"b2"})",
         "id=p"},
        {R"({"id":"p","available_branches":{"b2":true}})",
         "id=p"},
        {R"({"id":"p","available_branches":[7,null,"b1"]})",
         "id=p"},
        {R"({"id":"p","available_branches":[["b1"]]})",
         "id=p", "not sold"},
        {R"({"id":"p","sale_price":"10","branch_prices":{"b1":"9.50","b2":"8"}})",
         "id=p ; price=10", "id=p ; price=9.50"},
        {R"({"id":"p","sale_price":"10","branch_prices":{"b1":9.5}})",
         "id=p ; price=10", "id=p ; price=9.5"},
        {R"({"id":"p","sale_price":"10","branch_prices":{"b1":null}})",
         "id=p ; price=10"},
        {R"({"id":"p","sale_price":"10","branch_prices":{"b1":""}})",
         "id=p ; price=10", "id=p"},
        {R"({"id":"p","sale_price":"10","branch_prices":{"b2":{"deep":[1]}}})",
         "id=p ; price=10"},
        {R"({"id":"p","sale_price":"10","branch_prices":{"b1":{"deep":[1]}}})",
         "id=p ; price=10", "id=p ; price={\"deep\":[1]}"},
        {R"({"id":"p","sale_price":"10","branch_prices":{"b1":"1","b1":"2"}})",
         "id=p ; price=10", "id=p ; price=2"},
        {R"({"id":"p","sale_price":"10","branch_prices":["b1"]})",
         "id=p ; price=10"},
        {R"({"id":"p","sale_price":"","branch_prices":"b1"})",
         "id=p"},
        {R"({"id":"p","barcodes":[{"code":2,"unitId":"box","variantId":null},"x",[1],{"code":"c","code":"d"},
            {"other":{"deep":[1,{"x":2}]}},{}]})",
         "id=p ; barcode 2/'box'/none ; barcode d/none/none ; barcode /none/none ; barcode /none/none"},
        {R"({"id":"p","barcodes":[{"code":{"a":1}}]})",
         "id=p ; barcode {\"a\":1}/none/none"},
        {R"({"id":"p","barcodes":{"code":"1"},"units":"box"})",
         "id=p"},
        {R"({"id":"p","units":[{"unitId":"box","factor":12,"salePrice":"5"},{"factor":"x"},{"unitId":["a"]}]})",
         "id=p ; unit box/12/'5' ; unit /x/none ; unit [\"a\"]//none"},
        {R"({"id":"p","allergens":["nuts",1,true,null,2.5]})",
         "id=p ; allergens nuts|1|true||2.5"},
        {R"({"id":"p","allergens":[{"a":1}]})",
         "id=p ; allergens {\"a\":1}"},
        {R"({"id":"p","allergens":"nuts"})",
         "id=p"},
        {R"({"id":"p","name_ar":"a","name_ar":"b","barcodes":[{"code":"1"}],"barcodes":{},"units":{},
            "units":[{"unitId":"u","factor":"2"}],"archived_at":"x","archived_at":null})",
         "id=p ; name_ar=b ; unit u/2/none"},
        {R"({"id":"p","extra":{"a":[{"b":[1,2,{"c":null}]}],"d":"e"},"more":[[[]]]})",
         "id=p"},
        {R"({"id":"p","name_ar":"\u062d\u0644\u064a\u0628 \"x\" \\ \/ \ud83d\ude00","name_en":null,"tracking":"serial"})",
         "id=p ; name_ar=حليب \"x\" \\ / 😀 ; tracking=serial"},
        {R"({"id":"p","name_en":"","tracking":null,"type":{"x":1}})",
         "id=p ; name_en='' ; type={\"x\":1}"},
        {R"({"id":"p","calories":[],"sku":["a"]})",
         "id=p ; sku=[\"a\"]"},
        {R"({})",
         "(blank)"},
        {" \x09""\x0d""\x0a""{ \"id\" :\x09""\"p\" ,\x0a""\"barcodes\" : [ { \"code\" : \"1\" } , { } ] , \"units\" : [ ] } \x0a""",
         "id=p ; barcode 1/none/none ; barcode /none/none"},
        {R"({"id":"p","calories":-0,"caffeine_mg":0,"prep_time_min":999999999999999999})",
         "id=p ; calories=0 ; caffeine=0 ; prep=999999999999999999"},
        {R"({"id":"p","calories":-999999999999999999,"caffeine_mg":1000000000000000000,"prep_time_min":-9223372036854775808})",
         "id=p ; calories=-999999999999999999 ; caffeine=1000000000000000000 ; prep=-9223372036854775808"},
        {R"({"id":"p","calories":9223372036854775807,"caffeine_mg":9223372036854775808,"sku":12345678901234567890})",
         "id=p ; sku=12345678901234567890 ; calories=9223372036854775807"},
        {R"({"id":"p","calories":1.0,"caffeine_mg":1E2,"prep_time_min":-1e-2,"sku":0e0})",
         "id=p ; sku=0.0 ; calories=1 ; caffeine=100 ; prep=0"},
        {"{\"id\":\"\x7f"" \xc2""\x80"" \xdf""\xbf"" \xe0""\xa0""\x80"" \xed""\x9f""\xbf"" \xee""\x80""\x80"" \xf0""\x90""\x80""\x80"" \xf4""\x8f""\xbf""\xbf""\"}",
         "id=\x7f"" \xc2""\x80"" \xdf""\xbf"" \xe0""\xa0""\x80"" \xed""\x9f""\xbf"" \xee""\x80""\x80"" \xf0""\x90""\x80""\x80"" \xf4""\x8f""\xbf""\xbf"""},
        {R"({"id":"p","name_ar":"ماء 1","allergens":[],"available_branches":[[]],"branch_prices":{}})",
         "id=p ; name_ar=ماء 1", "not sold"},
        // A byte order mark is not JSON text.
        {"\xef""\xbb""\xbf""{\"id\":\"p\"}",
         "unreadable"},
        {R"({"id":"p","calories":01})",
         "unreadable"},
        {R"({"id":"p","calories":-})",
         "unreadable"},
        {R"({"id":"p","calories":1-2})",
         "unreadable"},
        {R"({"id":"p","calories":+1})",
         "unreadable"},
        {R"({"id":"p","calories":.5})",
         "unreadable"},
        {R"({"id":"p","sellable":tru})",
         "unreadable"},
        {R"({"id":"p","sellable":nul})",
         "unreadable"},
        {R"({"id":"p","sellable":truex})",
         "unreadable"},
        {R"({"id":"p","sellable":True})",
         "unreadable"},
        {R"({"id":"p" "sku":"s"})",
         "unreadable"},
        {R"({"id" "p"})",
         "unreadable"},
        {R"({"id":"p",,"sku":"s"})",
         "unreadable"},
        {R"({"id":"p","barcodes":[1,]})",
         "unreadable"},
        {R"({"id":"p","barcodes":[,1]})",
         "unreadable"},
        {R"({"id":"p","barcodes":[1 2]})",
         "unreadable"},
        {R"({"id":"p"}})",
         "unreadable"},
        {R"({"id":"p"/* note */})",
         "unreadable"},
        {R"({'id':'p'})",
         "unreadable"},
        {R"({id:"p"})",
         "unreadable"},
        {R"({"id":"p")",
         "unreadable"},
        {R"({"id":"p)",
         "unreadable"},
        {R"({"id":)",
         "unreadable"},
        {R"({"id")",
         "unreadable"},
        {R"({)",
         "unreadable"},
        {"{\"id\":\"\xc0""\x80""\"}",
         "unreadable"},
        {"{\"id\":\"\xc1""\xbf""\"}",
         "unreadable"},
        {"{\"id\":\"\xe0""\x9f""\xbf""\"}",
         "unreadable"},
        {"{\"id\":\"\xed""\xa0""\x80""\"}",
         "unreadable"},
        {"{\"id\":\"\xf0""\x8f""\xbf""\xbf""\"}",
         "unreadable"},
        {"{\"id\":\"\xf4""\x90""\x80""\x80""\"}",
         "unreadable"},
        {"{\"id\":\"\xf5""\x80""\x80""\x80""\"}",
         "unreadable"},
        {"{\"id\":\"\xc2""\"}",
         "unreadable"},
        {"{\"id\":\"\xe1""\x80""\"}",
         "unreadable"},
        {"{\"id\":\"\x80""\"}",
         "unreadable"},
        {"{\"id\":\"a\x09""b\"}",
         "unreadable"},
        {R"()",
         "unreadable"},
        {R"(not json)",
         "unreadable"},
        {R"([1,2])",
         "not an object"},
        {R"("text")",
         "not an object"},
        {R"(12)",
         "not an object"},
        {R"(null)",
         "not an object"},
        {R"({"id":"p"} x)",
         "unreadable"},
        {R"({"id":"p","price":1e400})",
         "unreadable"},
        {R"({"id":"p",})",
         "unreadable"},
        {"{\"id\":\"\xff""\"}",
         "unreadable"},
        {"{\"id\":\"a\x01""\"}",
         "unreadable"},
        {R"({"id":"p","extra":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]})",
         "id=p"},
        {R"({"id":"p","extra":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]})",
         "unreadable"},

        // Escapes past the basic plane: a surrogate pair is one character, a
        // lone surrogate is no character at all.
        {R"({"id":"\uDBFF\uDFFF","sku":"\ud83d\ude00x"})",
         "id=\xf4\x8f\xbf\xbf ; sku=\xf0\x9f\x98\x80x"},
        {R"({"id":"\ud800"})",
         "unreadable"},
        {R"({"id":"\udc00"})",
         "unreadable"},
        {R"({"id":"\ud800\u0041"})",
         "unreadable"},
        {R"({"id":"\udc00\ud800"})",
         "unreadable"},
        {R"({"id":"a\u0000b","sku":"\x"})",
         "unreadable"},
        // Fractions longer than a double holds are read from their text as
        // the JSON library reads them: the nearest double, never another.
        {R"({"id":"p","sale_price":0.1234567890123456789012,"sku":0.1000000000000000055511151231257827,
            "min_sale_price":0.99999999999999999999999,"calories":12.99999999999999999999999,"name_ar":1e-400,
            "type":-0.000000000000000000000000000000000000000000000000000000000000000000000000000001})",
         "id=p ; sku=0.1 ; name_ar=0.0 ; type=-1e-78 ; price=0.12345678901234568 ; min_price='1.0' ; calories=13"},
        {R"({"id":"p","sale_price":123456789012345678901234567890.123456789012345678901234567890,
            "min_sale_price":2.2250738585072011e-308,"sku":4.9406564584124654e-324,"name_ar":1.7976931348623157e308})",
         "id=p ; sku=5e-324 ; name_ar=1.7976931348623157e+308 ; price=1.2345678901234568e+29 ; min_price='2.225073858507201e-308'"},
        // Integers past 64 bits are doubles.
        {R"({"id":"p","sku":18446744073709551616,"calories":-9223372036854775809,"prep_time_min":12345678901234567890123})",
         "id=p ; sku=1.8446744073709552e+19"},
    };
    // Nesting at the limit inside a member nobody reads, and one level past it.
    for (const int depth : {kJsonMaxDepth - 1, kJsonMaxDepth}) {
        // The row's own object takes one level. With kJsonMaxDepth - 1 brackets the deepest one
        // sits exactly at the limit and the row is read; one bracket more and the whole row is
        // unreadable, although nobody reads the member.
        cases.push_back({R"({"id":"p","extra":)" + std::string(size_t(depth), '[') + std::string(size_t(depth), ']') + "}",
                         depth < kJsonMaxDepth ? "id=p" : "unreadable"});
    }

    for (const RowCase& row : cases) {
        // Every row is read twice, because the branch decides on availability and on price. A row
        // without branch members must come out the same both times.
        for (const std::optional<QString>& branch : {std::optional<QString>(), std::optional(QStringLiteral("b1"))}) {
            SCOPED_TRACE(row.text + " in branch " + branch.value_or(QStringLiteral("none")).toStdString());
            // The second line only applies when a branch is given and the row has one. In the
            // other three combinations the general line is expected.
            const std::string expected = branch && row.inBranch ? row.inBranch : row.product;
            const QString got = outcome(row.text, [&] { return catalog_build::productFromText(row.text, branch, kWhat); });
            EXPECT_EQ(got.toStdString(), expected);
            // Rows that are "not sold" go through the second reader too. Only the texts that give
            // no JSON object are left to the first reader alone.
            if (expected != "unreadable" && expected != "not an object") {
                // Parsing stays inside the callback, so an error from parseJsonObject would also
                // end up as a line and fail the comparison instead of ending the test.
                const QString parsed =
                    outcome(row.text, [&] { return Product::fromRow(parseJsonObject(row.text, kWhat), branch); });
                // Both readers are held to the same written line and not just to each other, so a
                // mistake they share still shows.
                EXPECT_EQ(parsed.toStdString(), expected);
            }
        }
    }
}

// Rows put together at random from the members the readers know, values of
// every shape and repeated members, against the same yardstick.
TEST(ProductFromText, RandomRowsGiveWhatTheRowReadersGive)
{
    // Members that the readers take as single values, with "extra" among them as one that has to
    // be skipped.
    const char* const keys[] = {"archived_at", "sellable", "sale_price", "id", "sku", "name_ar", "name_en", "type",
                                "tracking", "is_weighted", "base_unit_id", "category_id", "min_sale_price",
                                "tax_category", "tax_rate", "exemption_code", "calories", "caffeine_mg", "high_salt",
                                "prep_time_min", "extra"};
    // Members read as a list or an object, kept apart so that the loop below can give them nested
    // values more often.
    const char* const listKeys[] = {"available_branches", "branch_prices", "barcodes", "units", "allergens"};
    // One pool for all nested objects: the first names belong to barcodes and units, b1 and b2 to
    // branch prices, and x to nothing. Names therefore also turn up where they do not belong, as
    // with a factor inside a barcode.
    const char* const innerKeys[] = {"code", "unitId", "variantId", "factor", "salePrice", "b1", "b2", "x"};
    const char* const scalars[] = {"null", "true", "false", "0", "-7", "18446744073709551615", "2.5", "-1e3",
                                   R"("")", R"("b1")", R"("12")", R"("S")", R"("Z")", R"("x\u0041")", R"("حليب")"};
    // The fixed seed gives the same rows on each run, so a failure can be repeated. The draws use
    // the remainder of the raw numbers, which the standard fixes for this engine; its
    // distributions may differ between libraries.
    std::mt19937 rng(20261218);
    // Takes the array by reference, as std::size needs its length and a plain pointer has lost it.
    const auto pick = [&rng](const auto& list) { return list[rng() % std::size(list)]; };
    // True for remainders below the chance: with 40 these are 0 to 39, so 40 draws in a hundred.
    const auto percent = [&rng](unsigned chance) { return rng() % 100 < chance; };
    // A value nested at most depth levels deep, a scalar as often as not.
    std::function<std::string(int)> value = [&](int depth) -> std::string {
        // Depth 0 always gives a scalar, which ends the recursion. Above that, half of the draws
        // stop early.
        if (depth == 0 || percent(50))
            return pick(scalars);
        const bool list = percent(50);
        std::string out(1, list ? '[' : '{');
        // From none to three entries, so empty lists and objects come up as well.
        const unsigned count = rng() % 4;
        for (unsigned i = 0; i < count; ++i) {
            if (i > 0)
                out += ',';
            // Names are drawn anew for each entry, so an object can repeat one and the last-value
            // rule is tested at this level too.
            if (!list)
                out += std::string("\"") + pick(innerKeys) + "\":";
            out += value(depth - 1);
        }
        out += list ? ']' : '}';
        return out;
    };

    for (int row = 0; row < 3000; ++row) {
        std::string text = "{";
        // From none to eleven members. None gives {}, the blank product.
        const unsigned members = rng() % 12;
        for (unsigned i = 0; i < members; ++i) {
            if (i > 0)
                text += ',';
            // Lists and objects mostly under the members read as such.
            const bool listMember = percent(40);
            text += std::string("\"") + (listMember ? pick(listKeys) : pick(keys)) + "\":";
            // The condition covers both parts of the "or": a list member always takes value(3),
            // any other does so one time in ten. As value() itself gives a scalar half the time,
            // about one in twenty of the plain members ends up with a list or object.
            text += listMember || percent(10) ? value(3) : pick(scalars);
        }
        text += '}';
        for (const std::optional<QString>& branch : {std::optional<QString>(), std::optional(QStringLiteral("b1"))}) {
            SCOPED_TRACE(text);
            // The reader that goes through parsed JSON sets the expectation here, as there is no
            // written line for a random row.
            const QString expected = outcome(text, [&] { return Product::fromRow(parseJsonObject(text, kWhat), branch); });
            const QString got = outcome(text, [&] { return catalog_build::productFromText(text, branch, kWhat); });
            // Stops at the first difference, with the row's text in the trace, where the table
            // test goes on to report each failing row.
            ASSERT_EQ(got.toStdString(), expected.toStdString());
        }
    }
}

// The parser reads some bytes past the end of what it is handed: a row is
// read from a copy with room after it, never from the caller's text. Here
// the text ends where readable memory ends, so a read past it faults.
TEST(ProductFromText, ARowThatEndsWhereMemoryEndsIsReadFromACopy)
{
    // Protection works on whole pages and their size depends on the system, so it is asked for at
    // run time.
    const std::size_t pageSize = std::size_t(sysconf(_SC_PAGESIZE));
    // Two pages in one mapping, so that the second is certain to follow directly after the first.
    void* const mapped = mmap(nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* const base = static_cast<char*>(mapped);
    // From here on, touching the first byte of the second page ends the process. The first page
    // stays writable for the rows.
    ASSERT_EQ(mprotect(base + pageSize, pageSize, PROT_NONE), 0);
    // Different ways to reach the end: a closed object, a long fraction, a list that is not a row,
    // and a string with no closing quote, where a scanner would go on looking. Each must be
    // shorter than a page, since it is placed in the first one.
    const std::string rows[] = {
        R"({"id":"p1","sale_price":2.5,"barcodes":[{"code":"6281000"}]})",
        R"({"id":"p1","sale_price":0.1234567890123456789012})",
        R"([1,2,3])",
        R"({"id":"p1","sku":"abc)", // cut off where memory ends
    };
    for (const std::string& row : rows) {
        SCOPED_TRACE(row);
        // Puts the row's last byte on the last byte of the page. With pages of 4096 bytes, the 7
        // bytes of [1,2,3] fill 4089 to 4095, and 4096 is already out of reach.
        char* const at = base + pageSize - row.size();
        std::memcpy(at, row.data(), row.size());
        // The length is given because no terminating zero was copied; there is no room for one.
        const std::string_view text(at, row.size());
        const QString got = outcome(text, [&] { return catalog_build::productFromText(text, std::nullopt, kWhat); });
        // outcome() gives some text on every path, so this only confirms that the call returned.
        // The real test is that the read did not fault.
        EXPECT_FALSE(got.isEmpty());
    }
    // Releases both pages with the length they were mapped with. The views into them ended with
    // the loop.
    munmap(mapped, 2 * pageSize);
}

} // namespace
} // namespace pos
