#include "sync/catalog_loader.h"

#include "app/store/store_fixture.h"
#include "async_wait.h"
#include "core/errors.h"
#include "store/store_error.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace pos;
using namespace pos::test;

namespace {

class CatalogLoaderTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        std::vector<Json> products;
        for (int i = 0; i < 20000; ++i) {
            products.push_back(Json{{"id", "p" + std::to_string(i)},
                                    {"sku", "SKU-" + std::to_string(i)},
                                    {"name_ar", "منتج " + std::to_string((i * 7919) % 20000)},
                                    {"sale_price", "2.50"},
                                    {"category_id", i % 2 ? "c1" : "c2"},
                                    {"barcodes", {Json{{"code", "628" + std::to_string(100000 + i)}}}}});
        }
        products.push_back(Json{{"id", "gone"}, {"name_ar", "محذوف"}, {"archived_at", "2026-01-01"}});
        products.push_back(Json{{"id", "elsewhere"}, {"name_ar", "فرع آخر"}, {"available_branches", {"b9"}}});
        store().upsertCatalog("products", products);
        store().upsertCatalog("categories", {Json{{"id", "c1"}, {"name_ar", "أ"}}, Json{{"id", "c2"}, {"name_ar", "ب"}}});
        store().upsertCatalog("customers", {Json{{"id", "cu1"}, {"code", "C1"}, {"name_ar", "عميل"}}});
        store().upsertCatalog("promotions", {Json{{"id", "pr1"}, {"active", true}}, Json{{"id", "pr2"}, {"active", false}}});
    }

    Catalog fromStore()
    {
        CatalogRows rows;
        rows.products = store().catalog("products");
        rows.categories = store().catalog("categories");
        rows.customers = store().catalog("customers");
        rows.promotions = store().catalog("promotions");
        rows.branchId = QStringLiteral("b1");
        return Catalog::fromRows(rows);
    }

    static QStringList ids(const Catalog& catalog)
    {
        QStringList out;
        for (const Product& p : catalog.products())
            out.append(p.id);
        return out;
    }
};

TEST_F(CatalogLoaderTest, BuildsTheSameCatalogAsTheStoreRows)
{
    const Catalog expected = fromStore();
    const Catalog loaded = CatalogLoader::load(path(), QStringLiteral("b1"));

    EXPECT_EQ(ids(loaded), ids(expected)) << "same products in the same order";
    EXPECT_EQ(loaded.products().size(), 20000);
    EXPECT_EQ(loaded.categories().size(), 2);
    EXPECT_EQ(loaded.customers().size(), 1);
    EXPECT_EQ(loaded.promotions().size(), 1u);
    ASSERT_TRUE(loaded.lookup("628100042"));
    EXPECT_EQ(loaded.lookup("628100042")->product.id, "p42");
    EXPECT_EQ(loaded.search("sku-1999").size(), expected.search("sku-1999").size());
}

TEST_F(CatalogLoaderTest, BackgroundLoadLeavesTheEventLoopFree)
{
    int ticks = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();

    const Catalog loaded = await(CatalogLoader::loadInBackground(path(), QStringLiteral("b1")));

    EXPECT_EQ(ids(loaded), ids(fromStore()));
    EXPECT_GT(ticks, 0) << "the event loop ran while the catalog was built";
    CatalogLoader::release(loaded);
}

TEST_F(CatalogLoaderTest, LoadsFromTheStoreItself)
{
    const Catalog loaded = await(CatalogLoader::loadInBackground(store(), QStringLiteral("b1")));
    EXPECT_EQ(ids(loaded), ids(fromStore()));
    const CatalogRows rows = CatalogLoader::readRows(store(), QStringLiteral("b1"));
    EXPECT_EQ(rows.products.size(), 20002u);
    EXPECT_EQ(rows.promotions.size(), 2u);
}

TEST_F(CatalogLoaderTest, UnreadableRowFailsTheLoadForTheCaller)
{
    store().database().exec("insert into catalog(scope, id, json) values ('units', 'bad', '[1, 2]')");
    EXPECT_THROW(await(CatalogLoader::loadInBackground(path(), std::nullopt)), TypeError);
    EXPECT_THROW(CatalogLoader::load(m_dir.filePath("missing/none.db"), std::nullopt), StoreError);
}

} // namespace
