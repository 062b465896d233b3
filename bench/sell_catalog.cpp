/*
 * Times building a catalog from generated product rows, then finding a barcode, a variant's SKU
 * and short pieces of text in it. The rows are made once and kept; one catalog is built from them
 * on first use and shared, as a const reference, by the lookup and search benchmarks. The build
 * benchmark makes a fresh catalog from the same rows on every pass. Nothing has to be set up
 * beforehand, so each benchmark can run alone.
 */
#include "sell/catalog.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

using pos::Json;

constexpr int kProducts = 50'000;

const char* const kWords[] = {"milk", "rice", "bread", "water", "juice", "sugar", "salt", "tea", "coffee", "dates",
                              "soap", "oil", "flour", "cheese", "yogurt", "honey", "beans", "pasta", "tuna", "cream"};
const char* const kArabic[] = {"حليب", "رز", "خبز", "ماء", "عصير", "سكر", "ملح", "شاي", "قهوة", "تمر"};

std::string barcodeOf(int i)
{
    // The large offset keeps every code at 13 digits: 0 gives 6281000000000 and 49,999 gives
    // 6281000049999. The sum still fits an int.
    return "628" + std::to_string(1'000'000'000 + i);
}

// 50,000 products with two barcodes each, a SKU, and three variants for
// every tenth product.
pos::CatalogRows makeRows()
{
    // A fixed seed, so every run of the same build measures the same names and prices.
    std::mt19937 rng(7);
    pos::CatalogRows rows;
    rows.products.reserve(kProducts);
    for (int i = 0; i < kProducts; ++i) {
        const std::string word = kWords[rng() % std::size(kWords)];
        Json p = Json::object();
        p["id"] = "p" + std::to_string(i);
        p["sku"] = "SKU-" + std::to_string(i);
        p["name_ar"] = std::string(kArabic[rng() % std::size(kArabic)]) + " " + std::to_string(rng() % 100000);
        p["name_en"] = word + " " + std::to_string(rng() % 1000) + "g";
        p["type"] = "stocked";
        p["sale_price"] = std::to_string(1 + rng() % 200) + ".50";
        // Must stay in step with the category loop below, which makes c0 to c39; product 85 lands
        // in c5.
        p["category_id"] = "c" + std::to_string(i % 40);
        p["tax_category"] = "S";
        p["tax_rate"] = "15";
        p["barcodes"] = Json::array({Json{{"code", barcodeOf(i)}},
                                     Json{{"code", "BOX" + std::to_string(i)}, {"unitId", "box"}}});
        p["units"] = Json::array({Json{{"unitId", "box"}, {"factor", "12"}}});
        rows.products.push_back(std::move(p));
        if (i % 10 == 0) {
            for (int v = 0; v < 3; ++v) {
                Json variant = Json::object();
                variant["id"] = "v" + std::to_string(i) + "-" + std::to_string(v);
                variant["product_id"] = "p" + std::to_string(i);
                variant["sku"] = "SKU-" + std::to_string(i) + "-" + std::to_string(v);
                variant["attributes"] = Json{{"size", std::to_string(v)}};
                rows.variants.push_back(std::move(variant));
            }
        }
    }
    for (int c = 0; c < 40; ++c)
        rows.categories.push_back(Json{{"id", "c" + std::to_string(c)}, {"name_ar", "فئة"}, {"sort", c}});
    return rows;
}

const pos::CatalogRows& rows()
{
    // Built on the first call and then kept, so later callers pay nothing for it.
    static const pos::CatalogRows r = makeRows();
    return r;
}

const pos::Catalog& catalog()
{
    static const pos::Catalog c = pos::Catalog::fromRows(rows());
    return c;
}

void BM_CatalogFromRows(benchmark::State& state)
{
    for (auto _ : state) {
        pos::Catalog c = pos::Catalog::fromRows(rows());
        // The catalog is destroyed at the end of each pass, inside the timed loop, so freeing it
        // counts too.
        benchmark::DoNotOptimize(c);
    }
    state.counters["products"] = kProducts;
}
BENCHMARK(BM_CatalogFromRows)->Unit(benchmark::kMillisecond);

void BM_LookupBarcode(benchmark::State& state)
{
    // Fetched before the loop, so building the shared catalog stays out of the timing.
    const pos::Catalog& c = catalog();
    std::vector<QString> codes;
    // The stride 7919 shares no factor with 50,000, so the 1,024 codes are all different and
    // spread over the catalog: products 0, 7919, 15838 and so on.
    for (int i = 0; i < 1024; ++i)
        codes.push_back(QString::fromStdString(barcodeOf((i * 7919) % kProducts)));
    size_t n = 0;
    for (auto _ : state) {
        auto hit = c.lookup(codes[n++ % codes.size()]);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_LookupBarcode)->Unit(benchmark::kMicrosecond);

void BM_LookupVariantSku(benchmark::State& state)
{
    const pos::Catalog& c = catalog();
    // Product 4990 is a multiple of ten, so it has variants 0 to 2; the rows spell this one
    // SKU-4990-2, in capitals.
    const QString code = QStringLiteral("sku-4990-2");
    for (auto _ : state) {
        auto hit = c.lookup(code);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_LookupVariantSku)->Unit(benchmark::kMicrosecond);

// "tea" matches about one product in twenty: the search fills its 200
// results early. "xyz" matches nothing: a full pass over every product.
void BM_Search3Letters(benchmark::State& state, const char* query)
{
    const pos::Catalog& c = catalog();
    const QString q = QString::fromUtf8(query);
    for (auto _ : state) {
        auto found = c.search(q);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK_CAPTURE(BM_Search3Letters, common, "tea")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search3Letters, none, "xyz")->Unit(benchmark::kMillisecond);
// The first three letters of one of the ten Arabic words, so about one Arabic name in ten contains
// them.
BENCHMARK_CAPTURE(BM_Search3Letters, arabic, "قهو")->Unit(benchmark::kMillisecond);

} // namespace
