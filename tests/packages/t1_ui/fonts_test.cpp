/*
 * Checks that the UI font families are registered, resolve under their own names and weights, join
 * Arabic letters and draw Latin digits at one width. Each test calls registerFonts() itself, so it
 * also works when it is run alone or in another order. fontOf() only builds a request; because Qt
 * quietly substitutes another font for a family it can't find, the tests read the result back
 * through QFontInfo or QRawFont before they trust any glyph.
 */
#include "t1_ui/foundation/t1_fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages for QString comparisons.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using t1ui::T1Fonts::alexandria;
using t1ui::T1Fonts::materialSymbols;
using t1ui::T1Fonts::plexMono;
using t1ui::T1Fonts::plexSans;
using t1ui::T1Fonts::plexSansArabic;

namespace {

// A size in pixels keeps the metrics independent of the screen's resolution.
QFont fontOf(const QString& family, int weight = 400)
{
    QFont f(family);
    f.setPixelSize(32);
    f.setWeight(QFont::Weight(weight));
    return f;
}

// Glyph ids after shaping, in visual order of the first run.
QList<quint32> shapedGlyphs(const QString& text, const QFont& font)
{
    // glyphRuns() has nothing to return until a line has been laid out between beginLayout() and
    // endLayout(). No line width is set, so the single line takes the whole text.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<quint32> ids;
    for (const QGlyphRun& run : layout.glyphRuns())
        ids += run.glyphIndexes();
    return ids;
}

TEST(Fonts, EveryFamilyIsEmbeddedAndLoads)
{
    const QStringList available = t1ui::registerFonts();
    EXPECT_TRUE(t1ui::missingFonts().isEmpty())
        << "UI fonts missing: " << t1ui::missingFonts().join(QStringLiteral(", ")).toStdString()
        << " (run scripts/setup.d/10-fonts.sh, then configure and build again)";
    for (const QString& family : t1ui::T1Fonts::all()) {
        SCOPED_TRACE(family.toStdString());
        EXPECT_TRUE(available.contains(family));
        EXPECT_TRUE(QFontDatabase::families().contains(family));
        // The checks above prove only that the name is known. QFontInfo reports the family that
        // was matched, so a fallback font shows up here as a different name.
        EXPECT_EQ(QFontInfo(fontOf(family)).family(), family);
    }
}

TEST(Fonts, WeightsTheTypeScaleUses)
{
    t1ui::registerFonts();
    struct Case {
        QString family;
        int weight;
    };
    const Case cases[] = {{alexandria, 300}, {alexandria, 400}, {plexSansArabic, 400}, {plexSansArabic, 500},
                          {plexSansArabic, 600}, {plexSansArabic, 700}, {plexSans, 400}, {plexSans, 600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.family).arg(c.weight).toStdString());
        // The weight is read back from the raw font, since asking the QFont would only repeat the
        // request.
        const QRawFont raw = QRawFont::fromFont(fontOf(c.family, c.weight));
        EXPECT_EQ(raw.familyName(), c.family);
        EXPECT_EQ(raw.weight(), c.weight);
    }
}

TEST(Fonts, ArabicLettersJoin)
{
    t1ui::registerFonts();
    // Three letters that join: the shaped glyphs are the initial, medial and
    // final forms, not the isolated letters the character map names.
    const QString word = QStringLiteral("بسم");
    for (const QString& family : {plexSansArabic, alexandria}) {
        SCOPED_TRACE(family.toStdString());
        const QFont font = fontOf(family);
        const QRawFont raw = QRawFont::fromFont(font);
        // Glyph ids mean something only within one font, so a substitute family has to stop the
        // test before any ids are compared.
        ASSERT_EQ(raw.familyName(), family);
        // This lookup goes letter by letter without shaping and keeps the logical order; id 0 is
        // the missing glyph.
        const QList<quint32> isolated = raw.glyphIndexesForString(word);
        ASSERT_EQ(isolated.size(), 3);
        for (quint32 id : isolated)
            EXPECT_NE(id, 0u) << "letter missing from the font";

        QList<quint32> shaped = shapedGlyphs(word, font);
        // Three glyphs for three letters also keeps the indexes in the loop below in range.
        ASSERT_EQ(shaped.size(), 3);
        // For letters 0, 1, 2 the shaper gives the glyphs of 2, 1, 0; after the reversal shaped[i]
        // and isolated[i] belong to the same letter.
        std::reverse(shaped.begin(), shaped.end()); // visual order is right to left
        for (int i = 0; i < 3; ++i)
            EXPECT_NE(shaped[i], isolated[i]) << "letter " << i << " kept its isolated form";
    }
}

TEST(Fonts, LatinDigitsAndIcons)
{
    t1ui::registerFonts();
    const QRawFont mono = QRawFont::fromFont(fontOf(plexMono));
    EXPECT_TRUE(mono.supportsCharacter(QLatin1Char('0')));
    const QRawFont sans = QRawFont::fromFont(fontOf(plexSans));
    // The tabular style relies on IBM Plex Sans's default figures being one width.
    const auto ids = sans.glyphIndexesForString(QStringLiteral("0123456789"));
    const auto advances = sans.advancesForGlyphIndexes(ids);
    // Comparing each digit with the first is enough to show that all ten share one width.
    for (const QPointF& a : advances)
        EXPECT_DOUBLE_EQ(a.x(), advances.first().x());

    EXPECT_EQ(QFontInfo(t1ui::iconFont()).family(), materialSymbols);
    EXPECT_EQ(t1ui::iconFont().pixelSize(), 24);
    const QRawFont icons = QRawFont::fromFont(t1ui::iconFont());
    // The code points below lie in Unicode's private use area, where each font decides what it
    // draws, so they say something only about the right family.
    ASSERT_EQ(icons.familyName(), materialSymbols);
    for (char32_t icon : {0xE5CDu, 0xE8ADu, 0xEF6Eu, 0xE8F6u})
        EXPECT_TRUE(icons.supportsCharacter(icon)) << std::hex << uint(icon);
}

} // namespace
