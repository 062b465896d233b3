/*
 * Holds the result of CatalogLoader::patch against a fresh CatalogLoader::load of the same store.
 * The fixture seeds sixty products, row() and put() change stored rows, and seen() flattens a
 * catalog into text so that two catalogs compare as one string. Order matters: the old catalog is
 * loaded before put() writes the change, and the patch and the reference load both come after it.
 * The other two tests cover a patch made on top of a patch, and which changes worthPatching()
 * accepts.
 */
#include "sync/catalog_loader.h"

#include "app/store/store_fixture.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace pos;
using namespace pos::test;

namespace {

// A catalog patched with a few changed product rows must sell, find, order
// and scan exactly as the catalog built whole from the same store.
class CatalogPatchTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        store().upsertCatalog("products", seedProducts());
        std::vector<Json> categories;
        // Four categories, though the seed fills only c0 to c2 (i % 3): c3 starts without
        // products, so that a case can add its first one.
        for (int c = 0; c < 4; ++c)
            categories.push_back(Json{{"id", "c" + std::to_string(c)}, {"name_ar", "فئة " + std::to_string(c)}, {"sort", c}});
        store().upsertCatalog("categories", categories);
        store().upsertCatalog("units", {Json{{"id", "box"}, {"name_ar", "كرتون"}}});
        // No case changes customers or units; seen() prints both, so a patch that failed to carry
        // them over would differ from the whole load.
        store().upsertCatalog("customers", {Json{{"id", "cu1"}, {"code", "C1"}, {"name_ar", "عميل"}}});
    }

    static std::vector<Json> seedProducts()
    {
        std::vector<Json> products;
        // The id is padded to two digits so that text order is number order: unpadded, "p10" would
        // sort before "p2". The SKU is not padded, so product 4 is p04 with SKU-4 and barcode
        // 6281004.
        for (int i = 0; i < 60; ++i) {
            const std::string n = std::to_string(i);
            // Ten names, six products each: equal names are ordered by id.
            products.push_back(Json{{"id", "p" + std::string(i < 10 ? "0" : "") + n},
                                    {"sku", "SKU-" + n},
                                    {"name_ar", "صنف " + std::to_string(i % 10)},
                                    {"name_en", "item " + n},
                                    {"sale_price", std::to_string(1 + i) + ".00"},
                                    {"category_id", "c" + std::to_string(i % 3)},
                                    {"barcodes", {Json{{"code", "628" + std::to_string(1000 + i)}}}}});
        }
        // Two products share a barcode and a SKU: the later one in catalog
        // order (p59, named "صنف 9") owns both.
        products[51]["barcodes"].push_back(Json{{"code", "shared-code"}, {"unitId", "box"}});
        products[59]["barcodes"].push_back(Json{{"code", "shared-code"}});
        products[51]["sku"] = "TWIN";
        products[59]["sku"] = "twin";
        return products;
    }

    // Everything a caller can read of the catalog's products, as text, a
    // line a question.
    static std::string seen(const Catalog& c)
    {
        // Reads the catalog alone and never the store, so an old catalog can be asked again after
        // the store has changed.
        QStringList out;
        // Joins in the order the catalog gives, so a product in the wrong place fails the
        // comparison as a missing one does. The price is printed too, or a new price would not
        // show in lists.
        const auto ids = [](const QList<Product>& list) {
            QStringList names;
            for (const Product& p : list)
                names.append(p.id + QLatin1Char('=') + p.salePrice);
            return names.join(QLatin1Char(','));
        };
        out.append(QStringLiteral("count %1").arg(c.productCount()));
        out.append(QStringLiteral("list ") + ids(c.products()));
        // "628100" is the start of ten seeded barcodes, 6281000 to 6281009, while "6281005" is one
        // whole code.
        for (const char* query : {"", "صنف 3", "ITEM 1", "sku-", "sku-2", "628100", "6281005", "twin", "new", "x"})
            out.append(QStringLiteral("search %1: ").arg(QString::fromUtf8(query)) + ids(c.search(QString::fromUtf8(query))));
        out.append(QStringLiteral("limited ") + ids(c.search(QStringLiteral("item"), std::nullopt, 7)));
        for (const char* category : {"c0", "c1", "c2", "c3", "none"})
            out.append(QStringLiteral("in %1: ").arg(QString::fromUtf8(category))
                       + ids(c.search(QString(), QString::fromUtf8(category))));
        QStringList categories;
        for (const Category& cat : c.categories())
            categories.append(cat.id);
        out.append(QStringLiteral("categories ") + categories.join(QLatin1Char(',')));
        // Mixes barcodes with SKUs in differing letter case, codes that only one case adds
        // ("new-code", "sku-new") and 6289999, which no product has.
        for (const char* code : {"6281003", "6281007", "6281020", "6281059", "shared-code", "SKU-4", "twin", "TWIN",
                                 "new-code", "6289999", "sku-new"}) {
            // The unit tells the holders of a shared code apart: p51 carries "shared-code" with
            // the unit box and would print "p51/box", p59 carries it without a unit and prints
            // "p59/-".
            const auto hit = c.lookup(QString::fromUtf8(code));
            out.append(QStringLiteral("scan %1: ").arg(QString::fromUtf8(code))
                       + (hit ? hit->product.id + QLatin1Char('/') + hit->unitId.value_or(QStringLiteral("-"))
                              : QStringLiteral("none")));
        }
        for (const char* id : {"p03", "p07", "p20", "p51", "p59", "new"}) {
            const Product* p = c.productById(QString::fromUtf8(id));
            out.append(QStringLiteral("id %1: ").arg(QString::fromUtf8(id)) + (p ? p->salePrice : QStringLiteral("none")));
        }
        QStringList refused;
        for (const RefusedRow& row : c.refusedRows())
            refused.append(row.scope + QLatin1Char('/') + row.id);
        // Sorted because a patch may meet refused rows in another order than a whole load; only
        // which rows are refused is compared.
        refused.sort();
        out.append(QStringLiteral("refused ") + refused.join(QLatin1Char(',')));
        out.append(QStringLiteral("customers %1").arg(c.customers().size()));
        out.append(QStringLiteral("box ") + c.unitName(QStringLiteral("box"), true).value_or(QStringLiteral("-")));
        return out.join(QLatin1Char('\n')).toStdString();
    }

