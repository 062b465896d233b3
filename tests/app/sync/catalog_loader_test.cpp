/*
 * Compares the catalog that the loader builds from the database file, or from an open store, with
 * a reference built from the store's parsed rows. The fixture fills the store, fromStore() builds
 * the reference, and each comparison covers content as well as order. Other tests cover the
 * background path: the event loop stays free, the work runs on the global thread pool, the result
 * has no second holder, and errors reach whoever awaits the task.
 */
#include "sync/catalog_loader.h"

#include "app/store/store_fixture.h"
#include "async_wait.h"
#include "core/errors.h"
#include "store/store_error.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pos;
using namespace pos::test;

namespace {

class CatalogLoaderTest : public StoreFixture {
protected:
    void SetUp() override
    {
        // The base must run first, as it provides the store that is filled here.
        StoreFixture::SetUp();
        std::vector<Json> products;
        for (int i = 0; i < 20000; ++i) {
            // 7919 shares no factor with 20000, so every name is distinct and names run in another
            // order than ids: p1 gets 7919, p2 15838, p3 3757. The barcode follows the index, so
            // p42 has 628100042.
            products.push_back(Json{{"id", "p" + std::to_string(i)},
                                    {"sku", "SKU-" + std::to_string(i)},
                                    {"name_ar", "منتج " + std::to_string((i * 7919) % 20000)},
                                    {"sale_price", "2.50"},
                                    {"category_id", i % 2 ? "c1" : "c2"},
                                    {"barcodes", {Json{{"code", "628" + std::to_string(100000 + i)}}}}});
        }
        // Neither of these belongs in the catalog of branch b1: one is archived, the other is
        // offered at b9 only. The store therefore holds 20002 product rows for 20000 products.
        products.push_back(Json{{"id", "gone"}, {"name_ar", "محذوف"}, {"archived_at", "2026-01-01"}});
        products.push_back(Json{{"id", "elsewhere"}, {"name_ar", "فرع آخر"}, {"available_branches", {"b9"}}});
        store().upsertCatalog("products", products);
        store().upsertCatalog("categories", {Json{{"id", "c1"}, {"name_ar", "أ"}}, Json{{"id", "c2"}, {"name_ar", "ب"}}});
        store().upsertCatalog("customers", {Json{{"id", "cu1"}, {"code", "C1"}, {"name_ar", "عميل"}}});
        store().upsertCatalog("promotions", {Json{{"id", "pr1"}, {"active", true}}, Json{{"id", "pr2"}, {"active", false}}});
    }

    // The reference: all rows are parsed by the store and built in one pass, with nothing of the
    // loader involved. The branch must be the one the tests pass to the loader, or the two would
    // differ in products and prices.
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
    // Given a path, the loader reads the file itself, so it sees what the store has committed.
    const Catalog loaded = CatalogLoader::load(path(), QStringLiteral("b1"));

