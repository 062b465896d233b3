/*
 * Checks the Code 128 set B encoder in two stages: the symbol values of a text, then the bar and
 * space widths made from them. Fixed examples, the width rule and the accepted characters are
 * tested on the numbers alone. The read-back tests draw the widths as a bitmap and have zbar
 * return the text, which checks the result against a decoder of its own.
 */
#include "print/code128.h"

#include "core/errors.h"
#include "print/esc_pos.h"
#include "symbol_reader.h"

#include <gtest/gtest.h>

#include <numeric>

using pos::code128Modules;
using pos::code128Values;

namespace {

int modules(const std::vector<int>& widths)
{
    return std::accumulate(widths.begin(), widths.end(), 0);
}

TEST(Code128, KnownSymbols)
{
    struct Case {
        const char* text;
        std::vector<int> values;
        int modules;
    };
    // Start code 104, each character as its ASCII code minus 32, the check value, then stop code
    // 106. For A1 the check is (104 + 1 × 33 + 2 × 17) mod 103 = 68 and the width 4 × 11 + 13 = 57
    // modules. An empty text still gets a check value, 104 mod 103 = 1.
    const Case cases[] = {
        {"A1", {104, 33, 17, 68, 106}, 57},
        {"TEST", {104, 52, 37, 51, 52, 76, 106}, 79},
        {"", {104, 1, 106}, 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(code128Values(QString::fromLatin1(c.text)), c.values);
        const auto widths = code128Modules(QString::fromLatin1(c.text));
        EXPECT_EQ(modules(widths), c.modules);
        EXPECT_EQ(widths.size(), 6 * (std::strlen(c.text) + 2) + 7);
    }
    EXPECT_EQ(code128Modules(QStringLiteral("A1")),
              (std::vector<int>{2, 1, 1, 2, 1, 4, 1, 1, 1, 3, 2, 3, 1, 2, 3, 2, 2, 1, 1, 4, 1, 2, 2, 1, 2, 3, 3, 1, 1, 1, 2}));
}

TEST(Code128, EveryCharacterIsElevenModules)
{
    QString all;
    for (ushort c = 32; c <= 126; ++c)
        all += QChar(c);
    const auto widths = code128Modules(all);
    ASSERT_EQ(widths.size(), std::size_t(6 * (95 + 2) + 7));
    // The bound leaves out the stop code, which has seven widths and 13 modules. Index 0 is the
    // start code and index 96 the check value.
    for (std::size_t i = 0; i + 7 < widths.size(); i += 6) {
        EXPECT_EQ(std::accumulate(widths.begin() + i, widths.begin() + i + 6, 0), 11) << "character " << i / 6;
        EXPECT_GE(widths[i], 1);
    }
}

TEST(Code128, RejectsCharactersOutsidePrintableAscii)
{
    for (const QString& bad : {QStringLiteral("café"), QStringLiteral("رقم"), QStringLiteral("a\nb"), QStringLiteral("\x7f"),
                               QStringLiteral("x\ty"), QStringLiteral("😀")}) {
        try {
            code128Modules(bad);
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const pos::ArgumentError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Code128-B supports ASCII 32–126 only"));
        }
    }
}

// Read back through a receipt job: the GS v 0 body as a PBM picture.
TEST(Code128, ReadsBackWithZbar)
{
    QString all;
    for (ushort c = 32; c <= 126; ++c)
        all += QChar(c);
    for (const QString& text : {QStringLiteral("A1"), QStringLiteral("N01-D02-000123"), all}) {
        SCOPED_TRACE(text.toStdString());
        const auto job = pos::receiptJob(pos::test::code128Bitmap(code128Modules(text), 2, 80), false);
        EXPECT_EQ(pos::test::zbarRead(pos::test::bandsOf(job), QStringLiteral("code128")), QStringList{text});
    }
}

// The check values 95 to 102 are never data characters in code set B; one
// two-character text for each, all read from one picture.
TEST(Code128, ReadsBackEveryCheckOnlyValue)
{
    std::vector<pos::MonoBitmap> rows;
    QStringList texts;
    for (int check = 95; check <= 102; ++check) {
        QString text;
        // The first pair that gives the wanted check value wins. For 95 that is a = 0, b = 47: 104
        // + 2 × 47 = 198, and 198 mod 103 = 95.
        for (int a = 0; a < 95 && text.isEmpty(); ++a)
            for (int b = 0; b < 95 && text.isEmpty(); ++b)
                if ((104 + a + 2 * b) % 103 == check)
                    text = QString(QChar(32 + a)) + QChar(32 + b);
        ASSERT_EQ(code128Values(text)[3], check);
        texts << text;
        rows.push_back(pos::test::code128Bitmap(code128Modules(text), 2, 40));
        // Blank rows as wide as the symbol above keep it apart from the next one in the stacked
        // picture.
        rows.push_back(pos::MonoBitmap{rows.back().width, 30, QByteArray(qsizetype(rows.back().bytesPerRow()) * 30, '\0')});
    }
    ASSERT_EQ(texts.size(), 8);
    auto read = pos::test::zbarRead(pos::test::stacked(rows), QStringLiteral("checks"));
    // Both lists are sorted so that the order in which the reader reports the symbols does not
    // matter.
    read.sort();
    texts.sort();
    EXPECT_EQ(read, texts);
}

} // namespace