public:
    // The stored row of product i, to change.
    Json row(int i)
    {
        // Reads the store afresh on each call, so the row includes earlier put() changes. An
        // unknown id records a failure but does not stop the test: the caller goes on with an
        // empty object.
        for (const Json& r : store().catalog("products")) {
            const std::string n = std::to_string(i);
            if (r.value("id", "") == "p" + std::string(i < 10 ? "0" : "") + n)
                return r;
        }
        ADD_FAILURE() << "no row " << i;
        return Json::object();
    }

    // Public, like row(), because the cases call it or its neighbour through a CatalogPatchTest&,
    // and a derived test class may not reach protected members through a reference to its base.
    // Rows not named here stay stored as they are.
    void put(std::vector<Json> rows) { store().upsertCatalog("products", rows); }
};

TEST_F(CatalogPatchTest, APatchedCatalogReadsAsTheCatalogBuiltWhole)
{
    struct Case {
        // The rows come from a function, not a ready list, because they are built from the stored
        // rows once the store has been reset for the case.
        const char* what;
        std::function<std::vector<Json>(CatalogPatchTest&)> rows;
    };
    const Case cases[] = {
        {"a price changed", [](CatalogPatchTest& t) {
             Json r = t.row(3);
             r["sale_price"] = "99.00";
             return std::vector<Json>{r};
         }},
        {"a product added among equal names (by id) and in a category of its own",
         [](CatalogPatchTest&) {
             // Six seeded products bear this name: p00, p10, p20, p30, p40 and p50. By id the new
             // one belongs between p20 and p30, so appending it at the end of its group would
             // show.
             return std::vector<Json>{Json{{"id", "p20a"}, {"sku", "SKU-NEW"}, {"name_ar", "صنف 0"},
                                           {"name_en", "new one"}, {"sale_price", "7.00"}, {"category_id", "c3"},
                                           {"barcodes", {Json{{"code", "new-code"}}}}}};
         }},
        {"a product removed (archived) and one limited to another branch", [](CatalogPatchTest& t) {
             Json gone = t.row(7);
             gone["archived_at"] = "2026-01-01";
             Json elsewhere = t.row(20);
             elsewhere["available_branches"] = {"b9"};
             return std::vector<Json>{gone, elsewhere};
         }},
        {"a barcode moved from one product to another, and a renamed product", [](CatalogPatchTest& t) {
             // p03 gives up 6281003 and p04 takes it in the same patch, so the scan must end at
             // p04 whichever row is handled first. The new name also moves p04 out of its place
             // among the "صنف 4" products.
             Json from = t.row(3);
             from["barcodes"] = Json::array();
             Json to = t.row(4);
             to["barcodes"].push_back(Json{{"code", "6281003"}});
             to["name_ar"] = "ألف";
             return std::vector<Json>{from, to};
         }},
        {"the owner of a shared barcode and SKU lets go of them", [](CatalogPatchTest& t) {
             // With p59 gone from both codes, p51 is their only holder. p51 is not among the
             // patched ids, so the patch has to find it among the shared products.
             Json owner = t.row(59);
             owner["barcodes"] = Json::array({Json{{"code", "6281059"}}});
             owner["sku"] = "SKU-59";
             return std::vector<Json>{owner};
         }},
        {"an earlier product takes a shared barcode", [](CatalogPatchTest& t) {
             // p10 is named "صنف 0" and so comes before p51 ("صنف 1") and p59 ("صنف 9"). Being
             // patched last must not make it the owner: p59 is still the latest of the three.
             Json first = t.row(10);
             first["barcodes"].push_back(Json{{"code", "shared-code"}});
             first["sku"] = "Twin";
             return std::vector<Json>{first};
         }},
        {"a row the catalog refuses, the last product of a category leaves", [](CatalogPatchTest& t) {
             Json bad = t.row(5);
             bad["sale_price"] = "abc";
             std::vector<Json> rows{bad};
             // Every product of c2 moves to c0.
             for (int i = 2; i < 60; i += 3) {
                 Json moved = t.row(i);
                 moved["category_id"] = "c0";
                 rows.push_back(moved);
             }
             return rows;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaced rather than upserted, since an upsert would leave behind rows a former case
        // added, such as p20a.
        store().replaceCatalog("products", seedProducts());
        const Catalog before = CatalogLoader::load(path(), QStringLiteral("b1"));
        // Taken as text before the patch, so that a patch writing into the shared products is
        // caught when the old catalog is read again below.
        const std::string seenBefore = seen(before);
        const std::vector<Json> rows = c.rows(*this);
        put(rows);
        QSet<QString> ids;
        for (const Json& r : rows)
            ids.insert(QString::fromStdString(r.value("id", "")));
        const Catalog patched = CatalogLoader::patch(path(), before, ids, QStringLiteral("b1"));
        const Catalog whole = CatalogLoader::load(path(), QStringLiteral("b1"));
        EXPECT_EQ(seen(patched), seen(whole));
        // Guards the comparison itself: a change that seen() cannot show would let the check above
        // pass without proving anything.
        EXPECT_NE(seen(patched), seen(before)) << "the change shows";
        // The count is that of the old catalog even where a case adds or removes a product.
        EXPECT_EQ(patched.sharedProductCount(), before.productCount()) << "the products stay shared";
        EXPECT_EQ(seen(before), seenBefore) << "the catalog patched is left as it was";
    }
}

TEST_F(CatalogPatchTest, APatchOfAPatchStartsFromTheSharedProducts)
{
    const Catalog first = CatalogLoader::load(path(), QStringLiteral("b1"));
    Json a = row(3);
    a["sale_price"] = "50.00";
    put({a});
    const Catalog second = CatalogLoader::patch(path(), first, {QStringLiteral("p03")}, QStringLiteral("b1"));
    Json b = row(8);
    b["archived_at"] = "2026-02-02";
    // Read after the first put, so it carries the price 50.00 as well as the new name.
    Json c = row(3);
    c["name_ar"] = "ياء";
    put({b, c});
    // Only p08 is named, though p03 changed again too. The result can match a whole load only if
    // the ids patched earlier are read from the store once more, not copied from the second
    // catalog.
    const Catalog third = CatalogLoader::patch(path(), second, {QStringLiteral("p08")}, QStringLiteral("b1"));

    EXPECT_EQ(third.patchedIds(), QSet<QString>({QStringLiteral("p03"), QStringLiteral("p08")}));
    // Still the sixty of the first load: patches do not stack up, each rests on the same shared
    // products.
    EXPECT_EQ(third.sharedProductCount(), 60);
    EXPECT_EQ(seen(third), seen(CatalogLoader::load(path(), QStringLiteral("b1"))));
    EXPECT_EQ(second.productById(QStringLiteral("p03"))->salePrice, QStringLiteral("50.00"));
    EXPECT_NE(second.productById(QStringLiteral("p08")), nullptr) << "the earlier patch is left as it was";
}

TEST_F(CatalogPatchTest, OnlyAFewNamedChangesOfTheSameBranchArePatched)
{
    const Catalog loaded = CatalogLoader::load(path(), QStringLiteral("b1"));
    CatalogChange few;
    // The last argument tells whether a listing replaced the scope (true) or only the named rows
    // changed (false).
    few.stored(QStringLiteral("products"), QStringList{QStringLiteral("p01"), QStringLiteral("p02")}, false);
    CatalogChange others;
    others.stored(QStringLiteral("serials"), QStringList{QStringLiteral("s1")}, false);
    CatalogChange replaced;
    replaced.stored(QStringLiteral("products"), QStringList{QStringLiteral("p01")}, true);
    CatalogChange many;
    // Three hundred ids against sixty loaded products; they are put straight into the set, as only
    // their number matters here.
    for (int i = 0; i < 300; ++i)
        many.productIds.insert(QStringLiteral("n%1").arg(i));

    EXPECT_TRUE(CatalogLoader::worthPatching(loaded, few, QStringLiteral("b1")));
    EXPECT_TRUE(CatalogLoader::worthPatching(loaded, others, QStringLiteral("b1")));
    EXPECT_FALSE(CatalogLoader::worthPatching(loaded, replaced, QStringLiteral("b1"))) << "a listing replaced them";
    EXPECT_FALSE(CatalogLoader::worthPatching(loaded, many, QStringLiteral("b1"))) << "most of a small catalog";
    EXPECT_FALSE(CatalogLoader::worthPatching(loaded, few, QStringLiteral("b2"))) << "another branch's products";
    EXPECT_FALSE(CatalogLoader::worthPatching(Catalog::empty(), few, QStringLiteral("b1"))) << "nothing to share";
}

} // namespace
