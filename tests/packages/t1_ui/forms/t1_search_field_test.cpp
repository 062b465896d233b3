/*
 * Types into the search field and follows its text, its callback, its focus and its clear button.
 * The fixture builds a new left-to-right field for each test and gathers every report in one list,
 * so a test can check both the latest text and how many reports were made.
 */
#include "t1_ui/forms/t1_search_field.h"

#include "support/ui_test_support.h"
#include "t1_ui/forms/t1_icon_hit.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/t1_keys.h"

#include <QApplication>
#include <QTest>

using namespace t1ui;
using namespace t1ui::test;

namespace {

class SearchFieldTest : public ::testing::Test {
protected:
    Host host{T1Mode::light, false};
    QStringList reported;
    // The initializer uses host, so host has to stay declared above it. The callback writes to
    // reported through this.
    T1SearchField* field = host.add(new T1SearchField(QStringLiteral("Search"), [this](const QString& t) { reported << t; }));
    QLineEdit* input() { return find<QLineEdit>(field, QLatin1String(keys::SearchInput)); }
};

TEST_F(SearchFieldTest, EveryKeystrokeReportsTheWholeText)
{
    EXPECT_TRUE(input()->hasFocus()); // focus on first show
    QTest::keyClicks(input(), QStringLiteral("tea"));
    // Three keystrokes give three reports, each with the text so far rather than the added letter.
    EXPECT_EQ(reported, (QStringList{QStringLiteral("t"), QStringLiteral("te"), QStringLiteral("tea")}));
    key(input(), Qt::Key_Return);
    EXPECT_EQ(reported.size(), 3); // Enter does nothing
}

TEST_F(SearchFieldTest, EscapeClearsThenLeaves)
{
    QTest::keyClicks(input(), QStringLiteral("ab"));
    // With text present Escape empties the field and keeps the focus; on an empty field it gives
    // the focus up. Both presses are accepted, so neither travels on to a parent.
    EXPECT_TRUE(keyAccepted(input(), Qt::Key_Escape));
    EXPECT_EQ(reported.last(), QString());
    EXPECT_TRUE(input()->hasFocus());
    EXPECT_TRUE(keyAccepted(input(), Qt::Key_Escape));
    EXPECT_FALSE(input()->hasFocus());
}

TEST_F(SearchFieldTest, ClearButtonExistsOnlyWithText)
{
    // The button is looked up again after each change, since it comes and goes with the text.
    EXPECT_EQ(field->clearButton(), nullptr);
    QTest::keyClicks(input(), QStringLiteral("x"));
    auto* clear = find<T1IconHit>(field, QLatin1String(keys::SearchClear));
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->accessibleName(), QStringLiteral("Clear search"));
    EXPECT_EQ(clear->toolTip(), QStringLiteral("Clear search"));
    EXPECT_EQ(clear->focusPolicy() & Qt::TabFocus, 0); // not a Tab stop
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(reported.last(), QString());
    EXPECT_TRUE(input()->hasFocus());
    EXPECT_EQ(field->clearButton(), nullptr);
    QTest::keyClicks(input(), QStringLiteral("y"));
    key(input(), Qt::Key_Backspace);
    EXPECT_EQ(field->clearButton(), nullptr); // gone as soon as the text is empty
}

TEST_F(SearchFieldTest, AnnouncedAsSearch)
{
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Search"));
    EXPECT_EQ(input()->accessibleName(), QStringLiteral("Search"));
    // The hint and the spoken name are both "Search" in English. Here they differ, which shows
    // that the name follows the UI language and not the hint.
    Host ar;
    auto* f = ar.add(new T1SearchField(QStringLiteral("ابحث"), {}));
    EXPECT_EQ(f->accessibleName(), QStringLiteral("بحث"));
}

} // namespace
