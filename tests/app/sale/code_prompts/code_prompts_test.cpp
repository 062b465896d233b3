// The gift card and approval code prompts, driven by their keys.
#include "ui/common/prompts.h"

#include "fit_check.h"
#include "screen_fixture.h"

#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/t1_keys.h"

#include <QDialog>
#include <QLineEdit>

using namespace pos;
using namespace pos::test;

namespace {

// Drives each prompt through its widgets, which are found by object name under root. A test starts
// the prompt and keeps its task, waits for the dialog, types and closes it, and only then awaits
// the task for the answer.
class CodePromptsTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        show<QWidget>();
    }

    // Gives null while no dialog of that name exists. Most callers use the pointer unchecked, so a
    // test should assert opened() first.
    QDialog* dialog(const QString& key) { return root->findChild<QDialog*>(key); }

    ::testing::AssertionResult opened(const QString& key)
    {
        // The lookup is repeated on each poll because the dialog may not exist yet when the wait
        // starts. The null check has to come before isVisible().
        if (waitFor([&] { return dialog(key) && dialog(key)->isVisible(); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no dialog " << key.toStdString();
    }

    QLineEdit* field(const QString& key) { return root->findChild<QLineEdit*>(key); }

    // Every text the dialog shows.
    QStringList textsOf(const QString& key)
    {
        QStringList out;
        // The dialog pointer is not checked here, so this may only be called while the dialog is
        // open.
        for (const t1ui::T1Text* text : dialog(key)->findChildren<t1ui::T1Text*>())
            out.append(text->text());
        return out;
    }

    // Typed key by key, or pasted at once.
    void enter(const QString& key, const QString& text, bool paste)
    {
        QLineEdit* input = field(key);
        // A failed ASSERT in a void helper returns from enter() only. The calling test goes on,
        // already marked as failed.
        ASSERT_NE(input, nullptr);
        if (paste) {
            // QLineEdit::insert takes the whole text in one step, as a paste does, and still
            // applies the field's validator and length limit. No key events are sent.
            input->insert(text);
            return;
        }
        for (const QChar c : text) {
            // The char overload of keyClick is meant for ASCII. Characters from 128 up, such as ٤
            // and é, go as an unknown key that carries the character as its text, so the field
            // still has to decide whether to take them.
            if (c.unicode() < 128)
                QTest::keyClick(input, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
};

// How the dialog is closed.
enum class Close { ok, enter, cancel, escape, closeButton };

// One way of entering and closing the gift prompt, with both results: the text left in the field
// and the answer the task gives.
struct GiftCase {
    const char* name;
    QString input;
    bool paste;
    Close close;
    // nullopt means the prompt was dismissed. An empty QString is a real answer: OK was pressed on
    // an empty field.
    std::optional<QString> expected;
    QString shown; // the field's text before closing
};

// GoogleTest finds PrintTo by argument lookup, so it must stay in the same namespace as GiftCase.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const GiftCase& c, std::ostream* os)
{
    *os << c.name;
}

// Blanks survive in the field and only the outer ones are cut from the answer: " gc-12 ab-CD " is
// shown whole and answered as "gc-12 ab-CD". Other characters never reach the field, so
// "GC/12_#3٤é" leaves "GC123" whether typed or pasted. The limit counts dashes too: "GC-" is 3,
// four groups of "dddd-" make 23, and one more digit gives 24.
const GiftCase kGiftCases[] = {
    {"typed_code_trimmed", QStringLiteral("  GC-1234-5678  "), false, Close::ok, QStringLiteral("GC-1234-5678"),
     QStringLiteral("  GC-1234-5678  ")},
    {"pasted_keeps_case_inner_blanks_and_dashes", QStringLiteral(" gc-12 ab-CD "), true, Close::ok,
     QStringLiteral("gc-12 ab-CD"), QStringLiteral(" gc-12 ab-CD ")},
    {"others_dropped_as_typed", QStringLiteral("GC/12_#3٤é"), false, Close::ok, QStringLiteral("GC123"),
     QStringLiteral("GC123")},
    {"others_dropped_when_pasted", QStringLiteral("GC/12_#3٤é"), true, Close::ok, QStringLiteral("GC123"),
     QStringLiteral("GC123")},
    {"pasted_cut_to_24", QStringLiteral("GC-0000-1111-2222-3333-4444-5555"), true, Close::ok,
     QStringLiteral("GC-0000-1111-2222-3333-4"), QStringLiteral("GC-0000-1111-2222-3333-4")},
    {"scanner_ends_with_enter", QStringLiteral("GC-9999-0000"), false, Close::enter, QStringLiteral("GC-9999-0000"),
     QStringLiteral("GC-9999-0000")},
    {"empty_confirmed_is_empty_text", QString(), false, Close::ok, QString(), QString()},
    {"cancel_gives_nothing", QStringLiteral("GC-1"), false, Close::cancel, std::nullopt, QStringLiteral("GC-1")},
    {"escape_gives_nothing", QStringLiteral("GC-1"), false, Close::escape, std::nullopt, QStringLiteral("GC-1")},
    {"close_button_gives_nothing", QStringLiteral("GC-1"), false, Close::closeButton, std::nullopt,
     QStringLiteral("GC-1")},
};

// WithParamInterface adds GetParam() to the shared fixture, so CodePromptsTest itself stays usable
// by the plain TEST_F tests.
class GiftCodeCases : public CodePromptsTest, public ::testing::WithParamInterface<GiftCase> {};

TEST_P(GiftCodeCases, AnswersByHowItWasEnteredAndClosed)
{
    const GiftCase& c = GetParam();
    // The dialog opens without the task being awaited. Awaiting here would leave nothing to close
    // the dialog and finish the task.
    auto task = giftCodePrompt(screen);
    ASSERT_TRUE(opened(QStringLiteral("gift-code-dialog")));
    // focusWidget() on the dialog does not depend on the window being active, so this holds even
    // when the test window is in the background.
    EXPECT_EQ(dialog(QStringLiteral("gift-code-dialog"))->focusWidget(), field(QStringLiteral("gift-code")));
    enter(QStringLiteral("gift-code"), c.input, c.paste);
    // Read before closing, while the dialog is known to be there. It separates what the field
    // refuses from what is trimmed later in the answer.
    EXPECT_EQ(field(QStringLiteral("gift-code"))->text(), c.shown);
    switch (c.close) {
    case Close::ok:
        ASSERT_TRUE(tap(QStringLiteral("gift-code-ok")));
        break;
    case Close::enter:
        // Return goes to the field itself, as it does when a scanner ends its code with it, and
        // must confirm without any tap on OK.
        QTest::keyClick(field(QStringLiteral("gift-code")), Qt::Key_Return);
        break;
    case Close::cancel:
        ASSERT_TRUE(tap(QStringLiteral("gift-code-cancel")));
        break;
    case Close::escape:
        QTest::keyClick(dialog(QStringLiteral("gift-code-dialog")), Qt::Key_Escape);
        break;
    case Close::closeButton:
        ASSERT_TRUE(tap(QString::fromLatin1(t1ui::keys::DialogClose)));
        break;
    }
    // The comparison keeps nullopt apart from empty text, so a cancel that answered "" would fail.
    // The task is moved away here and must not be used again.
    EXPECT_EQ(await(std::move(task)), c.expected);
}

// Row names become part of the test names, so within one table they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Entries, GiftCodeCases, ::testing::ValuesIn(kGiftCases),
                         [](const ::testing::TestParamInfo<GiftCase>& info) { return std::string(info.param.name); });

TEST_F(CodePromptsTest, GiftCodeTitleDefaultsAndCanBeGiven)
{
    // The titles below are compared as English text, so the language is set before the prompt
    // builds them.
    setLanguage(QStringLiteral("en"));
    auto plain = giftCodePrompt(screen);
    ASSERT_TRUE(opened(QStringLiteral("gift-code-dialog")));
    EXPECT_TRUE(textsOf(QStringLiteral("gift-code-dialog")).contains(QStringLiteral("Gift card number")));
    EXPECT_EQ(field(QStringLiteral("gift-code"))->placeholderText(), QStringLiteral("GC-0000-0000-0000"));
    EXPECT_EQ(field(QStringLiteral("gift-code"))->layoutDirection(), Qt::LeftToRight);
    ASSERT_TRUE(tap(QStringLiteral("gift-code-cancel")));
    EXPECT_EQ(await(std::move(plain)), std::nullopt);
    // Pending events run before a second dialog opens under the same object name, because the
    // lookups by name could otherwise meet the first one.
    QCoreApplication::processEvents();

    auto titled = giftCodePrompt(screen, QStringLiteral("Refund to a gift card"));
    ASSERT_TRUE(opened(QStringLiteral("gift-code-dialog")));
    const QStringList texts = textsOf(QStringLiteral("gift-code-dialog"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Refund to a gift card")));
    // A given title must replace the default, not stand beside it.
    EXPECT_FALSE(texts.contains(QStringLiteral("Gift card number")));
    ASSERT_TRUE(tap(QStringLiteral("gift-code-cancel")));
    EXPECT_EQ(await(std::move(titled)), std::nullopt);
}

// Carries no text for the field, so these cases check only the answer.
struct ApprovalCase {
    const char* name;
    QString input;
    bool paste;
    Close close;
    std::optional<QString> expected;
};

void PrintTo(const ApprovalCase& c, std::ostream* os)
{
    *os << c.name;
}

// Unlike the gift code, blanks are dropped even inside the text: " 12/34 56 " gives "123456". The
// limit is 40 both ways: 45 pasted sevens leave 40, and 30 A's followed by 15 b's typed one by one
// leave all the A's and the first 10 b's.
const ApprovalCase kApprovalCases[] = {
    {"typed_as_is", QStringLiteral("ab-1234"), false, Close::ok, QStringLiteral("ab-1234")},
    {"slash_and_blank_never_enter", QStringLiteral(" 12/34 56 "), false, Close::ok, QStringLiteral("123456")},
    {"pasted_slash_and_blank_dropped", QStringLiteral(" 12/34 56 "), true, Close::ok, QStringLiteral("123456")},
    {"pasted_cut_to_40", QString(45, QLatin1Char('7')), true, Close::ok, QString(40, QLatin1Char('7'))},
    {"typed_cut_to_40", QString(30, QLatin1Char('A')) + QString(15, QLatin1Char('b')), false, Close::ok,
     QString(30, QLatin1Char('A')) + QString(10, QLatin1Char('b'))},
    {"empty_confirmed_is_empty_text", QString(), false, Close::ok, QString()},
    {"cancel_gives_nothing", QStringLiteral("1234"), false, Close::cancel, std::nullopt},
    {"escape_gives_nothing", QStringLiteral("1234"), false, Close::escape, std::nullopt},
    {"close_button_gives_nothing", QStringLiteral("1234"), false, Close::closeButton, std::nullopt},
};

class ApprovalCodeCases : public CodePromptsTest, public ::testing::WithParamInterface<ApprovalCase> {};

TEST_P(ApprovalCodeCases, AnswersByHowItWasEnteredAndClosed)
{
    const ApprovalCase& c = GetParam();
    auto task = terminalApprovalPrompt(screen, QStringLiteral("115.00"));
    ASSERT_TRUE(opened(QStringLiteral("approval-code-dialog")));
    EXPECT_EQ(dialog(QStringLiteral("approval-code-dialog"))->focusWidget(), field(QStringLiteral("approval-code")));
    EXPECT_FALSE(field(QStringLiteral("approval-code"))->accessibleName().isEmpty());
    enter(QStringLiteral("approval-code"), c.input, c.paste);
    switch (c.close) {
    case Close::ok:
    // No row uses Close::enter. The label shares the OK branch so that the switch names every way
    // of closing; what Return does in this dialog is checked in a test of its own below.
    case Close::enter:
        ASSERT_TRUE(tap(QStringLiteral("approval-ok")));
        break;
    case Close::cancel:
        ASSERT_TRUE(tap(QStringLiteral("approval-cancel")));
        break;
    case Close::escape:
        QTest::keyClick(dialog(QStringLiteral("approval-code-dialog")), Qt::Key_Escape);
        break;
    case Close::closeButton:
        ASSERT_TRUE(tap(QString::fromLatin1(t1ui::keys::DialogClose)));
        break;
    }
    EXPECT_EQ(await(std::move(task)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Entries, ApprovalCodeCases, ::testing::ValuesIn(kApprovalCases),
                         [](const ::testing::TestParamInfo<ApprovalCase>& info) { return std::string(info.param.name); });

TEST_F(CodePromptsTest, ApprovalShowsTheAmountAsGivenAndEnterDoesNotConfirm)
{
    setLanguage(QStringLiteral("en"));
    // The amount is passed as ready text. Its thousands comma must come out unchanged in the
    // instruction, which shows that the prompt does not format it again.
    auto task = terminalApprovalPrompt(screen, QStringLiteral("1,234.50"));
    ASSERT_TRUE(opened(QStringLiteral("approval-code-dialog")));
    EXPECT_TRUE(textsOf(QStringLiteral("approval-code-dialog"))
                    .contains(QStringLiteral("Charge 1,234.50 on the card terminal, then type the approval code or RRN "
                                             "from its slip.")));
    EXPECT_EQ(field(QStringLiteral("approval-code"))->layoutDirection(), Qt::LeftToRight);
    type(QStringLiteral("approval-code"), QStringLiteral("998877"));
    QTest::keyClick(field(QStringLiteral("approval-code")), Qt::Key_Return);
    // Qt has separate codes for the main Return key and the keypad Enter key, so both are pressed.
    QTest::keyClick(field(QStringLiteral("approval-code")), Qt::Key_Enter);
    // Gives a close that was only queued by those keys the chance to happen before visibility is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog(QStringLiteral("approval-code-dialog"))->isVisible());
    ASSERT_TRUE(tap(QStringLiteral("approval-ok")));
    // Also shows that the two key presses left the typed code as it was.
    EXPECT_EQ(await(std::move(task)), QStringLiteral("998877"));
}

// Both prompts as they open, in both languages, for a person to look at
// (build folder, pictures/).
TEST_F(CodePromptsTest, PicturesInBothLanguages)
{
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        setLanguage(language);
        auto gift = giftCodePrompt(screen);
        // A failed ASSERT ends the whole test, so the pictures that would follow, in either
        // language, are not made.
        ASSERT_TRUE(opened(QStringLiteral("gift-code-dialog")));
        type(QStringLiteral("gift-code"), QStringLiteral("GC-1234"));
        pictureOf(dialog(QStringLiteral("gift-code-dialog")), QStringLiteral("gift_code_") + language);
        ASSERT_TRUE(tap(QStringLiteral("gift-code-cancel")));
        // Each task is finished and its events are run before the next prompt opens, so two
        // prompts are never up together.
        await(std::move(gift));
        QCoreApplication::processEvents();

        auto approval = terminalApprovalPrompt(screen, QStringLiteral("115.00"));
        ASSERT_TRUE(opened(QStringLiteral("approval-code-dialog")));
        pictureOf(dialog(QStringLiteral("approval-code-dialog")), QStringLiteral("approval_code_") + language);
        ASSERT_TRUE(tap(QStringLiteral("approval-cancel")));
        await(std::move(approval));
        QCoreApplication::processEvents();
    }
}

// At the till's own window sizes, in both languages, each prompt's field,
// Cancel and main action are in view without scrolling.
TEST_F(CodePromptsTest, BothPromptsFitTheTillsWindows)
{
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        for (const QSize size : tillWindowSizes()) {
            // Puts language and size into the failure message, since the same checks run for each
            // pair.
            SCOPED_TRACE((language + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            setLanguage(language);
            // Root and screen get their size before the prompt opens, so the dialog is laid out
            // for this window from the start.
            root->resize(size);
            screen->setGeometry(root->rect());

            auto gift = giftCodePrompt(screen);
            ASSERT_TRUE(opened(QStringLiteral("gift-code-dialog")));
            // Lets pending layout work finish, because the next check depends on the widgets'
            // final positions.
            QCoreApplication::processEvents();
            EXPECT_TRUE(allWhollyShown(dialog(QStringLiteral("gift-code-dialog")),
                                       {QStringLiteral("gift-code"), QStringLiteral("gift-code-cancel"),
                                        QStringLiteral("gift-code-ok")}));
            ASSERT_TRUE(tap(QStringLiteral("gift-code-cancel")));
            await(std::move(gift));
            QCoreApplication::processEvents();

            auto approval = terminalApprovalPrompt(screen, QStringLiteral("115.00"));
            ASSERT_TRUE(opened(QStringLiteral("approval-code-dialog")));
            QCoreApplication::processEvents();
            EXPECT_TRUE(allWhollyShown(dialog(QStringLiteral("approval-code-dialog")),
                                       {QStringLiteral("approval-code"), QStringLiteral("approval-cancel"),
                                        QStringLiteral("approval-ok")}));
            ASSERT_TRUE(tap(QStringLiteral("approval-cancel")));
            await(std::move(approval));
            QCoreApplication::processEvents();
        }
    }
}

} // namespace