    EXPECT_EQ(ids(loaded), ids(expected)) << "same products in the same order";
    EXPECT_EQ(loaded.products().size(), 20000);
    EXPECT_EQ(loaded.categories().size(), 2);
    EXPECT_EQ(loaded.customers().size(), 1);
    EXPECT_EQ(loaded.promotions().size(), 1u);
    // Checked first because the next line dereferences the result.
    ASSERT_TRUE(loaded.lookup("628100042"));
    EXPECT_EQ(loaded.lookup("628100042")->product.id, "p42");
    EXPECT_EQ(loaded.search("sku-1999").size(), expected.search("sku-1999").size());
}

TEST_F(CatalogLoaderTest, BackgroundLoadLeavesTheEventLoopFree)
{
    int ticks = 0;
    QTimer timer;
    // An interval of 0 fires whenever the event loop has nothing else to do, so the count stays at
    // 0 if the load blocks the loop.
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();

    const Catalog loaded = await(CatalogLoader::loadInBackground(path(), QStringLiteral("b1")));

    EXPECT_EQ(ids(loaded), ids(fromStore()));
    EXPECT_GT(ticks, 0) << "the event loop ran while the catalog was built";
    CatalogLoader::release(loaded);
}

// The application waits for its thread pool as it goes away, before the
// program's statics are destroyed: a load still under way then must be on
// that pool, or it goes on reading what exit has already freed.
TEST_F(CatalogLoaderTest, ALoadUnderWayIsFinishedBeforeTheApplicationGoes)
{
    // A QCoro task starts when it is called, not when it is awaited, so the load is already under
    // way here.
    QCoro::Task<Catalog> loading = CatalogLoader::loadInBackground(path(), QStringLiteral("b1"));
    QThreadPool::globalInstance()->waitForDone();
    // The pool's work is done by now, but the waiting coroutine is resumed through the event loop.
    // Delivering the posted events lets it finish without running the loop.
    QCoreApplication::sendPostedEvents();

    ASSERT_TRUE(loading.isReady()) << "the load was not waited for";
    const Catalog loaded = await(std::move(loading));
    EXPECT_EQ(loaded.products().size(), 20000);
}

// Takes a catalog as the till does: lets it go in the same turn of the loop
// that handed it back, and says whether the caller's was the last hold.
QCoro::Task<bool> loadAndLetGo(QString path)
{
    // The path is taken by value because a coroutine can outlive the caller's argument; it is then
    // moved on, being needed just once.
    Catalog loaded = co_await CatalogLoader::loadInBackground(std::move(path), QStringLiteral("b1"));
    // A copied QList shares its data with the catalog's list, so this copy serves as a probe for
    // other holders. It is const so that no access detaches it by accident.
    const QList<Product> products = loaded.products();
    // Moved, so that this function keeps no hold of its own; the wait that follows lets work on
    // the pool end before the probe is read.
    CatalogLoader::release(std::move(loaded));
    QThreadPool::globalInstance()->waitForDone();
    // True when the list's data has a single owner left, which is the probe itself.
    co_return products.isDetached();
}

// What a background load hands back is the caller's alone: once the caller
// lets it go, nothing else may still hold it, or the last hold frees a whole
// catalog wherever it happens to be dropped (on the event loop, say).
TEST_F(CatalogLoaderTest, ABackgroundLoadKeepsNoHoldOnTheCatalogItHandsBack)
{
    EXPECT_TRUE(await(loadAndLetGo(path()))) << "something besides the caller still held the catalog";
}

TEST_F(CatalogLoaderTest, LoadsFromTheStoreItself)
{
    const Catalog loaded = await(CatalogLoader::loadInBackground(store(), QStringLiteral("b1")));
    EXPECT_EQ(ids(loaded), ids(fromStore()));
    const CatalogRows rows = CatalogLoader::readRows(store(), QStringLiteral("b1"));
    // readRows gives the rows before selection: the archived product, the one for another branch
    // and the inactive promotion are still among them.
    EXPECT_EQ(rows.products.size(), 20002u);
    EXPECT_EQ(rows.promotions.size(), 2u);
}

// The loader reads products from their texts on several threads; the rows
// it sells, their order, their fields and the rows it refuses (in row order)
// must be those of the store's rows built in one pass.
TEST_F(CatalogLoaderTest, ReadsEveryProductFieldAndRefusalAsTheStoreRowsGive)
{
    std::vector<Json> products;
    for (int i = 0; i < 20000; ++i) {
        Json p{{"id", "q" + std::to_string(i)}, {"name_ar", "صنف " + std::to_string(i % 50)}};
        // The cases mix sound, odd and refused forms, spread through the rows so that each
        // thread's share is likely to meet them.
        switch (i % 7) {
        case 0:
            // Refused when the index is divisible by both 7 and 1000: 0, 7000 and 14000.
            p["sale_price"] = i % 1000 == 0 ? "x" : "1.25";
            break;
        case 1:
            p["sale_price"] = 4;
            p["branch_prices"] = {{"b1", "3.75"}, {"b2", 9}};
            break;
        case 2:
            p["available_branches"] = Json::array({"b2"});
            break;
        case 3:
            // Odd indexes get a readable factor, even ones "six". 10 % 7 is 3 and 10 is even, so
            // q10 is refused.
            p["units"] = Json::array({Json{{"unitId", "box"}, {"factor", i % 2 ? "6" : "six"}}});
            break;
        case 4:
            // A barcode that is not an object, calories given as text and a number among the
            // allergens: the test asks that both ways of building treat them alike, not how.
            p["barcodes"] = Json::array({Json{{"code", "B" + std::to_string(i)}, {"unitId", "box"}}, "junk"});
            p["calories"] = "120";
            p["allergens"] = Json::array({"nuts", 1});
            break;
        case 5:
            p["tax_category"] = "E";
            // The code is left out when the index is divisible by 3. 12 % 7 is 5 and 12 % 3 is 0,
            // so q12 is refused for lacking it.
            if (i % 3 != 0)
                p["exemption_code"] = "VATEX-SA-29";
            p["extra"] = {{"deep", Json::array({Json::array({1})})}};
            break;
        default:
            p["sellable"] = i % 2 == 0;
            break;
        }
        products.push_back(std::move(p));
    }
    store().upsertCatalog("products", products);

    // Flattens a catalog to lines, products first and refusals after them, both in their own
    // order, so one list comparison covers fields and sequence. Absent values get a marker, "-" or
    // -1.
    const auto describe = [](const Catalog& catalog) {
        QStringList out;
        for (const Product& p : catalog.products()) {
            QStringList codes;
            for (const BarcodeEntry& b : p.barcodes)
                codes << b.code + QLatin1Char('/') + b.unitId.value_or(QStringLiteral("-"));
            QStringList units;
            for (const ProductUnit& u : p.units)
                units << u.unitId + QLatin1Char('x') + u.factor;
            out << QStringList{p.id, p.nameAr, p.salePrice, p.tax.percent(), p.tax.exemptionCode().value_or("-"),
                               codes.join(','), units.join(','), QString::number(p.calories.value_or(-1)),
                               p.allergens.join(',')}
                       .join(QLatin1Char(';'));
        }
        for (const RefusedRow& r : catalog.refusedRows())
            out << QStringLiteral("refused ") + r.scope + QLatin1Char(' ') + r.id + QLatin1Char(' ') + r.reason;
        return out;
    };
    const QStringList loaded = describe(CatalogLoader::load(path(), QStringLiteral("b1")));
    EXPECT_EQ(loaded, describe(fromStore()));
    // Equal lists alone would also pass if both sides missed a refusal, so three known ones are
    // looked for by name.
    EXPECT_TRUE(loaded.contains("refused products q10 units[box].factor: six"));
    EXPECT_TRUE(loaded.contains("refused products q7000 sale_price: x"));
    EXPECT_TRUE(loaded.contains("refused products q12 exemption_code: missing for E"));
}

TEST_F(CatalogLoaderTest, UnreadableRowFailsTheLoadForTheCaller)
{
    // Well-formed JSON but not an object, and not a product: the error arises in the background
    // and must still be thrown where the task is awaited.
    store().database().exec("insert into catalog(scope, id, json) values ('units', 'bad', '[1, 2]')");
    EXPECT_THROW(await(CatalogLoader::loadInBackground(path(), std::nullopt)), TypeError);
    EXPECT_THROW(CatalogLoader::load(m_dir.filePath("missing/none.db"), std::nullopt), StoreError);
    // The bad unit has to go first, or its TypeError could hide the FormatError expected from the
    // product below.
    store().database().exec("delete from catalog where scope = 'units'");
    store().database().exec("insert into catalog(scope, id, json) values ('products', 'bad', '{\"id\": ')");
    EXPECT_THROW(CatalogLoader::load(path(), std::nullopt), FormatError) << "a product row that is not JSON";
}

} // namespace
