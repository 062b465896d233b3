// The demo restaurant: a second branch of the demo tenant with its staff,
// the pairing codes of its devices, its menu and its restaurant setup.
//
// Its menu rows name the branch in "available_branches" and the shop's rows
// name the shop's branch, so each till pulls its own branch's catalog (the
// shop's as before); the setup belongs to this branch only, so a cashier
// till of the shop shows no restaurant screens.

#include "fake_back_office_state.h"

#include <QDateTime>

namespace pos::test {

namespace {

using Json = nlohmann::ordered_json;

// Shared by the menu rows and the seeding below, so that the branch, its staff, codes and setup
// all carry the same id.
const char* const kBranch = "b-rest";

// A dish with the facts the menu shows beside it. The rows below are filled by position, so the
// order of the fields matters.
struct MenuProduct {
    const char* id;
    const char* sku;
    const char* nameAr;
    const char* nameEn;
    const char* category;
    const char* price;
    // Nutrition facts: -1 for none.
    int calories;
    // Zero is not the same as -1: it would be written to the row as a stated fact of no caffeine.
    int caffeineMg;
    int prepMinutes;
    // Has no "unknown" value; false simply leaves the key out of the row.
    bool highSalt;
    // Allergen codes; the first null ends them.
    const char* allergens[4];
};

// The third value is the SKU and the ids start with "p-r-", which keeps them apart from the shop's
// products. Rows name at most three allergens, so the unfilled places stay null and end the list;
// {} means none at all. The combos, groups and price list in setup() refer to these ids.
const MenuProduct kMenu[] = {
    {"p-r-burger", "R101", "برجر كلاسيك", "Classic burger", "c-r-burgers", "25.00", 650, -1, 12, false,
     {"gluten", "milk", "sesame"}},
    {"p-r-chicken", "R102", "برجر دجاج", "Chicken burger", "c-r-burgers", "22.00", 540, -1, 10, false,
     {"gluten", "egg"}},
    {"p-r-meal", "R103", "وجبة برجر", "Burger meal", "c-r-burgers", "32.00", 1110, -1, 12, true, {"gluten", "milk"}},
    {"p-r-fries", "R201", "بطاطس مقلية", "French fries", "c-r-sides", "9.00", 320, -1, -1, true, {}},
    {"p-r-rings", "R202", "حلقات البصل", "Onion rings", "c-r-sides", "11.00", -1, -1, -1, false, {}},
    {"p-r-cola", "R301", "كولا", "Cola", "c-r-drinks", "6.00", 140, 34, -1, false, {}},
    {"p-r-lemonade", "R302", "ليمون بالنعناع", "Mint lemonade", "c-r-drinks", "12.00", -1, -1, -1, false, {}},
    {"p-r-shake", "R303", "ميلك شيك", "Milkshake", "c-r-drinks", "16.00", 480, -1, -1, false, {"milk"}},
};

// Marks a row as the restaurant's own. The seeding loop below passes over rows with this key, so
// they are never handed to the shop's branch.
Json branches() { return Json::array({kBranch}); }

// Writes the categories, then the dishes that name them. Every dish is sold by the piece and uses
// "u-piece", a unit that seedDemoCatalog puts and this function does not.
void putMenu(FakeSyncState& sync)
{
    struct MenuCategory {
        const char* id;
        const char* nameAr;
        const char* nameEn;
        int sort;
    };
    // The sort values start at 11, after the shop's 1 to 3, so the two sets do not mix when listed
    // together.
    const MenuCategory categories[] = {
        {"c-r-burgers", "برجر", "Burgers", 11},
        {"c-r-sides", "أطباق جانبية", "Sides", 12},
        {"c-r-drinks", "مشروبات باردة", "Cold drinks", 13},
    };
    for (const MenuCategory& c : categories) {
        sync.putRow("categories", Json{{"id", c.id},
                                       {"name_ar", c.nameAr},
                                       {"name_en", c.nameEn},
                                       {"sort", c.sort},
                                       {"available_branches", branches()}});
    }
    for (const MenuProduct& p : kMenu) {
        Json row{{"id", p.id},
                 {"sku", p.sku},
                 {"name_ar", p.nameAr},
                 {"name_en", p.nameEn},
                 {"type", "stocked"},
                 {"tracking", "none"},
                 {"is_weighted", false},
                 {"base_unit_id", "u-piece"},
                 {"category_id", p.category},
                 {"sale_price", p.price},
                 {"barcodes", Json::array()},
                 {"available_branches", branches()}};
        // Each fact is written only when known. Cola gets "calories" 140 and "caffeine_mg" 34 but
        // no "prep_time_min"; onion rings get none of the three.
        if (p.calories >= 0)
            row["calories"] = p.calories;
        if (p.caffeineMg >= 0)
            row["caffeine_mg"] = p.caffeineMg;
        if (p.prepMinutes >= 0)
            row["prep_time_min"] = p.prepMinutes;
        if (p.highSalt)
            row["high_salt"] = true;
        Json allergens = Json::array();
        // Ends at the first null or after four codes, so a row that used all four places would
        // still be read correctly.
        for (const char* code : p.allergens) {
            if (!code)
                break;
            allergens.push_back(code);
        }
        // The key is left out when there are no codes, in line with the other optional facts.
        if (!allergens.empty())
            row["allergens"] = std::move(allergens);
        sync.putRow("products", row);
    }
}

// Two floors: the hall with tables 1 to 8 (5 reserved) and the terrace with
// 9 to 12 (10 being cleaned after its guests left).
Json floors()
{
    Json hall = Json::array();
    for (int n = 1; n <= 8; ++n) {
        // Four tables to a row, counted from zero: table 6 gives column 1 and row 1, so it stands
        // at x 180, y 180.
        const int column = (n - 1) % 4;
        const int row = (n - 1) / 4;
        // Every fourth table is a wide one with six seats, other even numbers have four and odd
        // ones two. The widest is 120 and the step between columns 140, which leaves a gap of 20,
        // so a wider table needs a larger step.
        hall.push_back(Json{{"id", "t-" + std::to_string(n)},
                            {"floorId", "f-hall"},
                            {"name", std::to_string(n)},
                            {"seats", n % 4 == 0 ? 6 : n % 2 == 0 ? 4 : 2},
                            {"shape", n % 4 == 0 ? "rect" : "square"},
                            {"x", 40 + column * 140},
                            {"y", 40 + row * 140},
                            {"w", n % 4 == 0 ? 120 : 90},
                            {"h", 90},
                            {"status", n == 5 ? "reserved" : "free"}});
    }
    Json terrace = Json::array();
    // The numbering runs on from the hall, which keeps ids such as "t-9" unique across both
    // floors.
    for (int n = 9; n <= 12; ++n) {
        // A single row: table 9 stands at x 40 and table 12 at x 460.
        terrace.push_back(Json{{"id", "t-" + std::to_string(n)},
                               {"floorId", "f-terrace"},
                               {"name", std::to_string(n)},
                               {"seats", 4},
                               {"shape", "round"},
                               {"x", 40 + (n - 9) * 140},
                               {"y", 40},
                               {"w", 90},
                               {"h", 90},
                               {"status", n == 10 ? "cleaning" : "free"}});
    }
    // The tables are moved into their floors, so hall and terrace must not be used after this.
    return Json::array({Json{{"id", "f-hall"}, {"nameAr", "الصالة"}, {"nameEn", "Main hall"}, {"sort", 1},
                             {"tables", std::move(hall)}},
                        Json{{"id", "f-terrace"}, {"nameAr", "التراس"}, {"nameEn", "Terrace"}, {"sort", 2},
                             {"tables", std::move(terrace)}}});
}

// The group id is given again inside each option and has to equal the id of the group that holds
// it. All demo options are available and none is chosen beforehand.
Json option(const char* id, const char* group, const char* nameAr, const char* nameEn, const char* price, int sort)
{
    return Json{{"id", id}, {"groupId", group}, {"nameAr", nameAr}, {"nameEn", nameEn},
                {"price", price}, {"isDefault", false}, {"available", true}, {"sort", sort}};
}

// Names the dish by its product id only; its names and own price stay in the menu row.
Json comboOption(const char* productId, const char* upcharge, bool isDefault)
{
    return Json{{"productId", productId}, {"upcharge", upcharge}, {"isDefault", isDefault}};
}

// Builds everything of the restaurant that is not a catalog row: floors, stations, options, meal,
// price list and charge. It points at dishes and categories by id, so a rename in the menu tables
// has to be repeated here.
Json setup()
{
    Json s = Json::object();
    s["floors"] = floors();
    // The grill has no route of its own below, so it is where dishes land that no route names.
    s["stations"] = Json::array(
        {Json{{"id", "st-grill"}, {"nameAr", "الشواية"}, {"nameEn", "Grill"}, {"kind", "prep"},
              {"targetMinutes", 12}, {"sort", 1}},
         Json{{"id", "st-drinks"}, {"nameAr", "المشروبات"}, {"nameEn", "Drinks"}, {"kind", "bar"},
              {"targetMinutes", 5}, {"sort", 2}}});
    // Drinks go to the drinks station; everything else to the grill.
    s["routes"] = Json::array({Json{{"stationId", "st-drinks"}, {"categoryId", "c-r-drinks"}}});
    // The burger's size is required (one of two); up to three extras, the
    // cheapest one free.
    s["groups"] = Json::array(
        {Json{{"id", "g-size"}, {"nameAr", "الحجم"}, {"nameEn", "Size"}, {"minSelect", 1}, {"maxSelect", 1},
              {"freeCount", 0}, {"allowRepeat", false}, {"sort", 1},
              {"modifiers", Json::array({option("m-single", "g-size", "عادي", "Single", "0.00", 1),
                                         option("m-double", "g-size", "دبل", "Double", "8.00", 2)})}},
         Json{{"id", "g-extras"}, {"nameAr", "إضافات"}, {"nameEn", "Extras"}, {"minSelect", 0}, {"maxSelect", 3},
              {"freeCount", 1}, {"allowRepeat", false}, {"sort", 2},
              {"modifiers", Json::array({option("m-cheese", "g-extras", "جبنة شيدر", "Cheddar cheese", "3.00", 1),
                                         option("m-jalapeno", "g-extras", "هالبينو", "Jalapeños", "2.00", 2),
                                         option("m-egg", "g-extras", "بيض مقلي", "Fried egg", "3.00", 3),
                                         option("m-sauce", "g-extras", "صوص إضافي", "Extra sauce", "1.50", 4)})}}});
    // Only the classic burger has option groups; the chicken burger is there as a dish that can be
    // ordered without any choice. The sort value puts the size before the extras.
    s["productGroups"] = Json::array({Json{{"groupId", "g-size"}, {"productId", "p-r-burger"}, {"sort", 1}},
                                      Json{{"groupId", "g-extras"}, {"productId", "p-r-burger"}, {"sort", 2}}});
    // The meal: a side and a drink, each one of two.
    s["combos"] = Json::array(
        {Json{{"id", "slot-side"}, {"productId", "p-r-meal"}, {"nameAr", "الطبق الجانبي"}, {"nameEn", "Side"},
              {"minSelect", 1}, {"maxSelect", 1},
              {"options", Json::array({comboOption("p-r-fries", "0.00", true), comboOption("p-r-rings", "3.00", false)})}},
         Json{{"id", "slot-drink"}, {"productId", "p-r-meal"}, {"nameAr", "المشروب"}, {"nameEn", "Drink"},
              {"minSelect", 1}, {"maxSelect", 1},
              {"options",
               Json::array({comboOption("p-r-cola", "0.00", true), comboOption("p-r-lemonade", "2.00", false)})}}});
    // The shake stays in the menu and is only marked here, so a till has a dish that it knows but
    // cannot sell.
    s["soldOut"] = Json::array({"p-r-shake"});
    // Dearer in the hall; four colas or more cost less each.
    s["priceLists"] = Json::array({Json{
        {"id", "pl-dine-in"},
        {"name", "قائمة الصالة · Dine-in"},
        {"orderTypes", Json::array({"dine_in"})},
        {"channels", Json::array()},
        {"items", Json::array({Json{{"productId", "p-r-burger"}, {"price", "28.00"}, {"minQty", "1"}},
                               Json{{"productId", "p-r-meal"}, {"price", "35.00"}, {"minQty", "1"}},
                               Json{{"productId", "p-r-cola"}, {"price", "7.00"}, {"minQty", "1"}},
                               Json{{"productId", "p-r-cola"}, {"price", "6.00"}, {"minQty", "4"}}})}}});
    // A 12.5 % service charge on the hall's orders: the guests' bill holds it.
    s["device"] = Json{{"serviceChargePct", "12.5"}};
    // Names no branch itself; the caller files it under the restaurant's id.
    return s;
}

} // namespace

// Expects seedDemo to have made the tenant and the main branch. seedDemoCatalog, if wanted, also
// has to run before this: shop rows added later would name no branch and would not be kept to the
// shop. The lists are appended to, so a second call would double the branch, staff and codes.
void FakeBackOfficeState::seedDemoRestaurant()
{
    const QString branchId = QString::fromLatin1(kBranch);
    branches.append({branchId, QStringLiteral("t-demo"), QStringLiteral("REST"), QStringLiteral("فرع المطعم"),
                     QStringLiteral("Restaurant branch"), QStringLiteral("w-rest"), QStringLiteral("cb-rest")});
    // Pairing through an account still picks the shop's branch first.
    accountPair.mainBranches.insert(QStringLiteral("b-main"));

    // The rights both restaurant staff share. The + below makes a new list each time, so this one
    // is not changed.
    const QStringList serving{QStringLiteral("orders.view"), QStringLiteral("orders.create")};
    // Ends up with six permissions: the two shared ones, "orders.manage", and selling, refunds and
    // the drawer.
    staff.append({QStringLiteral("u-rest-cashier"), QStringLiteral("t-demo"), branchId, QStringLiteral("خالد السبيعي"),
                  QStringLiteral("5555"), QStringLiteral("كاشير"), QStringLiteral("Cashier"),
                  serving + QStringList{QStringLiteral("orders.manage"), QStringLiteral("pos.sell"),
                                        QStringLiteral("pos.refund"), QStringLiteral("pos.drawer")},
                  false});
    // Has three permissions in all: the two shared ones and "pos.sell". With no "pos.refund" or
    // "pos.drawer", this is the person to try a refused action with.
    staff.append({QStringLiteral("u-waiter"), QStringLiteral("t-demo"), branchId, QStringLiteral("ريم الشهري"),
                  QStringLiteral("3333"), QStringLiteral("نادلة"), QStringLiteral("Waiter"),
                  serving + QStringList{QStringLiteral("pos.sell")}, false});

    // Six digits each: the pairing screen takes digits only.
    for (const FakeDemoCode& code : kDemoRestaurantCodes) {
        // The table gives the mode before the device code, while a pairing code takes the device
        // code and name first, so the fields are passed in a different order here.
        pairingCodes.append({QString::fromLatin1(code.code), branchId, QString::fromLatin1(code.deviceCode),
                             QString::fromLatin1(code.deviceName), QString::fromLatin1(code.mode), false});
    }

    // The shop's rows (seedDemoCatalog) are the shop's: the restaurant's
    // menu holds its own dishes only.
    for (const char* scope : {"products", "categories"}) {
        // A copy of the list, because putRow changes the catalog while the loop runs. If the
        // shop's catalog was not seeded, the list is empty and nothing happens. Units are not in
        // the loop: they stay without a branch, as both menus use "u-piece".
        const QList<FakeSyncState::Row> rows = sync.catalog.value(QString::fromLatin1(scope));
        for (const FakeSyncState::Row& row : rows) {
            // A row that already names its branches is left alone, be it one a test added or a
            // dish from an earlier call.
            if (!row.json.contains("available_branches")) {
                // The row is const, so the branch is added to a copy and put back.
                Json mine = row.json;
                mine["available_branches"] = Json::array({"b-main"});
                sync.putRow(QString::fromLatin1(scope), mine);
            }
        }
    }
    putMenu(sync);
    // Filed under the restaurant's branch alone, which is what keeps the shop's tills free of its
    // floors and stations.
    restaurant.setups.insert(branchId, setup());
    restaurant.numberOnCreate = true;

    // A delivery-app order that came in two minutes ago.
    const QString received =
        QDateTime::fromMSecsSinceEpoch(nowMs() - 2 * 60 * 1000, Qt::UTC).toString(Qt::ISODateWithMs);
    // Replaces any orders already waiting. The time comes from nowMs, so with a test clock at
    // 12:00:00 UTC the order was received at 11:58:00. Its items carry names and option names as
    // plain text and no product ids, so they are not tied to the menu rows.
    restaurant.pending = Json::array({Json{
        {"id", "agg-1"},
        {"provider", "hungerstation"},
        {"orderId", "HS-58213"},
        {"number", "58213"},
        {"total", "75.00"},
        {"notes", "بدون بصل، الباب الجانبي"},
        {"prepMinutes", 15},
        {"receivedAt", received.toStdString()},
        {"items", Json::array({Json{{"nameAr", "برجر كلاسيك"}, {"qty", 2}, {"modifiers", Json::array({"دبل", "جبنة شيدر"})},
                                    {"notes", "بدون بصل"}},
                               Json{{"nameAr", "بطاطس مقلية"}, {"qty", 1}, {"modifiers", Json::array()}}})}}});
}

} // namespace pos::test
