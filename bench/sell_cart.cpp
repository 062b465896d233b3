/*
 * Measures what repricing costs a cart: a pass over a filled cart, one more line added to it, and
 * a 200-line cart grown from nothing. The benchmarks share one constant set of products, price
 * lists, promotions and a customer, built on first use. Each makes its own cart, lets the shared
 * data hook it up, and only then fills it, so that list prices and promotions apply from the first
 * line. Dates and the clock are fixed, so runs on different days price alike.
 */
#include "sell/cart.h"
#include "sell/catalog.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using pos::Json;

// Has to stay above the largest cart filled below (200): the lines then hold distinct products,
// and the last product is free to be the extra one.
constexpr int kProducts = 400;

// 400 products in 8 categories, 5 price lists (branch, channel, customer,
// and two the customer owns or is listed in) with quantity breaks, and 20
// active promotions of every kind, some stackable, some limited to
// categories or products, some with schedules.
struct Till {
    pos::Catalog catalog;
    std::vector<Json> priceLists;
    std::vector<Json> promotions;
    pos::Customer customer;

    Till()
    {
        pos::CatalogRows rows;
        rows.branchId = QStringLiteral("b1");
        for (int i = 0; i < kProducts; ++i) {
            // Sale prices run from 5.75 to 54.75 and repeat every 50 products; categories repeat
            // every 8. So p9 costs 14.75 and is in c1.
            rows.products.push_back(Json{{"id", "p" + std::to_string(i)},
                                         {"name_ar", "صنف " + std::to_string(i)},
                                         {"sku", "SKU" + std::to_string(i)},
                                         {"sale_price", std::to_string(5 + i % 50) + ".75"},
                                         {"category_id", "c" + std::to_string(i % 8)}});
        }
        catalog = pos::Catalog::fromRows(rows);

        const char* scopes[] = {R"({"branchIds":["b1"]})", R"({"channels":["pos"]})", R"({"customerIds":["k1"]})",
                                R"({"customerIds":["nobody"]})", R"({})"};
        for (int l = 0; l < 5; ++l) {
            Json items = Json::array();
            // Stepping by 2 from l puts even products in lists 0, 2 and 4 and odd ones in 1 and 3,
            // so lists overlap. In l1, p9 costs 13.50, and 13.00 from 6 pieces.
            for (int i = l; i < kProducts; i += 2) {
                items.push_back(Json{{"productId", "p" + std::to_string(i)}, {"minQty", 1},
                                     {"price", std::to_string(4 + i % 40) + ".50"}});
                items.push_back(Json{{"productId", "p" + std::to_string(i)}, {"minQty", 6},
                                     {"price", std::to_string(4 + i % 40) + ".00"}});
            }
            priceLists.push_back(Json{{"id", "l" + std::to_string(l)}, {"priority", l},
                                      {"scope", Json::parse(scopes[l])}, {"items", items}});
        }

        const char* kinds[] = {
            R"({"type":"item_discount","rules":{"percent":5},"scope":{"categoryIds":["c1","c2"]}})",
            R"({"type":"item_discount","rules":{"amount":"0.50"},"stackable":true})",
            R"({"type":"buy_x_get_y","rules":{"buyQty":2,"getQty":1,"getPercent":50},"stackable":true})",
            R"({"type":"buy_n_cheapest_off","rules":{"n":4},"stackable":true,"scope":{"categoryIds":["c3"]}})",
            R"({"type":"qty_tiers","rules":{"tiers":[{"minQty":2,"percent":3},{"minQty":5,"percent":8}]},"stackable":true})",
            R"({"type":"amount_tiers","rules":{"tiers":[{"minAmount":100,"amount":10},{"minAmount":500,"percent":4}]},"stackable":true})",
            R"({"type":"item_discount","rules":{"percent":2},"stackable":true,"schedule":{"days":[0,1,2,3,4,5,6],"startTime":"22:00","endTime":"06:00"}})",
            R"({"type":"item_discount","rules":{"percent":7},"scope":{"productIds":["p1","p5","p9","p13","p17","p21"]},"stackable":true})",
            R"({"type":"item_discount","rules":{"percent":1},"stackable":true,"scope":{"branchIds":["b1"],"channels":["pos"]}})",
            R"({"type":"qty_tiers","rules":{"tiers":[{"minQty":3,"percent":4}]},"stackable":true,"scope":{"categoryIds":["c4","c5"]}})",
        };
        // Each of the ten kinds is used twice. The copies are 10 apart, so their priorities
        // differ: promo0 has 0, promo10 has 1.
        for (int p = 0; p < 20; ++p) {
            Json row = Json::parse(kinds[p % std::size(kinds)]);
            row["id"] = "promo" + std::to_string(p);
            row["name"] = "Promotion " + std::to_string(p);
            row["priority"] = p % 3;
            // The right side of an assignment is evaluated first (since C++17), so contains() is
            // asked before the left side creates the key. A kind with its own schedule keeps it.
            row["schedule"] = row.contains("schedule") ? row["schedule"] : Json{{"from", "2025-01-01"}, {"to", "2027-12-31"}};
            promotions.push_back(std::move(row));
        }

        customer.id = QStringLiteral("k1");
        customer.kind = QStringLiteral("individual");
        customer.priceListId = QStringLiteral("l3");
    }

