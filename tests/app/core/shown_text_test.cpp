// Names from outside the till as they are printed and shown.
#include "core/shown_text.h"

#include <gtest/gtest.h>

#include <string_view>

namespace pos {
namespace {

using namespace std::string_view_literals;

struct ShownCase {
    std::u16string_view given;
    std::u16string_view shown;
};

QString qs(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

TEST(ShownTextTest, DropsControlsAndDirectionOverrides)
{
    const ShownCase cases[] = {
        {u"قهوة"sv, u"قهوة"sv},
        {u"Latte"sv, u"Latte"sv},
        // A right-to-left override would turn the name and what follows it around.
        {u"\u202eSIHT DAER"sv, u"SIHT DAER"sv},
        {u"1\u202e99"sv, u"199"sv},
        {u"a\u202ab\u202bc\u202cd\u202de"sv, u"abcde"sv},
        {u"a\u2066b\u2067c\u2068d\u2069e"sv, u"abcde"sv},
        // NUL, escape sequences, DEL and C1 controls draw as boxes or cut the text.
        {u"Tea\u0000 pot"sv, u"Tea pot"sv},
        {u"\u001b[31mRed\u001b[0m"sv, u"[31mRed[0m"sv},
        {u"a\u007fb\u0085c\u009bd"sv, u"ab cd"sv},
        // Breaks become one blank, none at the ends.
        {u"Table\n5"sv, u"Table 5"sv},
        {u"\r\nTable\t\t5\r\n"sv, u"Table 5"sv},
        {u"A \nB"sv, u"A B"sv},
        {u"A\u2028B\u2029C"sv, u"A B C"sv},
        // Joiners and marks that shape Arabic and emoji stay.
        {u"می\u200cخواهم"sv, u"می\u200cخواهم"sv},
        {u"\u200fقهوة"sv, u"\u200fقهوة"sv},
        {u"\U0001F354 Burger"sv, u"\U0001F354 Burger"sv},
        {u""sv, u""sv},
    };
    for (const ShownCase& c : cases) {
        const QString given = qs(c.given);
        EXPECT_EQ(shownText(given), qs(c.shown)) << given.toStdString();
    }
}

TEST(ShownTextTest, ALoneSurrogateIsDropped)
{
    QString text = QStringLiteral("ab");
    text.insert(1, QChar(0xD83D));
    EXPECT_EQ(shownText(text), QStringLiteral("ab"));
    text = QStringLiteral("ab");
    text.append(QChar(0xDC00));
    EXPECT_EQ(shownText(text), QStringLiteral("ab"));
}

TEST(ShownTextTest, IsolatedKeepsTheNameInItsOwnRun)
{
    EXPECT_EQ(isolatedText(QStringLiteral("Tea\u202e")), QStringLiteral("\u2068Tea\u2069"));
    EXPECT_EQ(isolatedText(QStringLiteral("\u202e\n")), QString());
    EXPECT_EQ(isolatedText(QString()), QString());
}

} // namespace
} // namespace pos
