#include "sell/catalog_build.h"

#include "core/errors.h"
#include "core/json_read.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <random>
#include <string>

namespace pos {
namespace {

QString opt(const std::optional<QString>& text)
{
    return text ? QStringLiteral("'") + *text + QStringLiteral("'") : QStringLiteral("none");
}

QString opt(const std::optional<qint64>& n)
{
    return n ? QString::number(*n) : QStringLiteral("none");
}

// Every field of the product, or what was thrown, as one text.
template <typename Read>
QString outcome(Read read)
{
    try {
        const std::optional<Product> p = read();
        if (!p)
            return QStringLiteral("not sold");
        QStringList parts{p->id, p->sku, p->nameAr, opt(p->nameEn), p->type, p->tracking,
                          p->isWeighted ? QStringLiteral("weighed") : QStringLiteral("counted"), opt(p->baseUnitId),
                          opt(p->categoryId), p->salePrice, opt(p->minSalePrice),
                          QString::number(int(p->tax.category())), p->tax.percent(), opt(p->tax.exemptionCode())};
        for (const BarcodeEntry& b : p->barcodes)
            parts << QStringLiteral("barcode ") + b.code + QLatin1Char('/') + opt(b.unitId) + QLatin1Char('/') + opt(b.variantId);
        for (const ProductUnit& u : p->units)
            parts << QStringLiteral("unit ") + u.unitId + QLatin1Char('/') + u.factor + QLatin1Char('/') + opt(u.salePrice);
        parts << opt(p->calories) << opt(p->caffeineMg) << QStringLiteral("allergens ") + p->allergens.join(QLatin1Char('|'))
              << (p->highSalt ? QStringLiteral("salty") : QStringLiteral("-")) << opt(p->prepTimeMin);
        return parts.join(QStringLiteral(" ; "));
    } catch (const FormatError& e) {
        return QStringLiteral("FormatError ") + e.message() + QStringLiteral(" from ") + e.source();
    } catch (const TypeError& e) {
        return QStringLiteral("TypeError ") + e.message();
    }
}

// Reading a product straight from its row's text must give exactly what the
// row readers give for the parsed row, for every shape a back office might
// send, and fail with exactly the same error for a text that is not a row.
TEST(ProductFromText, GivesWhatTheRowReadersGiveForTheParsedRow)
{
    const char* const rows[] = {
        // The common row.
        R"({"id":"p1","sku":"SKU-1","name_ar":"حليب 1","name_en":"milk","type":"stocked","sale_price":"2.50",
            "category_id":"c1","base_unit_id":"pc","tax_category":"S","tax_rate":"15",
            "barcodes":[{"code":"6281000"},{"code":"BOX1","unitId":"box"}],
            "units":[{"unitId":"box","factor":"12"}],"archived_at":null,"updated_at":"2026-01-01"})",
        // Numbers where texts are read, and texts where numbers are.
        R"({"id":12,"sku":1e2,"name_ar":-3,"sale_price":12,"tax_rate":15.5,"min_sale_price":0.1,
            "calories":"120","caffeine_mg":80.9,"prep_time_min":-3,"type":18446744073709551615})",
        R"({"id":"p","calories":"12x","caffeine_mg":1e300,"prep_time_min":true,"tax_category":"Z","tax_rate":"5",
            "exemption_code":"VATEX-SA-29"})",
        // Flags: only the JSON booleans count.
        R"({"id":"p","sellable":false})",
        R"({"id":"p","sellable":"false","is_weighted":true,"high_salt":"true"})",
        R"({"id":"p","sellable":{},"is_weighted":[true],"high_salt":{"a":true}})",
        // Archived: anything but null.
        R"({"id":"p","archived_at":"2026-01-01"})",
        R"({"id":"p","archived_at":false})",
        R"({"id":"p","archived_at":{}})",
        R"({"id":"p","archived_at":[]})",
        // Branches.
        R"({"id":"p","available_branches":["b1","b2"]})",
        R"({"id":"p","available_branches":["b2"]})",
        R"({"id":"p","available_branches":[]})",
        R"({"id":"p","available_branches":"b2"})",
        R"({"id":"p","available_branches":{"b2":true}})",
        R"({"id":"p","available_branches":[7,null,"b1"]})",
        R"({"id":"p","available_branches":[["b1"]]})",
        R"({"id":"p","sale_price":"10","branch_prices":{"b1":"9.50","b2":"8"}})",
        R"({"id":"p","sale_price":"10","branch_prices":{"b1":9.5}})",
        R"({"id":"p","sale_price":"10","branch_prices":{"b1":null}})",
        R"({"id":"p","sale_price":"10","branch_prices":{"b1":""}})",
        R"({"id":"p","sale_price":"10","branch_prices":{"b2":{"deep":[1]}}})",
        R"({"id":"p","sale_price":"10","branch_prices":{"b1":{"deep":[1]}}})",
        R"({"id":"p","sale_price":"10","branch_prices":{"b1":"1","b1":"2"}})",
        R"({"id":"p","sale_price":"10","branch_prices":["b1"]})",
        R"({"id":"p","sale_price":"","branch_prices":"b1"})",
        // Lists of codes and units, with elements that are not objects.
        R"({"id":"p","barcodes":[{"code":2,"unitId":"box","variantId":null},"x",[1],{"code":"c","code":"d"},
            {"other":{"deep":[1,{"x":2}]}},{}]})",
        R"({"id":"p","barcodes":[{"code":{"a":1}}]})",
        R"({"id":"p","barcodes":{"code":"1"},"units":"box"})",
        R"({"id":"p","units":[{"unitId":"box","factor":12,"salePrice":"5"},{"factor":"x"},{"unitId":["a"]}]})",
        R"({"id":"p","allergens":["nuts",1,true,null,2.5]})",
        R"({"id":"p","allergens":[{"a":1}]})",
        R"({"id":"p","allergens":"nuts"})",
        // A later member of the same name replaces an earlier one.
        R"({"id":"p","name_ar":"a","name_ar":"b","barcodes":[{"code":"1"}],"barcodes":{},"units":{},
            "units":[{"unitId":"u","factor":"2"}],"archived_at":"x","archived_at":null})",
        // Members nobody reads, however deep.
        R"({"id":"p","extra":{"a":[{"b":[1,2,{"c":null}]}],"d":"e"},"more":[[[]]]})",
        // Texts, escapes, nulls.
        R"({"id":"p","name_ar":"\u062d\u0644\u064a\u0628 \"x\" \\ \/ \ud83d\ude00","name_en":null,"tracking":"serial"})",
        R"({"id":"p","name_en":"","tracking":null,"type":{"x":1}})",
        R"({"id":"p","calories":[],"sku":["a"]})",
        R"({})",
        // Spaces wherever JSON allows them; numbers at the edges of what fits
        // one kind or the other; texts in every length of UTF-8 sequence.
        " \t\r\n{ \"id\" :\t\"p\" ,\n\"barcodes\" : [ { \"code\" : \"1\" } , { } ] , \"units\" : [ ] } \n",
        R"({"id":"p","calories":-0,"caffeine_mg":0,"prep_time_min":999999999999999999})",
        R"({"id":"p","calories":-999999999999999999,"caffeine_mg":1000000000000000000,"prep_time_min":-9223372036854775808})",
        R"({"id":"p","calories":9223372036854775807,"caffeine_mg":9223372036854775808,"sku":12345678901234567890})",
        R"({"id":"p","calories":1.0,"caffeine_mg":1E2,"prep_time_min":-1e-2,"sku":0e0})",
        "{\"id\":\"\x7f \xc2\x80 \xdf\xbf \xe0\xa0\x80 \xed\x9f\xbf \xee\x80\x80 \xf0\x90\x80\x80 \xf4\x8f\xbf\xbf\"}",
        R"({"id":"p","name_ar":"ماء 1","allergens":[],"available_branches":[[]],"branch_prices":{}})",
        // Close to a row, but not one.
        "\xef\xbb\xbf{\"id\":\"p\"}",
        R"({"id":"p","calories":01})",
        R"({"id":"p","calories":-})",
        R"({"id":"p","calories":1-2})",
        R"({"id":"p","calories":+1})",
        R"({"id":"p","calories":.5})",
        R"({"id":"p","sellable":tru})",
        R"({"id":"p","sellable":nul})",
        R"({"id":"p","sellable":truex})",
        R"({"id":"p","sellable":True})",
        R"({"id":"p" "sku":"s"})",
        R"({"id" "p"})",
        R"({"id":"p",,"sku":"s"})",
        R"({"id":"p","barcodes":[1,]})",
        R"({"id":"p","barcodes":[,1]})",
        R"({"id":"p","barcodes":[1 2]})",
        R"({"id":"p"}})",
        R"({"id":"p"/* note */})",
        R"({'id':'p'})",
        R"({id:"p"})",
        "{\"id\":\"p\"",
        "{\"id\":\"p",
        "{\"id\":",
        "{\"id\"",
        "{",
        "{\"id\":\"p\"}\x00",
        "{\"id\":\"\xc0\x80\"}",
        "{\"id\":\"\xc1\xbf\"}",
        "{\"id\":\"\xe0\x9f\xbf\"}",
        "{\"id\":\"\xed\xa0\x80\"}",
        "{\"id\":\"\xf0\x8f\xbf\xbf\"}",
        "{\"id\":\"\xf4\x90\x80\x80\"}",
        "{\"id\":\"\xf5\x80\x80\x80\"}",
        "{\"id\":\"\xc2\"}",
        "{\"id\":\"\xe1\x80\"}",
        "{\"id\":\"\x80\"}",
        "{\"id\":\"a\tb\"}",
        // Not a row.
        "",
        "not json",
        "[1,2]",
        "\"text\"",
        "12",
        "null",
        R"({"id":"p"} x)",
        R"({"id":"p","price":1e400})",
        R"({"id":"p",})",
        "{\"id\":\"\xff\"}",
        "{\"id\":\"a\x01\"}",
    };
    std::vector<std::string> texts(std::begin(rows), std::end(rows));
    // Nesting at the limit inside a member nobody reads, and one level past it.
    for (const int depth : {kJsonMaxDepth - 1, kJsonMaxDepth}) {
        texts.push_back(R"({"id":"p","extra":)" + std::string(size_t(depth), '[') + std::string(size_t(depth), ']')
                        + "}");
    }

    const QString what = QStringLiteral("a catalog row of products");
    for (const std::string& text : texts) {
        for (const std::optional<QString>& branch : {std::optional<QString>(), std::optional(QStringLiteral("b1"))}) {
            SCOPED_TRACE(text + " in branch " + branch.value_or(QStringLiteral("none")).toStdString());
            const QString expected = outcome([&] { return Product::fromRow(parseJsonObject(text, what), branch); });
            const QString got = outcome([&] { return catalog_build::productFromText(text, branch, what); });
            EXPECT_EQ(got.toStdString(), expected.toStdString());
        }
    }
}