    // The price hook keeps a pointer to this object, which must therefore outlive the cart. The
    // hook's date and the promotion clock name the same day and must be changed together; 20:30
    // lies outside the 22:00 to 06:00 schedule.
    void setUp(pos::Cart& cart) const
    {
        cart.setPromotions(promotions);
        cart.setPromoContext(pos::PromoContext{QStringLiteral("b1"), [] {
                                                   return QDateTime(QDate(2026, 3, 4), QTime(20, 30), Qt::UTC);
                                               }});
        cart.setListPriceHook([this](const QString& productId, const pos::ListPriceQuery& q) {
            return catalog.priceOf(productId, q.customer, QStringLiteral("2026-03-04"),
                                   [this] { return priceLists; }, q.qty, q.unitId, q.variantId);
        });
        cart.setCustomer(customer);
    }

    // A cart of `lines` distinct lines, 1 to 7 pieces each.
    void fill(pos::Cart& cart, int lines) const
    {
        for (int i = 0; i < lines; ++i)
            cart.add(catalog.products()[i % kProducts], {.quantity = pos::Dec::fromInt(1 + i % 7)});
    }
};

const Till& till()
{
    static const Till t;
    return t;
}

// One notification pass (list prices, then promotions) of a cart of N lines.
void BM_RepricingPass(benchmark::State& state)
{
    pos::Cart cart;
    till().setUp(cart);
    till().fill(cart, int(state.range(0)));
    for (auto _ : state)
        cart.notifyListeners();
    state.counters["lines"] = double(state.range(0));
    state.counters["promotions"] = double(till().promotions.size());
}
BENCHMARK(BM_RepricingPass)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// Adding a line to a cart of N lines: the add and its repricing pass.
void BM_AddToCart(benchmark::State& state)
{
    pos::Cart cart;
    till().setUp(cart);
    till().fill(cart, int(state.range(0)));
    // The fill took products from the front, at most 200 of them, so the last one is not in the
    // cart yet.
    const pos::Product& extra = till().catalog.products().back();
    for (auto _ : state) {
        const pos::CartLine added = cart.add(extra, {.weighed = true});
        // Taking the line out again is not timed, and it brings the cart back to N lines for the
        // next add.
        state.PauseTiming();
        cart.remove(added.key);
        state.ResumeTiming();
    }
    state.counters["lines"] = double(state.range(0));
}
BENCHMARK(BM_AddToCart)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// Building the cart line by line up to 200 lines, each add with its pass.
void BM_GrowCartTo200(benchmark::State& state)
{
    for (auto _ : state) {
        // Making, hooking up and destroying the cart happen inside the loop, so they count towards
        // the time along with the 200 adds.
        pos::Cart cart;
        till().setUp(cart);
        till().fill(cart, 200);
        benchmark::DoNotOptimize(cart);
    }
}
BENCHMARK(BM_GrowCartTo200)->Unit(benchmark::kMillisecond);

} // namespace
