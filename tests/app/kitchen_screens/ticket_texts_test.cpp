// What another device or the back office puts in a ticket is shown as text:
// control characters dropped, names and numbers isolated from the figures
// beside them.
#include "kitchen_display_fixture.h"

#include "kitchen_screens/ticket_card.h"

#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/pos/t1_pos_pressable.h"

#include <gtest/gtest.h>

namespace pos::test {
namespace {

namespace keys = kitchen_keys;

class TicketTextsTest : public KitchenDisplayFixture {};

// No control character, no override or embedding: nothing that draws a box,
// cuts a name or turns the text around.
bool clean(const QString& text)
{
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control || (c.unicode() >= 0x202A && c.unicode() <= 0x202E))
            return false;
    }
    return true;
}

TEST_F(TicketTextsTest, ControlsAreDroppedAndNamesAndNumbersIsolated)
{
    setLanguage(QStringLiteral("en"));
    Json item = kdsItem("x-i1", "اقرأ", "READ THIS");
    item["nameEn"] = "\xe2\x80\xae" "SIHT DAER";
    item["modifiers"] = Json::array({"no onion\x1b[2J"});
    std::string note = "extra";
    note += '\0';
    note += " sauce\n";
    item["notes"] = note;
    item["seat"] = 2;
    Json ticket = kdsTicket("t7", "s-grill", 30, "new", Json::array({item}),
                            Json{{"tableName", "5\nA"}, {"notes", "\x07" "allergy"}});
    ticket["order"]["number"] = "1\xe2\x80\xae" "99";
    ticket["ticket"]["source"] = "Kiosk\r\n\x1b";
    load(Json::array({ticket}));
    open();
    auto* card = find<TicketCard>(keys::ticket(QStringLiteral("t7")));
    ASSERT_NE(card, nullptr);

    EXPECT_EQ(textOf(keys::number(QStringLiteral("t7"))), QStringLiteral("#199"));
    EXPECT_EQ(textOf(keys::line(QStringLiteral("t7"))), QStringLiteral("Dine-in · table \u20685 A\u2069"));
    QStringList texts;
    for (auto* text : card->findChildren<t1ui::T1Text*>())
        texts << text->text();
    const QString all = texts.join(QStringLiteral(" | "));
    EXPECT_TRUE(all.contains(QStringLiteral("1  \u2068SIHT DAER\u2069 · seat 2"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("extra sauce"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("allergy"))) << all.toStdString();
    for (const QString& text : texts)
        EXPECT_TRUE(clean(text)) << text.toStdString();
    // The names read whole on the accessibility bus: a NUL would cut them there.
    for (QWidget* w : card->findChildren<QWidget*>())
        EXPECT_TRUE(clean(w->accessibleName())) << w->accessibleName().toStdString();
    EXPECT_TRUE(clean(card->label()));
}

// A note is what a cook must not miss ("no nuts"): it is drawn as large and
// as heavy as the name it belongs to, never as the smallest text.
TEST_F(TicketTextsTest, NotesAreAsProminentAsTheNamesTheyBelongTo)
{
    setLanguage(QStringLiteral("en"));
    Json item = kdsItem("n-i1", "برجر", "Burger");
    item["notes"] = "no nuts";
    load(Json::array({kdsTicket("t5", "s-grill", 30, "new", Json::array({item}), Json{{"notes", "allergy: sesame"}})}));
    open();
    auto* card = find<TicketCard>(keys::ticket(QStringLiteral("t5")));
    ASSERT_NE(card, nullptr);
    const auto styleOf = [card](const QString& text) -> std::optional<t1ui::T1TextStyle> {
        for (auto* t : card->findChildren<t1ui::T1Text*>()) {
            if (t->text() == text)
                return t->style();
        }
        return std::nullopt;
    };
    const auto name = styleOf(QStringLiteral("1  \u2068Burger\u2069"));
    ASSERT_TRUE(name.has_value());
    for (const QString& note : {QStringLiteral("no nuts"), QStringLiteral("allergy: sesame")}) {
        SCOPED_TRACE(note.toStdString());
        const auto shown = styleOf(note);
        ASSERT_TRUE(shown.has_value());
        EXPECT_GE(shown->size, name->size);
        EXPECT_GE(shown->weight, QFont::DemiBold);
    }
}

// A ticket names what to make in the display's language where its record
// has both: a combo's parts and the modifiers. A ticket whose record has
// only the Arabic lines (an older device's, or a back office that sends
// only them) shows those, as it always did.
TEST_F(TicketTextsTest, PartsAndModifiersShowInTheDisplaysLanguageWhereTheRecordHasBoth)
{
    Json both = kdsItem("b-i1", "وجبة برجر", "Burger meal");
    both["modifiers"] = Json::array({Json{{"nameAr", "جبنة شيدر"}, {"nameEn", "Cheddar cheese"}},
                                     Json{{"nameAr", "بدون بصل"}}});
    both["combo"] = Json::array({Json{{"nameAr", "حلقات البصل"}, {"nameEn", "Onion rings"}},
                                 Json{{"nameAr", "كولا"}, {"nameEn", "Cola"}}});
    Json older = kdsItem("o-i1", "برجر", "Burger");
    older["modifiers"] = Json::array({"جبنة شيدر"});
    load(Json::array({kdsTicket("t1", "s-grill", 30, "new", Json::array({both})),
                      kdsTicket("t2", "s-grill", 20, "new", Json::array({older}))}));
    struct Case {
        const char* language;
        const char* item;
        const char* parts; // none: no line of parts
        const char* modifiers;
    };
    const Case cases[] = {
        {"en", "b-i1", "+ \u2068Onion rings\u2069 · \u2068Cola\u2069", "\u2068Cheddar cheese\u2069 · \u2068بدون بصل\u2069"},
        {"ar", "b-i1", "+ \u2068حلقات البصل\u2069 · \u2068كولا\u2069", "\u2068جبنة شيدر\u2069 · \u2068بدون بصل\u2069"},
        {"en", "o-i1", nullptr, "\u2068جبنة شيدر\u2069"},
        {"ar", "o-i1", nullptr, "\u2068جبنة شيدر\u2069"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.item);
        setLanguage(QString::fromLatin1(c.language));
        open();
        const QString id = QString::fromLatin1(c.item);
        ASSERT_NE(find(keys::item(id)), nullptr);
        if (c.parts)
            EXPECT_EQ(textOf(keys::combo(id)), QString::fromUtf8(c.parts));
        else
            EXPECT_EQ(find(keys::combo(id)), nullptr);
        EXPECT_EQ(textOf(keys::modifiers(id)), QString::fromUtf8(c.modifiers));
    }
}

// A cook who listens to the display hears all that a card draws for an item:
// its combo's parts, its modifiers and its note, in the display's language.
TEST_F(TicketTextsTest, AnItemIsSpokenWithItsPartsModifiersAndNote)
{
    Json meal = kdsItem("m-i1", "وجبة برجر", "Burger meal");
    meal["combo"] = Json::array({Json{{"nameAr", "حلقات البصل"}, {"nameEn", "Onion rings"}},
                                 Json{{"nameAr", "كولا"}, {"nameEn", "Cola"}}});
    meal["modifiers"] = Json::array({Json{{"nameAr", "جبنة شيدر"}, {"nameEn", "Cheddar cheese"}}});
    meal["notes"] = "allergy: nuts";
    Json ready = kdsItem("r-i1", "شاي", "Tea", "2", "ready");
    ready["notes"] = "no sugar";
    Json plain = kdsItem("p-i1", "بطاطس", "Fries");
    load(Json::array({kdsTicket("t1", "s-grill", 30, "preparing", Json::array({meal, ready, plain}))}));
    struct Case {
        const char* language;
        const char* item;
        const char* spoken;
    };
    const Case cases[] = {
        {"en", "m-i1", "1  Burger meal · with Onion rings, Cola · Cheddar cheese · note: allergy: nuts"},
        {"ar", "m-i1", "1  وجبة برجر · مع حلقات البصل، كولا · جبنة شيدر · ملاحظة: allergy: nuts"},
        {"en", "r-i1", "2  Tea · note: no sugar · ready"},
        {"ar", "r-i1", "2  شاي · ملاحظة: no sugar · جاهز"},
        {"en", "p-i1", "1  Fries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.item);
        setLanguage(QString::fromLatin1(c.language));
        open();
        auto* row = find<t1ui::T1PosPressable>(keys::item(QString::fromLatin1(c.item)));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->label(), QString::fromUtf8(c.spoken));
        EXPECT_EQ(row->accessibleName(), QString::fromUtf8(c.spoken));
    }
}

} // namespace
} // namespace pos::test
