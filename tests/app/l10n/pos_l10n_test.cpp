/*
 * Checks the translation tables for the languages that call sites do not carry themselves. The
 * first test compares the tables with each other, taking the Urdu one as the reference for keys
 * and order. The second registers the tables and looks up finished English texts through the
 * shared translation function. The third reads the C++ sources under T1_SOURCE_DIR, pulls out the
 * English texts by pattern and looks each up among the Urdu keys.
 */
#include "l10n/pos_l10n.h"

#include "t1_ui/core/t1_l10n.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace pos;

namespace {

// Arabic and English are absent because each call site passes both texts itself.
const QStringList kLanguages{QStringLiteral("ur"), QStringLiteral("hi"), QStringLiteral("bn"), QStringLiteral("fil")};

QStringList markersOf(const QString& text)
{
    // Matches one digit in braces, so {0} counts as a marker and {10} does not.
    static const QRegularExpression marker(QStringLiteral("\\{\\d\\}"));
    QStringList out;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        out << it.next().captured();
    // Sorting lets a translation move its markers: {1} before {0} still equals {0} before {1}.
    // Repeats are kept, so a marker used twice must appear twice on both sides.
    out.sort();
    return out;
}

// The English side of every text pair written whole at a call site of the
// screens and shared components: t1Tr(context, "<ar>", "<en>"), the
// templates of t1TrFill(context, "<ar>", "<en>", values) and the screens'
// tr("<ar>", "<en>").
QSet<QString> englishTextsIn(const QString& folder)
{
    // Group 1 is the second literal, the English one. A comma or closing bracket must follow it,
    // so a text split into adjacent literals is not collected. Line breaks between arguments are
    // accepted.
    static const QRegularExpression pair(
        QStringLiteral(R"re((?:t1Tr\(\s*[\w\.\->]+\s*,|t1TrFill\(\s*[\w\.\->]+\s*,|\btr\()\s*(?:QStringLiteral\()?"[^"]*"\)?\s*,\s*(?:QStringLiteral\()?"((?:[^"\\]|\\.)*)"\)?\s*[,)])re"));
    QSet<QString> texts;
    QDirIterator files(folder, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(file.readAll());
        for (auto it = pair.globalMatch(source); it.hasNext();)
            texts.insert(it.next().captured(1).replace(QStringLiteral("\\\""), QStringLiteral("\"")));
    }
    return texts;
}

} // namespace

TEST(PosL10n, FourTablesWithTheSameSortedKeysAndMarkers)
{
    const auto urdu = posTranslationTable(QStringLiteral("ur"));
    ASSERT_FALSE(urdu.empty());
    for (const QString& language : kLanguages) {
        SCOPED_TRACE(language.toStdString());
        const auto table = posTranslationTable(language);
        // Must stop the test on a mismatch, since the loop below indexes both tables with the same
        // i.
        ASSERT_EQ(table.size(), urdu.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(table[i].first, urdu[i].first);
            if (i > 0) {
                // Strictly less, so a duplicate key fails as well as one out of order.
                EXPECT_LT(table[i - 1].first, table[i].first) << table[i].first.toStdString();
            }
            EXPECT_EQ(markersOf(table[i].second), markersOf(table[i].first)) << table[i].first.toStdString();
            EXPECT_FALSE(table[i].second.isEmpty());
        }
    }
    EXPECT_TRUE(posTranslationTable(QStringLiteral("de")).empty());
}

TEST(PosL10n, FinishedTextsComeOutTranslated)
{
    registerPosTranslations();
    registerPosTranslations(); // a second start of the root view adds nothing
    struct Case {
        const char* language;
        QString english;
        QString expected;
    };
    // Values are already filled in here: "2 of 4 entered" must come out in Urdu with the 4 ahead
    // of the 2. A text without a row comes back in English, not as the Arabic argument.
    const Case cases[] = {
        {"fil", QStringLiteral("Device mode: scale"), QStringLiteral("Mode ng device: scale")},
        {"ur", QStringLiteral("2 of 4 entered"), QStringLiteral("4 میں سے 2 درج")},
        {"hi", QStringLiteral("Offline · 3 pending"), QStringLiteral("ऑफ़लाइन · 3 लंबित")},
        {"bn", QStringLiteral("Sign in"), QStringLiteral("সাইন ইন")},
        {"fil", QStringLiteral("Tavlo One POS"), QStringLiteral("Tavlo One POS")},
        {"hi", QStringLiteral("Not a key at all"), QStringLiteral("Not a key at all")},
        {"ur", QStringLiteral("Dine-in"), QStringLiteral("ڈائن اِن")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english.toStdString());
        EXPECT_EQ(t1ui::T1L10n::trLanguage(QString::fromLatin1(c.language), QStringLiteral("عربي"), c.english), c.expected);
    }
}

TEST(PosL10n, EveryWholeTextOfTheScreensHasItsRow)
{
    const QString source = qEnvironmentVariable("T1_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty());
    QSet<QString> keys;
    // One table is enough, as the first test holds the others to the same keys.
    for (const auto& [english, translation] : posTranslationTable(QStringLiteral("ur")))
        keys.insert(english);
    QStringList missing;
    int found = 0;
    for (const char* folder : {"app/src/screens", "app/src/ui/common", "app/src/ui/top_bar", "app/src/ui/count",
                               "app/src/sale", "app/src/retail", "app/src/bookings_screen", "app/src/restaurant_screens", "app/src/kitchen_screens",
                               "packages/t1_ui/src/t1_ui/pos"}) {
        for (const QString& text : englishTextsIn(QDir(source).filePath(QString::fromLatin1(folder)))) {
            // Counted per folder: a text used in two folders adds two, one repeated within a
            // folder adds one.
            ++found;
            if (!keys.contains(text))
                missing << text;
        }
    }
    // The scan itself must see the screens' texts.
    EXPECT_GT(found, 80);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral("\n")).toStdString();
}