// Rows put together at random from the members the readers know, values of
// every shape and repeated members, against the same yardstick.
TEST(ProductFromText, RandomRowsGiveWhatTheRowReadersGive)
{
    const char* const keys[] = {"archived_at", "sellable", "sale_price", "id", "sku", "name_ar", "name_en", "type",
                                "tracking", "is_weighted", "base_unit_id", "category_id", "min_sale_price",
                                "tax_category", "tax_rate", "exemption_code", "calories", "caffeine_mg", "high_salt",
                                "prep_time_min", "extra"};
    const char* const listKeys[] = {"available_branches", "branch_prices", "barcodes", "units", "allergens"};
    const char* const innerKeys[] = {"code", "unitId", "variantId", "factor", "salePrice", "b1", "b2", "x"};
    const char* const scalars[] = {"null", "true", "false", "0", "-7", "18446744073709551615", "2.5", "-1e3",
                                   R"("")", R"("b1")", R"("12")", R"("S")", R"("Z")", R"("x\u0041")", R"("حليب")"};
    std::mt19937 rng(20261218);
    const auto pick = [&rng](const auto& list) { return list[rng() % std::size(list)]; };
    const auto percent = [&rng](unsigned chance) { return rng() % 100 < chance; };
    // A value nested at most depth levels deep, a scalar as often as not.
    std::function<std::string(int)> value = [&](int depth) -> std::string {
        if (depth == 0 || percent(50))
            return pick(scalars);
        const bool list = percent(50);
        std::string out(1, list ? '[' : '{');
        const unsigned count = rng() % 4;
        for (unsigned i = 0; i < count; ++i) {
            if (i > 0)
                out += ',';
            if (!list)
                out += std::string("\"") + pick(innerKeys) + "\":";
            out += value(depth - 1);
        }
        out += list ? ']' : '}';
        return out;
    };

    const QString what = QStringLiteral("a catalog row of products");
    for (int row = 0; row < 3000; ++row) {
        std::string text = "{";
        const unsigned members = rng() % 12;
        for (unsigned i = 0; i < members; ++i) {
            if (i > 0)
                text += ',';
            // Lists and objects mostly under the members read as such.
            const bool listMember = percent(40);
            text += std::string("\"") + (listMember ? pick(listKeys) : pick(keys)) + "\":";
            text += listMember || percent(10) ? value(3) : pick(scalars);
        }
        text += '}';
        for (const std::optional<QString>& branch : {std::optional<QString>(), std::optional(QStringLiteral("b1"))}) {
            SCOPED_TRACE(text);
            const QString expected = outcome([&] { return Product::fromRow(parseJsonObject(text, what), branch); });
            const QString got = outcome([&] { return catalog_build::productFromText(text, branch, what); });
            ASSERT_EQ(got.toStdString(), expected.toStdString());
        }
    }
}

} // namespace
} // namespace pos
