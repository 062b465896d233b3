/*
 * Checks how a pair of Arabic and English texts becomes the text for a locale. Arabic and English
 * are returned straight from the pair; for another language the English text is the key into a
 * registry of translations, and it is also the fallback when no row fits. Rows with numbered
 * markers act as patterns, so finished text can be matched, its values captured and put into the
 * translated sentence. The T1L10n tests write to one registry shared by the whole process, so
 * their rows outlast each test, while the TranslationsTest cases use a registry of their own.
 */
#include "t1_ui/core/t1_l10n.h"

#include "t1_ui/core/t1_locales.h"
#include "t1_ui/core/t1_translations.h"

#include <gtest/gtest.h>

using t1ui::T1L10n;
using t1ui::T1Locales;
using t1ui::T1Translations;

namespace {

const QString kAr = QStringLiteral("آخر مزامنة");
const QString kEn = QStringLiteral("Last sync");

TEST(T1L10nTest, ArabicWithoutLocale)
{
    EXPECT_EQ(T1L10n::tr(std::nullopt, kAr, kEn), kAr);
    EXPECT_TRUE(T1L10n::isAr(std::nullopt));
}

TEST(T1L10nTest, EnglishNeverConsultsRegistry)
{
    // A trap row: if English were looked up like other languages, the next line would return
    // WRONG. The row stays in the shared registry for the rest of the run.
    T1Translations::shared().registerTable(QStringLiteral("en"), {{kEn, QStringLiteral("WRONG")}});
    EXPECT_EQ(T1L10n::tr(QLocale(QStringLiteral("en_US")), kAr, kEn), kEn);
    EXPECT_FALSE(T1L10n::isAr(QLocale(QStringLiteral("en"))));
}

TEST(T1L10nTest, DeprecatedCodesCanonicalisedAndFallBackToEnglish)
{
    EXPECT_EQ(T1Locales::canonicalLanguage(QStringLiteral("iw")), QStringLiteral("he"));
    EXPECT_EQ(T1Locales::canonicalLanguage(QStringLiteral("in")), QStringLiteral("id"));
    EXPECT_EQ(T1L10n::language(QLocale(QStringLiteral("iw"))), QStringLiteral("he"));
    // The code is recognised as Hebrew, but these tests register no Hebrew rows, so the English
    // text comes back.
    EXPECT_EQ(T1L10n::tr(QLocale(QStringLiteral("iw")), kAr, kEn), kEn);
    EXPECT_EQ(T1L10n::tr(QLocale(QStringLiteral("in")), kAr, kEn), kEn);
}

TEST(T1L10nTest, RegisteredLanguageUsesSharedRegistry)
{
    T1Translations::shared().registerTable(QStringLiteral("ur"), {{QStringLiteral("Pay"), QStringLiteral("ادائیگی")}});
    // Binds the locale once and returns a callable that takes the Arabic and the English text.
    // Only the English one serves as the key here.
    const auto tr = T1L10n::bind(QLocale(QStringLiteral("ur")));
    EXPECT_EQ(tr(QStringLiteral("ادفع"), QStringLiteral("Pay")), QStringLiteral("ادائیگی"));
    // No row for Cancel, so the English text is returned rather than the Arabic one.
    EXPECT_EQ(tr(QStringLiteral("إلغاء"), QStringLiteral("Cancel")), QStringLiteral("Cancel"));
}

TEST(T1L10nTest, FilipinoPatternThroughTheLocale)
{
    T1Translations::shared().registerTable(QStringLiteral("fil"),
                                           {{QStringLiteral("\"{0}\" allows at most {1}."),
                                             QStringLiteral("Hanggang {1} lang ang puwede sa \"{0}\".")}});
    // "tl" is the older code of the same language.
    for (const char* code : {"fil", "fil_PH", "tl"}) {
        SCOPED_TRACE(code);
        // The caller passes finished text, not the template. The pattern captures Milk and 3 and
        // places them in the Filipino order, and all three codes must reach the table registered
        // under fil.
        EXPECT_EQ(T1L10n::tr(QLocale(QString::fromLatin1(code)), QStringLiteral("لا يزيد عن"),
                             QStringLiteral("\"Milk\" allows at most 3.")),
                  QStringLiteral("Hanggang 3 lang ang puwede sa \"Milk\"."));
    }
}

TEST(T1LocalesTest, DirectionAndNativeNames)
{
    // A region after either an underscore or a hyphen does not affect the answer.
    for (const char* rtl : {"ar", "ur", "ar_SA", "ar-EG"})
        EXPECT_TRUE(T1Locales::isRtl(QString::fromLatin1(rtl))) << rtl;
    // Persian and Hebrew are written right to left, yet isRtl answers false for them; of the codes
    // tried here, only Arabic and Urdu give true.
    for (const char* ltr : {"fa", "he", "en", "fil", "hi"})
        EXPECT_FALSE(T1Locales::isRtl(QString::fromLatin1(ltr))) << ltr;
    EXPECT_EQ(T1Locales::nativeName(QStringLiteral("fil")), QStringLiteral("Filipino"));
    // A language without a listed name gives back its code.
    EXPECT_EQ(T1Locales::nativeName(QStringLiteral("de")), QStringLiteral("de"));
    EXPECT_EQ(T1Locales::nativeName(QStringLiteral("ar")), QStringLiteral("العربية"));
    EXPECT_EQ(T1Locales::nativeName(QLocale(QStringLiteral("bn"))), QStringLiteral("বাংলা"));
}

// GoogleTest builds a new fixture for each test, so each starts with an empty registry and an
// empty cache, which the exact cache sizes below rely on.
class TranslationsTest : public ::testing::Test {
protected:
    T1Translations reg;
    const QString fil = QStringLiteral("fil");
};

TEST_F(TranslationsTest, PatternsCaptureAndReorderMarkers)
{
    // The leading space and the final full stop belong to the key and must be present in the text
    // as well.
    reg.registerTable(fil, {
        {QStringLiteral(" Last sync {0}."), QStringLiteral(" Huling sync {0}.")},
        {QStringLiteral("\"{0}\" allows at most {1}."), QStringLiteral("Hanggang {1} lang ang puwede sa \"{0}\".")},
    });
    EXPECT_EQ(reg.lookup(fil, QStringLiteral(" Last sync 5 min ago.")), QStringLiteral(" Huling sync 5 min ago."));
    EXPECT_EQ(reg.lookup(fil, QStringLiteral("\"Milk (1L)\" allows at most 3.")),
              QStringLiteral("Hanggang 3 lang ang puwede sa \"Milk (1L)\"."));
}

TEST_F(TranslationsTest, LazyCapturesLeaveTheRestToLaterMarkers)
{
    reg.registerTable(fil, {{QStringLiteral("{0} of {1}"), QStringLiteral("{1} / {0}")}});
    // The first marker takes as little as it can, just "a", which leaves "b of c" for the second.
    // A greedy match would give "c / a of b".
    EXPECT_EQ(reg.lookup(fil, QStringLiteral("a of b of c")), QStringLiteral("b of c / a"));
    // Every marker needs at least one character; line breaks count.
    EXPECT_EQ(reg.lookup(fil, QStringLiteral(" of b")), std::nullopt);
    EXPECT_EQ(reg.lookup(fil, QStringLiteral("x\ny of z")), QStringLiteral("z / x\ny"));
}

TEST_F(TranslationsTest, PatternsMatchTheWholeTextOnly)
{
    // A final line feed is part of the text: it must not be dropped by a
    // match that stops before it.
    reg.registerTable(fil, {{QStringLiteral("{0} items"), QStringLiteral("{0} na item")}});
    EXPECT_EQ(reg.lookup(fil, QStringLiteral("5 items")), QStringLiteral("5 na item"));
    EXPECT_EQ(reg.lookup(fil, QStringLiteral("5 items\n")), std::nullopt);
    // A line feed in front is accepted because the marker captures it. The one in the line above
    // comes after the fixed end of the pattern, where no marker can take it.
    EXPECT_EQ(reg.lookup(fil, QStringLiteral("\n5 items")), QStringLiteral("\n5 na item"));
    EXPECT_EQ(reg.lookup(fil, QStringLiteral("5 items and more")), std::nullopt);
}

TEST_F(TranslationsTest, MetacharactersInKeysAreLiteral)
{
    reg.registerTable(fil, {{QStringLiteral("Total (incl. VAT) {0}?"), QStringLiteral("Kabuuan {0}?")}});
    EXPECT_EQ(reg.lookup(fil, QStringLiteral("Total (incl. VAT) 12?")), QStringLiteral("Kabuuan 12?"));
    // If the key were used as a raw regular expression, its full stop would match the X. It must
    // match only itself.
    EXPECT_EQ(reg.lookup(fil, QStringLiteral("Total (inclX VAT) 12?")), std::nullopt);
}

TEST_F(TranslationsTest, ExactBeatsPatternAndLaterExactReplaces)
{
    reg.registerTable(fil, {
        {QStringLiteral("Items {0}"), QStringLiteral("Mga item {0}")},
        {QStringLiteral("Items 3"), QStringLiteral("Tatlong item")},
        {QStringLiteral("Items 3"), QStringLiteral("Tatlong item!")},
    });
    // The pattern row fits this text too, but exact rows are tried first, and the last of two
    // equal keys wins.
    EXPECT_EQ(reg.lookup(fil, QStringLiteral("Items 3")), QStringLiteral("Tatlong item!"));
    // Exact hits leave the cache alone; it is for texts that had to be tried against patterns.
    EXPECT_EQ(reg.cacheSize(fil), 0);
}

TEST_F(TranslationsTest, MissesAreCachedAndRegistrationDropsTheCache)
{
    reg.registerTable(fil, {{QStringLiteral("Items {0}"), QStringLiteral("Mga item {0}")}});
    // A miss is stored like a hit, so asking again does not grow the cache.
    EXPECT_EQ(reg.lookup(fil, QStringLiteral("Nothing here")), std::nullopt);
    EXPECT_EQ(reg.cacheSize(fil), 1);
    EXPECT_EQ(reg.lookup(fil, QStringLiteral("Nothing here")), std::nullopt);
    EXPECT_EQ(reg.cacheSize(fil), 1);

    // Registration must empty the cache, or the remembered miss would hide the new pattern from
    // the lookup below.
    reg.registerTable(fil, {{QStringLiteral("Nothing {0}"), QStringLiteral("Wala {0}")}});
    EXPECT_EQ(reg.cacheSize(fil), 0);
    EXPECT_EQ(reg.lookup(fil, QStringLiteral("Nothing here")), QStringLiteral("Wala here"));
}

TEST_F(TranslationsTest, LanguageWithoutPatternsCachesNothing)
{
    reg.registerTable(fil, {{QStringLiteral("Pay"), QStringLiteral("Magbayad")}});
    // With no patterns to try there is no work to save, so this miss is not stored. A language
    // that was never registered is simply a miss as well.
    EXPECT_EQ(reg.lookup(fil, QStringLiteral("Other")), std::nullopt);
    EXPECT_EQ(reg.cacheSize(fil), 0);
    EXPECT_EQ(reg.lookup(QStringLiteral("hi"), QStringLiteral("Other")), std::nullopt);
}

TEST_F(TranslationsTest, CacheEmptiedWholeWhenOverLimit)
{
    reg.registerTable(fil, {{QStringLiteral("Items {0}"), QStringLiteral("Mga item {0}")}});
    // Each number makes a different text and so an entry of its own.
    for (int i = 0; i < T1Translations::kCacheLimit + 1; ++i)
        reg.lookup(fil, QStringLiteral("Items %1").arg(i));
    // The limit is tested before an entry is added and must be exceeded, not just reached: with a
    // limit of 2000 the cache may grow to 2001. The next new text finds it over the limit, clears
    // it whole and is then stored as the only entry.
    EXPECT_EQ(reg.cacheSize(fil), 2001);
    EXPECT_EQ(reg.lookup(fil, QStringLiteral("Items new")), QStringLiteral("Mga item new"));
    EXPECT_EQ(reg.cacheSize(fil), 1);
}

TEST_F(TranslationsTest, TemplatesAreFoundByTheirOwnKey)
{
    // "{0} items" would also match the longer key's texts; the template is
    // taken by its own row, and texts nobody covers are remembered as misses.
    reg.registerTable(fil, {
        {QStringLiteral("{0} items"), QStringLiteral("{0} na item")},
        {QStringLiteral("Subtotal · {0} items"), QStringLiteral("Subtotal · {0} na item")},
    });
    EXPECT_EQ(reg.lookupTemplate(fil, QStringLiteral("Subtotal · {0} items")), QStringLiteral("Subtotal · {0} na item"));
    // An unknown template is recorded as a miss too, with its marker still in it.
    EXPECT_EQ(reg.lookupTemplate(fil, QStringLiteral("Remove {0}")), std::nullopt);
    EXPECT_EQ(reg.lookup(fil, QStringLiteral("Nothing here")), std::nullopt);
    // Both kinds of miss share one list, in alphabetical order here and not in order of lookup:
    // Remove {0} was asked for first but comes second.
    EXPECT_EQ(reg.cachedMisses(fil), (QStringList{QStringLiteral("Nothing here"), QStringLiteral("Remove {0}")}));
}

TEST(T1L10nFill, ValuesGoInOncePerMarker)
{
    struct Case {
        const char* name;
        QString text;
        QStringList values;
        QString expected;
    };
    // Filling is a single pass, so a value that looks like a marker is not filled again. A marker
    // is braces around a whole number: {10} takes the eleventh value, the last in the list of
    // eleven. One without a value stays in the text, as do braces that hold no number or never
    // close.
    const Case cases[] = {
        {"reordered", QStringLiteral("{1} / {0}"), {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("b / a")},
        {"value_with_a_marker_kept", QStringLiteral("Remove {0} ({1})"), {QStringLiteral("{1}"), QStringLiteral("x")},
         QStringLiteral("Remove {1} (x)")},
        {"missing_value_keeps_marker", QStringLiteral("{0} of {2}"), {QStringLiteral("1")}, QStringLiteral("1 of {2}")},
        {"two_digit_marker", QStringLiteral("{10}"), QStringList(11, QStringLiteral("v")), QStringLiteral("v")},
        {"not_a_marker", QStringLiteral("{a} {} {0"), {QStringLiteral("x")}, QStringLiteral("{a} {} {0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(T1L10n::fill(c.text, c.values), c.expected);
    }
}

TEST(T1L10nFill, EachLanguageFillsItsOwnTemplate)
{
    T1Translations::shared().registerTable(QStringLiteral("ur"), {{QStringLiteral("Remove {0}"), QStringLiteral("{0} ہٹائیں")}});
    const QStringList ar{QStringLiteral("ماء")};
    const QStringList en{QStringLiteral("Water")};
    // Arabic takes both its template and its values from the Arabic arguments.
    EXPECT_EQ(T1L10n::trFill(std::nullopt, QStringLiteral("حذف {0}"), QStringLiteral("Remove {0}"), ar, en),
              QStringLiteral("حذف ماء"));
    EXPECT_EQ(T1L10n::trFill(QLocale(QLocale::English), QStringLiteral("حذف {0}"), QStringLiteral("Remove {0}"), ar, en),
              QStringLiteral("Remove Water"));
    // The Urdu row is found by the English template and filled from the English values, as there
    // is no list for a third language.
    EXPECT_EQ(T1L10n::trFill(QLocale(QLocale::Urdu), QStringLiteral("حذف {0}"), QStringLiteral("Remove {0}"), ar, en),
              QStringLiteral("Water ہٹائیں"));
    // These tests register no Hindi rows, so the English template is filled instead and no marker
    // is left in the text.
    EXPECT_EQ(T1L10n::trFill(QLocale(QLocale::Hindi), QStringLiteral("حذف {0}"), QStringLiteral("Remove {0}"), ar, en),
              QStringLiteral("Remove Water"));
}

} // namespace
