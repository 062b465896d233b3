/*
 * Checks how a product's nutrition data becomes text and a row of small widgets: what counts as
 * data, how allergen codes turn into labels, how the one-line summary is put together and what the
 * row shows. The text functions are called directly with the fixture's root, whose language and
 * digit setting shape the result. The row is built through facts(), which replaces the fixture's
 * current screen, so a test can call it several times. Line and row order their facts differently,
 * and the tests hold both orders.
 */
#include "restaurant_screen_fixture.h"

#include "restaurant_screens/nutrition_facts.h"

#include "t1_ui/components/t1_status_badge.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/t1_scope.h"

#include <gtest/gtest.h>

namespace pos::test {
namespace {

Product dish(const QString& id)
{
    Product p;
    p.id = id;
    p.nameAr = QStringLiteral("طبق");
    return p;
}

class NutritionFactsTest : public RestaurantScreenFixture {
protected:
    QStringList facts(const Product& p, bool large = false)
    {
        // The row of an earlier call is destroyed first, so widgets found in it must not be used
        // after the next call.
        delete screen;
        auto* row = new NutritionFacts(p, large, root.get());
        screen = row;
        row->setGeometry(0, 0, 600, 80);
        row->show();
        return keysUnder(row, {QStringLiteral("nutri-")});
    }
};

TEST_F(NutritionFactsTest, WhatCountsAsData)
{
    Product p = dish(QStringLiteral("p1"));
    EXPECT_FALSE(hasNutrition(p));
    const std::function<void(Product&)> each[] = {
        [](Product& x) { x.calories = 0; },    [](Product& x) { x.caffeineMg = 5; },
        [](Product& x) { x.allergens = {QStringLiteral("egg")}; }, [](Product& x) { x.highSalt = true; },
        [](Product& x) { x.prepTimeMin = 0; },
    };
    // One field is set per copy, so each is enough by itself. Calories and preparation time are
    // set to 0 and still count: presence matters, not size.
    for (const auto& set : each) {
        Product q = p;
        set(q);
        EXPECT_TRUE(hasNutrition(q));
    }
    // No data gives nullopt, not the empty text that a product with nothing but allergens gives
    // when allergens are switched off.
    EXPECT_EQ(nutritionLine(root.get(), p), std::nullopt);
    EXPECT_EQ(facts(p), QStringList{});
    // facts() asked for 600 by 80, so a size of zero is the row's own doing: without data it takes
    // no space.
    EXPECT_EQ(screen->size(), QSize(0, 0));
}

TEST_F(NutritionFactsTest, AllergenLabelsAreLookedUpTrimmedAndUnknownCodesStayAsGiven)
{
    EXPECT_EQ(allergenLabel(QStringLiteral("  Milk "), false), QStringLiteral("Milk"));
    EXPECT_EQ(allergenLabel(QStringLiteral("  Milk "), true), QStringLiteral("حليب"));
    EXPECT_EQ(allergenLabel(QStringLiteral("tree_nuts"), true), QStringLiteral("مكسرات"));
    // Trimming serves the lookup alone: an unknown code comes back with its spaces.
    EXPECT_EQ(allergenLabel(QStringLiteral(" Lupin "), false), QStringLiteral(" Lupin "));
    EXPECT_EQ(allergenLabel(QStringLiteral(" Lupin "), true), QStringLiteral(" Lupin "));
}

TEST_F(NutritionFactsTest, LineOrderAndTheAllergenSwitch)
{
    Product full = dish(QStringLiteral("p2"));
    full.calories = 0;
    full.caffeineMg = 80;
    full.highSalt = true;
    full.prepTimeMin = 12;
    // The line neither sorts nor merges: the second "nuts" appears again at the end, and "Sesame"
    // is found despite its capital.
    full.allergens = {QStringLiteral("nuts"), QStringLiteral("Sesame"), QStringLiteral("nuts")};
    Product onlyAllergens = dish(QStringLiteral("p3"));
    onlyAllergens.allergens = {QStringLiteral("nuts"), QStringLiteral("sesame")};
    Product onlySalt = dish(QStringLiteral("p4"));
    onlySalt.highSalt = true;

    setLanguage(QStringLiteral("en"));
    EXPECT_EQ(nutritionLine(root.get(), full),
              QStringLiteral("0 kcal · Caffeine 80 mg · High salt · 12 min · Contains: Nuts, Sesame, Nuts"));
    EXPECT_EQ(nutritionLine(root.get(), full, false), QStringLiteral("0 kcal · Caffeine 80 mg · High salt · 12 min"));
    EXPECT_EQ(nutritionLine(root.get(), onlyAllergens, false), QString());
    EXPECT_EQ(nutritionLine(root.get(), onlyAllergens), QStringLiteral("Contains: Nuts, Sesame"));
    EXPECT_EQ(nutritionLine(root.get(), onlySalt), QStringLiteral("High salt"));
    setLanguage(QStringLiteral("ar"));
    EXPECT_EQ(nutritionLine(root.get(), onlyAllergens), QStringLiteral("يحتوي: مكسرات، سمسم"));
    EXPECT_EQ(nutritionLine(root.get(), full, false),
              QStringLiteral("0 سعرة · كافيين 80 ملغ · ملح عالٍ · 12 د"));
}

TEST_F(NutritionFactsTest, ArabicTextsUseTheChosenDigitsAndEnglishKeepsPlainOnes)
{
    t1ui::T1Scope::installOn(root.get(), t1ui::T1Digits::arabicIndic);
    Product p = dish(QStringLiteral("p5"));
    p.calories = 250;
    setLanguage(QStringLiteral("ar"));
    EXPECT_EQ(nutritionLine(root.get(), p), QStringLiteral("٢٥٠ سعرة"));
    // The digit setting stays as it was; the change of language alone brings 250 back to plain
    // digits.
    setLanguage(QStringLiteral("en"));
    EXPECT_EQ(nutritionLine(root.get(), p), QStringLiteral("250 kcal"));
}

TEST_F(NutritionFactsTest, RowShowsEachFactUnderItsKeyWithPreparationBeforeSalt)
{
    Product full = dish(QStringLiteral("p6"));
    full.calories = 0;
    full.caffeineMg = 80;
    full.highSalt = true;
    full.prepTimeMin = 12;
    full.allergens = {QStringLiteral("gluten")};
    setLanguage(QStringLiteral("ar"));
    const QStringList keys = facts(full);
    const QStringList order{QStringLiteral("nutri-kcal-p6"), QStringLiteral("nutri-caffeine-p6"),
                            QStringLiteral("nutri-prep-p6"), QStringLiteral("nutri-salt-p6"),
                            QStringLiteral("nutri-allergens-p6")};
    for (const QString& k : order)
        EXPECT_TRUE(keys.contains(k)) << k.toStdString();
    // Wrapping rows keep the order of the facts.
    QList<QWidget*> shown;
    for (const QString& k : order)
        shown << find(k);
    // A fact must stand left of the one before it, or lower when the row has wrapped. After a wrap
    // x may grow again, so y decides there.
    for (int i = 1; i < shown.size(); ++i)
        EXPECT_TRUE(shown[i - 1]->x() > shown[i]->x() || shown[i - 1]->y() < shown[i]->y()) << i; // right to left
    // The row's unit reads "دقيقة"; the line's reads "د".
    EXPECT_TRUE(find(QStringLiteral("nutri-prep-p6"))->findChild<t1ui::T1Text*>()->text() == QStringLiteral("12 دقيقة"));
    EXPECT_EQ(screen->accessibleName(), nutritionLine(root.get(), full));
    EXPECT_TRUE(t1ui::T1A11y::isDecorative(find(QStringLiteral("nutri-kcal-p6"))));
    picture(QStringLiteral("nutrition-row-ar"));
    setLanguage(QStringLiteral("en"));
    facts(full, true);
    picture(QStringLiteral("nutrition-row-large-en"));

    Product salt = dish(QStringLiteral("p7"));
    salt.highSalt = true;
    // Exact equality: a fact without data leaves no widget with a key behind.
    EXPECT_EQ(facts(salt), QStringList{QStringLiteral("nutri-salt-p7")});
    EXPECT_TRUE(find<t1ui::T1StatusBadge>(QStringLiteral("nutri-salt-p7"))->isCompact());
    facts(salt, true);
    EXPECT_FALSE(find<t1ui::T1StatusBadge>(QStringLiteral("nutri-salt-p7"))->isCompact());
}

} // namespace
} // namespace pos::test
