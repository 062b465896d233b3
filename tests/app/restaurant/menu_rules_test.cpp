/*
 * Pins down how menu options and price lists are read from JSON, checked, priced, pre-selected and
 * captioned. JSON text goes through js() into group, slot or price list records, and the rule
 * functions then run on those records and on lists of picks. burger() is the menu shared by
 * several tests and is built afresh on each call, so no test leaves state behind for another. The
 * larger rules are tables of cases, with SCOPED_TRACE naming the row that fails. Written forms are
 * compared as exact text, so key order and number format are part of what is fixed.
 */
#include "restaurant/menu_rules.h"

#include "core/errors.h"
#include "core/json_read.h"
#include "restaurant/rest_price_list.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

Json js(const char* text)
{
    return parseJson(text, QStringLiteral("test"));
}

Dec d(const char* text)
{
    return Dec::parse(text);
}

// A burger: sauces (optional, up to 3, two free, repeats allowed), size
// (required single choice), and a meal with a side and a drink.
ProductOptions burger()
{
    ProductOptions options;
    // Several cases rest on these numbers: two of at most three units are free, ketchup is cheaper
    // than mayo, and garlic is unavailable.
    options.groups.push_back(ModifierGroup::fromJson(js(R"({"id":"sauce","nameAr":"صوص","nameEn":"Sauce",
        "maxSelect":3,"freeCount":2,"allowRepeat":true,"modifiers":[
        {"id":"ketchup","groupId":"sauce","nameAr":"كاتشب","price":"1.00"},
        {"id":"mayo","groupId":"sauce","nameAr":"مايونيز","nameEn":"Mayo","price":"3.00"},
        {"id":"garlic","groupId":"sauce","nameAr":"ثوم","price":"0.50","available":false}]})")));
    // This group is spelled in snake_case with "options" where the sauces use camelCase with
    // "modifiers", so each test on the burger also relies on both spellings being read.
    options.groups.push_back(ModifierGroup::fromJson(js(R"({"id":"size","name_ar":"الحجم","min_select":1,
        "max_select":1,"options":[
        {"id":"small","group_id":"size","name_ar":"صغير","price":"0"},
        {"id":"large","group_id":"size","name_ar":"كبير","name_en":"Large","price":"4.50","product_id":"p-large"}]})")));
    // No limits are given, so the slot falls back to exactly one choice. That makes the side
    // compulsory in checkPicks.
    options.combo.push_back(ComboSlot::fromJson(js(R"({"id":"side","nameAr":"جانبي","nameEn":"Side","options":[
        {"productId":"fries","isDefault":true},{"productId":"salad","upcharge":"2.25"}]})")));
    return options;
}

// The smallest combo choice that satisfies the burger's side slot, so that cases about modifiers
// aren't stopped by the slot rule.
const std::vector<ComboPick> kFries = {{QStringLiteral("side"), QStringLiteral("fries")}};

TEST(MenuRecords, GroupReadsTwinsSortsOptionsAndWritesItsForm)
{
    // The null maxSelect counts as absent and the twin max_select supplies 2. Numbers written as
    // text are accepted, as min_select and calories show, and the "junk" entry is dropped, which
    // leaves three options of four.
    const ModifierGroup group = ModifierGroup::fromJson(js(R"({"id":"g","nameAr":"إضافات","min_select":"1",
        "maxSelect":null,"max_select":2,"allow_repeat":true,"free_count":1,"sort":3,"options":[
        {"id":"c","sort":2,"price":"1"},{"id":"a","sort":1,"price":2,"calories":"120","is_default":true},
        {"id":"b","sort":1,"available":"no"},"junk"]})"));
    EXPECT_EQ(group.minSelect, 1);
    EXPECT_EQ(group.maxSelect, 2);
    EXPECT_EQ(group.freeCount, 1);
    EXPECT_TRUE(group.allowRepeat);
    ASSERT_EQ(group.options.size(), 3u);
    // The options arrive as c, a, b. a and b share sort 1 and keep their listed order, while c
    // with sort 2 moves to the end.
    EXPECT_EQ(group.options[0].id, QStringLiteral("a"));
    EXPECT_EQ(group.options[1].id, QStringLiteral("b"));
    // The text "no" isn't read as false: an option stays available here although its field holds a
    // string.
    EXPECT_TRUE(group.options[1].available);
    EXPECT_EQ(group.options[0].calories, 120);
    EXPECT_TRUE(group.options[0].isDefault);
    // Writing always uses the camelCase names, whichever twin was read. Prices come out as text,
    // the missing one as "0", and each option carries the id of its group although the input had
    // none.
    EXPECT_EQ(group.toJson().dump(),
              R"({"id":"g","nameAr":"إضافات","nameEn":null,"minSelect":1,"maxSelect":2,"freeCount":1,)"
              R"("allowRepeat":true,"sort":3,"modifiers":[{"id":"a","groupId":"g","nameAr":"","nameEn":null,"price":"2",)"
              R"("productId":null,"isDefault":true,"available":true,"calories":120,"sort":1},)"
              R"({"id":"b","groupId":"g","nameAr":"","nameEn":null,"price":"0","productId":null,"isDefault":false,)"
              R"("available":true,"calories":null,"sort":1},{"id":"c","groupId":"g","nameAr":"","nameEn":null,)"
              R"("price":"1","productId":null,"isDefault":false,"available":true,"calories":null,"sort":2}]})");
    // Reading back the written form must lose nothing, so a new field has to be added to both
    // fromJson and toJson.
    EXPECT_EQ(ModifierGroup::fromJson(group.toJson()).toJson(), group.toJson());

    // Groups and slots have different defaults. A group without limits is optional and has no
    // maximum, while a slot without limits needs exactly one choice.
    const ModifierGroup open = ModifierGroup::fromJson(js(R"({"id":"o"})"));
    EXPECT_FALSE(open.maxSelect);
    EXPECT_EQ(open.minSelect, 0);

    const ComboSlot slot = ComboSlot::fromJson(js(R"({"id":"s"})"));
    EXPECT_EQ(slot.minSelect, 1);
    EXPECT_EQ(slot.maxSelect, 1);
    EXPECT_EQ(burger().combo[0].toJson().dump(),
              R"({"id":"side","nameAr":"جانبي","nameEn":"Side","minSelect":1,"maxSelect":1,"options":[)"
              R"({"productId":"fries","upcharge":"0","isDefault":true},{"productId":"salad","upcharge":"2.25","isDefault":false}]})");
    EXPECT_FALSE(burger().isEmpty());
    EXPECT_TRUE(ProductOptions().isEmpty());
    EXPECT_EQ(ProductOptions().toJson().dump(), R"({"groups":[],"combo":[]})");

    // A list field holding an object or a string is a TypeError, unlike a bad entry inside a list,
    // which is skipped. A price of 1.25 as a bare JSON fraction is a FormatError, though the whole
    // number 2 was accepted above; fractions have to come as text.
    EXPECT_THROW(ModifierGroup::fromJson(js(R"({"modifiers":{"id":"x"}})")), TypeError);
    EXPECT_THROW(ModifierGroup::fromJson(js(R"({"options":[{"price":1.25}]})")), FormatError);
    EXPECT_THROW(ComboSlot::fromJson(js(R"({"options":"fries"})")), TypeError);
}

TEST(MenuRecords, PicksCompareAndWriteTheirForms)
{
    EXPECT_EQ((ModifierPick{"a", 2}), (ModifierPick{"a", 2}));
    EXPECT_NE((ModifierPick{"a", 2}), (ModifierPick{"a", 1}));
    // Equal picks must hash alike, or Qt's hash containers would fail to find them.
    EXPECT_EQ(qHash(ModifierPick{"a", 2}), qHash(ModifierPick{"a", 2}));
    EXPECT_EQ((ComboPick{"s", "p"}), (ComboPick{"s", "p"}));
    // A quantity of 1 is left out of the written form, and only the 3 in the next line appears as
    // qty.
    EXPECT_EQ((ModifierPick{"a", 1}).toJson().dump(), R"({"modifierId":"a"})");
    EXPECT_EQ((ModifierPick{"a", 3}).toJson().dump(), R"({"modifierId":"a","qty":3})");
    EXPECT_EQ((ComboPick{"s", "p"}).toJson().dump(), R"({"slotId":"s","productId":"p"})");
    EXPECT_EQ((PickProblem{"modifiers.required", QStringLiteral("صوص")}).toString(), QStringLiteral("PickProblem(modifiers.required, صوص)"));
}

// checkPicks returns a single problem, so the order of its checks is part of the behaviour. Rows
// that break two rules at once show which one is reported.
TEST(MenuRules, CheckPicksReportsTheFirstBrokenRule)
{
    const ModifierPick small{"small", 1};
    struct Case {
        const char* name;
        std::vector<ModifierPick> modifiers;
        std::vector<ComboPick> combo;
        // An empty code means that the picks are accepted.
        std::optional<QString> code;
        std::optional<QString> nameAr;
    };
    // Large with quantity 2 breaks both the repeat rule and the maximum of 1, and the repeat is
    // reported. Two ketchup and two mayo make 4 units against a limit of 3. A quantity of 0 counts
    // as one unit, so small with 0 still fills the required size. An unknown modifier is refused,
    // with no name to show, but a pick for an unknown slot is passed over.
    const Case cases[] = {
        {"valid", {small, {"mayo", 2}}, kFries, std::nullopt, std::nullopt},
        {"unknown_id", {small, {"cheese", 1}}, kFries, "modifiers.not_allowed", std::nullopt},
        // The unavailable option is found before the missing required size.
        {"unavailable_before_required", {{"garlic", 1}}, kFries, "modifiers.unavailable", QStringLiteral("ثوم")},
        {"required_missing", {}, kFries, "modifiers.required", QStringLiteral("الحجم")},
        {"qty_zero_counts_one", {{"small", 0}}, kFries, std::nullopt, std::nullopt},
        {"no_repeat_within_limits", {{"large", 2}}, kFries, "modifiers.no_repeat", QStringLiteral("الحجم")},
        {"too_many", {small, {"ketchup", 2}, {"mayo", 2}}, kFries, "modifiers.too_many", QStringLiteral("صوص")},
        {"slot_empty", {small}, {}, "combo.slot_count", QStringLiteral("جانبي")},
        {"slot_too_many", {small}, {{"side", "fries"}, {"side", "salad"}}, "combo.slot_count", QStringLiteral("جانبي")},
        {"slot_foreign_option", {small}, {{"side", "cake"}}, "combo.option_invalid", QStringLiteral("جانبي")},
        {"unknown_slot_ignored", {small}, {{"side", "fries"}, {"dessert", "cake"}}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PickProblem> problem = checkPicks(burger(), c.modifiers, c.combo);
        // Reducing the problem to an optional code lets accepted and refused rows share one
        // comparison.
        EXPECT_EQ(problem ? std::optional<QString>(problem->code) : std::nullopt, c.code);
        if (problem) {
            EXPECT_EQ(problem->nameAr, c.nameAr);
        }
    }

    // The problem also carries the limits for its message. Both are 1 here, from the slot's
    // defaults, and the range is written out even when its ends are equal.
    const auto count = checkPicks(burger(), {small}, {});
    ASSERT_TRUE(count);
    EXPECT_EQ(count->min, 1);
    EXPECT_EQ(count->max, 1);
    EXPECT_EQ(count->message(false), QStringLiteral("Choose 1–1 in \"Side\"."));
}

// The id x stands in both groups but counts for one only. The pick goes to g2, which asks for
// nothing, so g1 is left with 0 of its required 1 and is the group reported.
TEST(MenuRules, AnOptionListedTwiceBelongsToTheLaterGroup)
{
    ProductOptions options;
    options.groups.push_back(ModifierGroup::fromJson(js(R"({"id":"g1","nameAr":"أ","minSelect":1,
        "modifiers":[{"id":"x","groupId":"g1"}]})")));
    options.groups.push_back(ModifierGroup::fromJson(js(R"({"id":"g2","nameAr":"ب",
        "modifiers":[{"id":"x","groupId":"g2"}]})")));
    const auto problem = checkPicks(options, {{"x", 1}}, {});
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->code, QStringLiteral("modifiers.required"));
    EXPECT_EQ(problem->nameAr, QStringLiteral("أ"));
}

TEST(MenuRules, ProblemMessagesInBothLanguages)
{
    struct Case {
        // Filled by position: code, Arabic name, English name, min, max. A row that needs only max
        // has to pass an empty min first, as the "too_many" row does.
        PickProblem problem;
        QString ar;
        QString en;
    };
    // The rows also cover missing values. Without a min the message says 1, without an English
    // name the English text shows the Arabic one, and with neither name the quotes stay empty.
    const Case cases[] = {
        {{"modifiers.required", QStringLiteral("الحجم"), QStringLiteral("Size"), 2},
         QStringLiteral("اختر 2 على الأقل من «الحجم»."), QStringLiteral("Choose at least 2 from \"Size\".")},
        {{"modifiers.required", QStringLiteral("الحجم"), std::nullopt},
         QStringLiteral("اختر 1 على الأقل من «الحجم»."), QStringLiteral("Choose at least 1 from \"الحجم\".")},
        {{"modifiers.too_many", QStringLiteral("صوص"), QStringLiteral("Sauce"), std::nullopt, 3},
         QStringLiteral("الحد الأعلى في «صوص» هو 3."), QStringLiteral("\"Sauce\" allows at most 3.")},
        {{"modifiers.no_repeat", QStringLiteral("صوص"), QStringLiteral("Sauce")},
         QStringLiteral("ما يصير تكرار نفس الاختيار في «صوص»."), QStringLiteral("\"Sauce\" does not allow the same choice twice.")},
        {{"modifiers.unavailable", std::nullopt, std::nullopt},
         QStringLiteral("«» غير متوفر الحين."), QStringLiteral("\"\" is not available now.")},
        {{"combo.slot_count", QStringLiteral("مشروب"), QStringLiteral("Drink"), 1, 2},
         QStringLiteral("اختر من 1 إلى 2 في «مشروب»."), QStringLiteral("Choose 1–2 in \"Drink\".")},
        {{"combo.option_invalid", QStringLiteral("مشروب"), QStringLiteral("Drink")},
         QStringLiteral("الاختيار ليس من خيارات «مشروب»."), QStringLiteral("That choice is not one of \"Drink\".")},
        {{"modifiers.not_allowed"}, QStringLiteral("الاختيار غير مسموح لهذا الصنف."),
         QStringLiteral("That choice is not allowed for this item.")},
        // A name carrying a placeholder is shown as it is.
        {{"combo.option_invalid", QStringLiteral("%1"), QStringLiteral("%2")},
         QStringLiteral("الاختيار ليس من خيارات «%1»."), QStringLiteral("That choice is not one of \"%2\".")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem.code.toStdString());
        EXPECT_EQ(c.problem.message(true), c.ar);
        EXPECT_EQ(c.problem.message(false), c.en);
    }
}

// optionsExtra adds up the price of each picked unit, takes the group's free count off the
// cheapest units and adds the upcharges of the combo picks.
TEST(MenuRules, OptionsExtraGivesTheCheapestUnitsFree)
{
    struct Case {
        const char* name;
        std::vector<ModifierPick> modifiers;
        std::vector<ComboPick> combo;
        const char* extra;
    };
    // Two ketchup and one mayo are units of 1, 1 and 3; the two cheapest are free, so 3.00
    // remains. Quantities of 0 and -4 count as one unit each, giving 1, 3 and 3 and again 3.00.
    // The last row is 2000000000 × 3 less two free units at 3; listing each unit there would need
    // two billion entries. It also goes far past the group's maximum of 3, so limits aren't
    // applied here but in checkPicks.
    const Case cases[] = {
        {"two_cheapest_free", {{"ketchup", 2}, {"mayo", 1}}, {}, "3.00"},
        {"order_does_not_matter", {{"mayo", 1}, {"ketchup", 2}}, {}, "3.00"},
        {"qty_zero_is_one_unit", {{"ketchup", 0}, {"mayo", 0}, {"mayo", -4}}, {}, "3.00"},
        {"within_free", {{"mayo", 2}}, {}, "0"},
        {"unknown_adds_nothing", {{"cheese", 5}, {"large", 1}}, {}, "4.50"},
        {"combo_upcharge", {}, {{"side", "salad"}, {"side", "cake"}, {"drink", "salad"}}, "2.25"},
        {"large_qty_stays_cheap", {{"mayo", 2000000000}}, {}, "5999999994.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(optionsExtra(burger(), c.modifiers, c.combo), d(c.extra));
    }
}

// The back office may list a group's options without repeating the group's
// id on each: they still belong to that group and are charged.
TEST(MenuRules, AnOptionListedInAGroupWithoutItsIdIsCharged)
{
    ProductOptions options;
    // Option m has no groupId and takes that of the group listing it, while n keeps the "other" it
    // names. Without that fallback m would have no group id to match.
    options.groups.push_back(ModifierGroup::fromJson(js(R"({"id":"g","nameAr":"إضافات","modifiers":[
        {"id":"m","nameAr":"جبن","price":"1.5"},{"id":"n","groupId":"other","nameAr":"ب","price":"2"}]})")));
    EXPECT_EQ(options.groups[0].options[0].groupId, QStringLiteral("g"));
    EXPECT_EQ(options.groups[0].options[1].groupId, QStringLiteral("other"));
    // 10.00 plus 1.5 gives a unit price of 11.5, and two of them 23.00.
    const PricedItem priced = priceItem(d("10.00"), {}, options, {{"m", 1}}, d("2"));
    EXPECT_EQ(priced.unitPrice, d("11.5"));
    EXPECT_EQ(priced.lineTotal, d("23.00"));
}

// priceItem takes the combo picks before the options and the modifiers after them, the reverse of
// checkPicks and optionsExtra. Swapping the two lists is an easy slip when adding a case.
TEST(MenuRules, PriceItemRoundsUnitThenLine)
{
    ProductOptions options;
    options.groups.push_back(ModifierGroup::fromJson(js(R"({"id":"g","nameAr":"إضافات","modifiers":[
        {"id":"m","groupId":"g","nameAr":"جبن","price":"1.5","productId":"cheese"}]})")));
    // The quantity of 0 is charged as one unit and the unknown "gone" is dropped without an error,
    // which leaves one priced modifier: 10.00 + 1.5 = 11.5, times 3 is 34.50.
    const PricedItem priced = priceItem(d("10.00"), {}, options, {{"m", 0}, {"gone", 1}}, d("3"));
    EXPECT_EQ(priced.unitPrice, d("11.5"));
    EXPECT_EQ(priced.lineTotal, d("34.50"));
    ASSERT_EQ(priced.modifiers.size(), 1u);
    // The record holds the values as charged: the price is written with two decimals and the
    // quantity as 1, not the 0 that was picked.
    EXPECT_EQ(priced.modifiers[0].dump(), R"({"modifierId":"m","groupId":"g","nameAr":"جبن","nameEn":null,)"
                                          R"("price":"1.50","qty":1,"productId":"cheese"})");

    // The unit price is rounded to six decimals, 3.3333335 to 3.333334. The line is then rounded
    // to two: 3.333334 × 3 = 10.000002 becomes 10.00.
    const PricedItem odd = priceItem(d("3.3333335"), {}, ProductOptions(), {}, d("3"));
    EXPECT_EQ(odd.unitPrice, d("3.333334"));
    EXPECT_EQ(odd.lineTotal, d("10.00"));

    // The base of 20 gains 2.25 for the salad, 4.50 for the large size and 3.00 for the one mayo
    // of three that isn't free, 29.75 in all. Half of that is 14.875, which rounds to 14.88. The
    // priced modifiers follow the order of the picks, so index 1 is the mayo although sauces are
    // the burger's first group.
    const PricedItem meal = priceItem(d("20"), {{"side", "salad"}}, burger(), {{"large", 1}, {"mayo", 3}}, d("0.5"));
    EXPECT_EQ(meal.unitPrice, d("29.75"));
    EXPECT_EQ(meal.lineTotal, d("14.88"));
    // The priced map keeps the unit price before free units are taken off.
    EXPECT_EQ(meal.modifiers[1]["price"], "3.00");
    EXPECT_EQ(meal.modifiers[1]["qty"], 3);
}

TEST(MenuRules, DefaultPicksTakeAvailableDefaultsUpToTheLimit)
{
    ProductOptions options;
    options.groups.push_back(ModifierGroup::fromJson(js(R"({"id":"one","maxSelect":1,"modifiers":[
        {"id":"a","isDefault":true},{"id":"b","isDefault":true}]})")));
    // An unavailable default doesn't use up the limit: c is skipped and d takes the single place.
    options.groups.push_back(ModifierGroup::fromJson(js(R"({"id":"skip","maxSelect":1,"modifiers":[
        {"id":"c","isDefault":true,"available":false},{"id":"d","isDefault":true},{"id":"e"}]})")));
    // Only marked options are taken. The group asks for 5 but gets f and h, so the default picks
    // need not meet a group's minimum.
    options.groups.push_back(ModifierGroup::fromJson(js(R"({"id":"open","minSelect":5,"modifiers":[
        {"id":"f","isDefault":true},{"id":"g"},{"id":"h","isDefault":true}]})")));
    // With two defaults for one place the first listed wins, y over z. In the next slot a maximum
    // of 0 means that nothing is taken, unlike a missing maximum in a group, which sets no limit.
    options.combo.push_back(ComboSlot::fromJson(js(R"({"id":"s","maxSelect":1,"options":[
        {"productId":"x"},{"productId":"y","isDefault":true},{"productId":"z","isDefault":true}]})")));
    options.combo.push_back(ComboSlot::fromJson(js(R"({"id":"none","maxSelect":0,"options":[
        {"productId":"w","isDefault":true}]})")));
    const DefaultPicks defaults = defaultPicks(options);
    EXPECT_EQ(defaults.modifiers, (std::vector<ModifierPick>{{"a", 1}, {"d", 1}, {"f", 1}, {"h", 1}}));
    EXPECT_EQ(defaults.combo, (std::vector<ComboPick>{{"s", "y"}}));
}

// togglePick turns one tap into a new list of picks. A single-choice group swaps its pick, a group
// with room for more adds or removes, and a tap that can't be accepted gives no list at all.
TEST(MenuRules, TogglePickFollowsTheGroupKind)
{
    const auto group = [](const char* json) { return ModifierGroup::fromJson(js(json)); };
    const ModifierGroup optionalSingle = group(R"({"id":"o","maxSelect":1,"modifiers":[{"id":"a"},{"id":"b"}]})");
    const ModifierGroup requiredSingle = group(R"({"id":"r","minSelect":1,"maxSelect":1,"modifiers":[{"id":"a"},{"id":"b"}]})");
    const ModifierGroup two = group(R"({"id":"t","maxSelect":2,"modifiers":[{"id":"a"},{"id":"b"},{"id":"c"},{"id":"off","available":false}]})");
    const ModifierGroup open = group(R"({"id":"u","modifiers":[{"id":"a"},{"id":"b"}]})");
    const auto option = [](const ModifierGroup& g, const char* id) {
        for (const ModifierOption& o : g.options) {
            if (o.id == QLatin1String(id))
                return o;
        }
        // An id that isn't in the group gives an empty option rather than a failure, so a typing
        // error in a row shows up only as a wrong result.
        return ModifierOption{};
    };
    // A pick that belongs to none of these groups. It has to survive each toggle and must not use
    // up a place: "multi_adds" would otherwise be full at 2 before b is tapped.
    const ModifierPick other{"zz", 1};
    using Picks = std::vector<ModifierPick>;
    struct Case {
        const char* name;
        const ModifierGroup* group;
        Picks current;
        const char* tapped;
        // Empty means that the tap was refused, which is different from an accepted tap that
        // leaves no picks.
        std::optional<Picks> expected;
    };
    // In single-choice groups the old pick is removed and the new one goes to the end, so even the
    // required pick that stays moves behind the other one. In the group of two, a with quantity 2
    // fills both places. Removing goes by id and drops both entries of a, whatever their
    // quantities.
    const Case cases[] = {
        {"optional_single_clears", &optionalSingle, {other, {"a", 1}}, "a", Picks{other}},
        {"optional_single_replaces", &optionalSingle, {{"a", 1}, other}, "b", Picks{other, {"b", 1}}},
        {"required_single_stays", &requiredSingle, {{"a", 1}, other}, "a", Picks{other, {"a", 1}}},
        {"multi_adds", &two, {other, {"a", 1}}, "b", Picks{other, {"a", 1}, {"b", 1}}},
        {"multi_full", &two, {{"a", 1}, {"b", 1}}, "c", std::nullopt},
        {"multi_full_by_qty", &two, {{"a", 2}}, "c", std::nullopt},
        // Stored quantities are added up as they are: a 0 does not fill.
        {"multi_qty_zero_not_counted", &two, {{"a", 0}, {"b", 1}}, "c", Picks{{"a", 0}, {"b", 1}, {"c", 1}}},
        {"multi_removes_every_pick_of_it", &two, {{"a", 3}, other, {"a", 1}}, "a", Picks{other}},
        {"unavailable", &two, {}, "off", std::nullopt},
        {"unlimited_adds", &open, {{"a", 1}}, "b", Picks{{"a", 1}, {"b", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result comes back as a separate list, and this copy shows that the caller's list is
        // left as it was.
        const Picks before = c.current;
        EXPECT_EQ(togglePick(*c.group, c.current, option(*c.group, c.tapped)), c.expected);
        EXPECT_EQ(c.current, before);
    }
}

// groupRule builds the caption from up to three parts: whether a choice is required, how many, and
// how many are free. Parts that say nothing are left out.
TEST(MenuRules, GroupRuleCaptions)
{
    struct Case {
        int min;
        std::optional<int> max;
        int free;
        QString en;
        QString ar;
    };
    // An optional group with a maximum of 1 reads the same as one without a maximum. With a larger
    // maximum "up to 3" replaces the word "Optional". Equal limits become "choose 2", a missing
    // maximum "at least 1", and the free count comes last when it isn't 0.
    const Case cases[] = {
        {0, std::nullopt, 0, QStringLiteral("Optional"), QStringLiteral("اختياري")},
        {0, 1, 0, QStringLiteral("Optional"), QStringLiteral("اختياري")},
        {0, 3, 0, QStringLiteral("up to 3"), QStringLiteral("حتى 3")},
        {2, 2, 0, QStringLiteral("Required · choose 2"), QStringLiteral("إلزامي · اختيار 2")},
        {1, std::nullopt, 0, QStringLiteral("Required · at least 1"), QStringLiteral("إلزامي · 1 على الأقل")},
        {1, 3, 1, QStringLiteral("Required · 1–3 · 1 free"), QStringLiteral("إلزامي · من 1 إلى 3 · 1 مجانًا")},
        {0, std::nullopt, 2, QStringLiteral("Optional · 2 free"), QStringLiteral("اختياري · 2 مجانًا")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.en.toStdString());
        ModifierGroup group;
        group.minSelect = c.min;
        group.maxSelect = c.max;
        group.freeCount = c.free;
        EXPECT_EQ(groupRule(group, false), c.en);
        EXPECT_EQ(groupRule(group, true), c.ar);
    }

    // Each part is looked up whole, as its template with its values.
    ModifierGroup group;
    group.minSelect = 1;
    group.maxSelect = 3;
    group.freeCount = 1;
    QStringList asked;
    // This form of groupRule takes a lookup function in place of the language flag. It is called
    // once for each part, and the separator is added between the answers, so it belongs to no
    // template. The values arrive apart from the text: 1 and 3 for the range, and none for
    // "Required".
    const QString caption = groupRule(group, [&](const QString&, const QString& en, const QStringList& values) {
        asked << en;
        return QStringLiteral("<%1|%2>").arg(en, values.join(QLatin1Char(',')));
    });
    EXPECT_EQ(asked, (QStringList{"Required", "{0}–{1}", "{0} free"}));
    EXPECT_EQ(caption, QStringLiteral("<Required|> · <{0}–{1}|1,3> · <{0} free|1>"));
}

TEST(RestPriceList, PriceOfTakesTheLargestReachedTier)
{
    // Two tiers for p start at 5, with different prices, to settle which one counts. Quantities
    // come both as text and as numbers, and q leaves its own out.
    const PriceList list = PriceList::fromJson(js(R"({"id":"pl","name":"Lunch","priority":4,"items":[
        {"productId":"p","minQty":"1","price":"10"},{"productId":"p","minQty":5,"price":"9"},
        {"productId":"p","minQty":"5","price":"8"},{"productId":"q","price":"3"},"junk"]})"));
    struct Case {
        const char* product;
        std::optional<const char*> qty;
        std::optional<const char*> price;
    };
    // A quantity of 4 reaches only the tier at 1 and costs 10. At 5 and at 12 the tier of 5
    // applies, and the first of the two listed wins with 9. Below the lowest tier there is no
    // price at all, so 0.5 gives none, while a call without a quantity gets the price of the tier
    // at 1.
    const Case cases[] = {
        {"p", "4", "10"}, {"p", "5", "9"}, {"p", "12", "9"}, {"p", "0.5", std::nullopt},
        {"p", std::nullopt, "10"}, {"q", std::nullopt, "3"}, {"r", "1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " " + c.qty.value_or("none"));
        const std::optional<Dec> qty = c.qty ? std::optional<Dec>(d(*c.qty)) : std::nullopt;
        const std::optional<Dec> expected = c.price ? std::optional<Dec>(d(*c.price)) : std::nullopt;
        EXPECT_EQ(list.priceOf(QString::fromLatin1(c.product), qty), expected);
    }
    // The "junk" entry is dropped, and the missing minQty of q is read as 1.
    EXPECT_EQ(list.items.size(), 4u);
    EXPECT_EQ(list.items[3].minQty, d("1"));
    // As with menu groups, a bare string where a list belongs is a TypeError, and text that is no
    // number is a FormatError.
    EXPECT_THROW(PriceList::fromJson(js(R"({"channels":"pos"})")), TypeError);
    EXPECT_THROW(PriceList::fromJson(js(R"({"items":[{"price":"cheap"}]})")), FormatError);
}

// fits() compares a list's orderTypes and channels with those of a sale. A list that names neither
// fits them all.
TEST(RestPriceList, FitsByOrderTypeAndChannel)
{
    const auto list = [](const char* json) { return PriceList::fromJson(js(json)); };
    const PriceList kiosk = list(R"({"channels":["kiosk"]})");
    const PriceList delivery = list(R"({"channels":["delivery"]})");
    const PriceList all = list(R"({})");
    const PriceList dineInPos = list(R"({"orderTypes":["dine_in"],"channels":["pos"]})");
    struct Case {
        const PriceList* list;
        const char* type;
        const char* channel;
        bool fits;
    };
    // The channel "delivery" is matched by the order type: the list fits a delivery order taken at
    // the "pos" channel but not a dine-in order there. When a list names both order types and
    // channels, both have to match, so dine_in at the kiosk and takeaway at the pos each fail on
    // one side.
    const Case cases[] = {
        {&kiosk, "kiosk", "kiosk", true}, {&kiosk, "takeaway", "pos", false},
        {&delivery, "delivery", "pos", true}, {&delivery, "dine_in", "pos", false},
        {&delivery, "kiosk", "kiosk", false}, {&all, "call_center", "pos", true},
        {&dineInPos, "dine_in", "pos", true}, {&dineInPos, "dine_in", "kiosk", false},
        {&dineInPos, "takeaway", "pos", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.channel);
        EXPECT_EQ(c.list->fits(QString::fromLatin1(c.type), QString::fromLatin1(c.channel)), c.fits);
    }
}

} // namespace
} // namespace pos
