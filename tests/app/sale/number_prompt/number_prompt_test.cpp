/*
 * Opens the number prompt on a screen, drives it by keypad, keyboard or scan-like burst, and
 * checks both what it shows and what its task finally yields. Each round follows the same order:
 * askNumber() starts a task, opened() waits for the dialog, input is given, something closes the
 * dialog, and only then is the task awaited. An exact Dec means an answer and an empty optional
 * means none. Rounds share one screen and the same widget names, so looping tests settle between
 * them.
 */
#include "ui/common/prompts.h"

#include "retail/add_to_cart.h"

#include "prompts_fixture.h"
#include "fit_check.h"

#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/pos/t1_numpad.h"
#include "t1_ui/t1_keys.h"

#include <QKeyEvent>

#include <string_view>

using namespace pos;
using namespace pos::test;

namespace {

class NumberPromptTest : public PromptsFixture {
protected:
    // Feeds the keypad one character at a time through its own press(), not through key events.
    // Events are processed after each key, so the next key meets an entry that has already taken
    // in the last one. A failed assertion here returns from this helper only, not from the calling
    // test.
    void press(const QString& keys)
    {
        auto* pad = find<t1ui::T1Numpad>(QStringLiteral("number-pad"));
        ASSERT_NE(pad, nullptr);
        for (const QChar key : keys) {
            pad->press(QString(key));
            QCoreApplication::processEvents();
        }
    }

    // Reads the text the keypad displays, which can differ from the parsed answer: "0." is shown
    // where the answer is 0. The pad must exist, as the lookup isn't checked.
    QString entry() { return find<t1ui::T1Numpad>(QStringLiteral("number-pad"))->args().value; }

    void settle()
    {
        QCoreApplication::processEvents();
        // processEvents() alone may leave deleteLater() objects alive, so their deletion is forced
        // here. Otherwise the next round could find the closed dialog under the same name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST_F(NumberPromptTest, FractionDigitsBoundTheEntryAndTheAnswerIsExact)
{
    start();
    struct Case {
        const char* name;
        int fractionDigits;
        std::optional<QString> initial;
        QString keys;
        QString shown;
        std::optional<const char*> answer; // none: Done stays disabled
    };
    // Keys that don't fit are dropped, not rounded: with three places, "1.2345" loses its last key
    // and stays 1.234. With no places the point is ignored, so "1.5" reads 15. Backspace counts as
    // editing, so on an initial 12 it leaves 1, and the 5 then makes 15 instead of replacing the
    // entry.
    const Case cases[] = {
        {"whole_numbers_take_no_point", 0, std::nullopt, QStringLiteral("1.5"), QStringLiteral("15"), "15"},
        {"three_places_at_most", 3, std::nullopt, QStringLiteral("1.2345"), QStringLiteral("1.234"), "1.234"},
        {"not_rounded", 2, std::nullopt, QStringLiteral("0.05"), QStringLiteral("0.05"), "0.05"},
        {"initial_answers_at_once", 2, QStringLiteral("2"), QString(), QStringLiteral("2"), "2"},
        {"empty_entry", 2, std::nullopt, QString(), QString(), std::nullopt},
        {"trailing_point", 2, std::nullopt, QStringLiteral("."), QStringLiteral("0."), "0"},
        {"seven_integer_digits", 0, std::nullopt, QStringLiteral("123456789"), QStringLiteral("1234567"), "1234567"},
        // An entry that opens on a value: the first key replaces it, later keys build on it.
        {"first_key_replaces_the_initial", 0, QStringLiteral("1"), QStringLiteral("32"), QStringLiteral("32"), "32"},
        {"same_digit_as_the_initial", 0, QStringLiteral("3"), QStringLiteral("32"), QStringLiteral("32"), "32"},
        {"point_replaces_the_initial", 3, QStringLiteral("1.250"), QStringLiteral(".5"), QStringLiteral("0.5"), "0.5"},
        {"backspace_edits_the_initial", 0, QStringLiteral("12"), QStringLiteral("⌫5"), QStringLiteral("15"), "15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AskNumberOptions options;
        options.initial = c.initial;
        auto task = askNumber(screen, c.fractionDigits, QStringLiteral("Qty"), options);
        ASSERT_TRUE(opened(QStringLiteral("number-dialog")));
        press(c.keys);
        EXPECT_EQ(entry(), c.shown);
        EXPECT_EQ(enabled(QStringLiteral("number-ok")), c.answer.has_value());
        // Done can't be tapped while disabled, so a case without an answer leaves through cancel,
        // which must yield an empty optional.
        ASSERT_TRUE(tap(c.answer ? QStringLiteral("number-ok") : QStringLiteral("number-cancel")));
        const std::optional<Dec> answer = await(std::move(task));
        EXPECT_EQ(answer, c.answer ? std::optional(Dec::parse(*c.answer)) : std::nullopt);
        settle();
    }
}

TEST_F(NumberPromptTest, ClosingWithoutAnAnswerGivesNothing)
{
    start();
    enum class Close { cancel, closeControl, escape };
    const std::pair<const char*, Close> cases[] = {
        {"cancel", Close::cancel}, {"close_control", Close::closeControl}, {"escape", Close::escape}};
    for (const auto& [name, close] : cases) {
        SCOPED_TRACE(name);
        AskNumberOptions options;
        // Opens on a valid value, so an empty result shows that closing discards the entry, not
        // that there was nothing to answer.
        options.initial = QStringLiteral("4");
        auto task = askNumber(screen, 0, QStringLiteral("Qty"), options);
        ASSERT_TRUE(opened(QStringLiteral("number-dialog")));
        // The cast is needed for requestClose(), which the plain dialog pointer doesn't offer.
        auto* open = static_cast<t1ui::T1Dialog*>(dialog(QStringLiteral("number-dialog")));
        if (close == Close::cancel)
            ASSERT_TRUE(tap(QStringLiteral("number-cancel")));
        else if (close == Close::closeControl)
            open->requestClose();
        else
            QTest::keyClick(open, Qt::Key_Escape);
        EXPECT_FALSE(await(std::move(task)).has_value());
        settle();
    }
}

TEST_F(NumberPromptTest, EnterAnswersWithTheEntry)
{
    start();
    AskNumberOptions options;
    options.label = QStringLiteral("Weight (kg)");
    options.hint = QStringLiteral("Weigh it");
    auto task = askNumber(screen, 3, QStringLiteral("Weight of Apples"), options);
    ASSERT_TRUE(opened(QStringLiteral("number-dialog")));
    // The local variable hides the fixture's dialog() function, hence the explicit this.
    auto* dialog = static_cast<t1ui::T1Dialog*>(this->dialog(QStringLiteral("number-dialog")));
    EXPECT_EQ(dialog->title(), QStringLiteral("Weight of Apples"));
    auto* pad = find<t1ui::T1Numpad>(QStringLiteral("number-pad"));
    EXPECT_EQ(pad->args().displayLabel, QStringLiteral("Weight (kg)"));
    press(QStringLiteral("0.5"));
    // Return goes to the keypad itself, so the answer comes without Done being tapped.
    QTest::keyClick(pad, Qt::Key_Return);
    EXPECT_EQ(await(std::move(task)), std::optional(Dec::parse("0.5")));
}

// Uses real key events where the table above calls the pad's press(), so the replace-then-append
// rule is checked for the keyboard too. Opening on 1, the key 3 gives 3 and not 13, and the key 2
// then gives 32.
TEST_F(NumberPromptTest, TypedDigitsReplaceTheQuantityItOpenedWith)
{
    start();
    AskNumberOptions options;
    options.initial = QStringLiteral("1");
    auto task = askNumber(screen, 0, QStringLiteral("Change quantity"), options);
    ASSERT_TRUE(opened(QStringLiteral("number-dialog")));
    auto* pad = find<t1ui::T1Numpad>(QStringLiteral("number-pad"));
    QTest::keyClick(pad, Qt::Key_3);
    QCoreApplication::processEvents();
    EXPECT_EQ(entry(), QStringLiteral("3"));
    QTest::keyClick(pad, Qt::Key_2);
    QCoreApplication::processEvents();
    EXPECT_EQ(entry(), QStringLiteral("32"));
    QTest::keyClick(pad, Qt::Key_Return);
    EXPECT_EQ(await(std::move(task)), std::optional(Dec::parse("32")));
}

// The prompts for a weight or a quantity: a figure past the bound of the
// line's unit, or in parts of a unit counted whole, is refused on the error
// line and the prompt stays open; the bound itself is taken; a code typed as
// a scanner's burst is told as a barcode.
TEST_F(NumberPromptTest, WeightAndQuantityPromptsRefuseScansAndFiguresPastTheirBound)
{
    start();
    setLanguage(QStringLiteral("en"));
    const FigureUnit pieces;
    const FigureUnit kilograms = FigureUnit::kilograms();
    // The last figure is how many pieces one unit holds. The bound in cartons is the whole part of
    // 9999 / 12, which is 833: 833 cartons hold 9996 pieces, while 834 would hold 10008.
    const FigureUnit cartons{false, UnitName{QStringLiteral("كرتون"), QStringLiteral("Carton")}, Dec::fromInt(12)};
    const FigureUnit bottles{false, UnitName{QStringLiteral("علبة"), QStringLiteral("Bottle")}, Dec::one()};
    struct Case {
        const char* name;
        // A reference, so the units above must outlive the table.
        const FigureUnit& unit;
        const char* typed;        // tapped on the keypad before Done; none: a scan
        std::optional<const char*> answer; // none: refused
        const char* said;          // on the error line when refused
        // Needed for the cases in parts of a unit: with no fraction digits the keypad drops the
        // point, so 2.5 pieces can only come from the value the prompt opens with.
        std::optional<QString> initial = std::nullopt;
    };
    const Case cases[] = {
        {"pieces_at_the_bound", pieces, "9999", "9999", ""},
        {"pieces_past_the_bound", pieces, "10000", std::nullopt,
         "10000 pieces is more than one line takes (at most 9999). Check the quantity."},
        {"weight_at_the_bound", kilograms, "300", "300", ""},
        {"weight_past_the_bound", kilograms, "300.001", std::nullopt,
         "300.001 kg is more than a scale weighs (at most 300 kg). Check the weight."},
        {"pieces_scanned", pieces, nullptr, std::nullopt,
         "That was a barcode (6281007000014), not a quantity. Type the quantity on the keypad."},
        {"weight_scanned", kilograms, nullptr, std::nullopt,
         "That was a barcode (6281007000014), not a weight. Type the weight the scale shows, "
         "or scan the weight label on the sale screen."},
        // A carton of 12: as many as hold 9,999 pieces.
        {"cartons_at_the_bound", cartons, "833", "833", ""},
        {"cartons_past_the_bound", cartons, "834", std::nullopt,
         "834 Carton is more than one line takes (at most 833 Carton). Check the quantity."},
        {"named_base_unit_past_the_bound", bottles, "10000", std::nullopt,
         "10000 Bottle is more than one line takes (at most 9999 Bottle). Check the quantity."},
        // A line that holds a fraction of a unit counted whole opens on it.
        {"pieces_in_parts", pieces, "", std::nullopt,
         "2.5 is not a whole number — pieces are not sold in parts. Type a whole number.", QStringLiteral("2.5")},
        {"cartons_in_parts", cartons, "", std::nullopt,
         "1.5 is not a whole number — the unit \"Carton\" is not sold in parts. Type a whole number.",
         QStringLiteral("1.5")},
        {"weight_in_parts", kilograms, "", "2.5", "", QStringLiteral("2.5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AskNumberOptions options;
        options.initial = c.initial;
        // Must run before askNumber(), since the guard reaches the prompt through these options.
        guardFigure(screen, options, c.unit);
        // Three places let 300.001 kg be typed, the smallest step past the 300 kg bound.
        auto task = askNumber(screen, c.unit.weighed ? 3 : 0, QStringLiteral("Qty"), options);
        ASSERT_TRUE(opened(QStringLiteral("number-dialog")));
        auto* pad = find<t1ui::T1Numpad>(QStringLiteral("number-pad"));
        // Tests the pointer, not the text: an empty string types nothing and taps Done on the
        // initial value, while null takes the scan branch.
        if (c.typed) {
            press(QString::fromLatin1(c.typed));
            ASSERT_TRUE(tap(QStringLiteral("number-ok")));
        } else {
            // The till's clock stands still: every key within 60 ms of the last.
            for (const char key : std::string_view("6281007000014"))
                QTest::keyClick(pad, key);
            QTest::keyClick(pad, Qt::Key_Return);
        }
        // Lets the prompt act on the input before its state is read.
        QCoreApplication::processEvents();
        if (c.answer) {
            EXPECT_EQ(await(std::move(task)), std::optional(Dec::parse(*c.answer)));
        } else {
            // A refusal must leave the task pending with the dialog still up, so the message can
            // be read and the figure corrected.
            ASSERT_TRUE(dialog(QStringLiteral("number-dialog"))->isVisible());
            auto* error = find<t1ui::T1InlineAlert>(QStringLiteral("number-error"));
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->message().toStdString(), c.said);
            // The refused prompt is still waiting, so it has to be cancelled before its task can
            // finish.
            ASSERT_TRUE(tap(QStringLiteral("number-cancel")));
            EXPECT_FALSE(await(std::move(task)).has_value());
        }
        settle();
    }
}

// At the till's own window sizes every key and Done are in view.
TEST_F(NumberPromptTest, TheKeysAndDoneFitTheTillsWindows)
{
    start();
    QStringList keys{QStringLiteral("number-ok"), QStringLiteral("number-cancel"),
                     QLatin1String(t1ui::keys::NumpadDecimal), QLatin1String(t1ui::keys::NumpadBackspace)};
    // Adds the ten digit keys to Done, cancel, point and backspace, which makes 14 names to find
    // in view.
    for (int digit = 0; digit <= 9; ++digit)
        keys << QLatin1String(t1ui::keys::NumpadKeyPrefix) + QString::number(digit);
    for (const QSize size : tillWindowSizes()) {
        SCOPED_TRACE(size.width());
        root->resize(size);
        // The screen is given the new size directly, before the prompt opens, so the dialog is
        // laid out against this window and not the previous one.
        screen->setGeometry(root->rect());
        AskNumberOptions options;
        options.initial = QStringLiteral("2");
        options.hint = QStringLiteral("How many pieces of this line");
        auto task = askNumber(screen, 3, QStringLiteral("Change quantity"), options);
        ASSERT_TRUE(opened(QStringLiteral("number-dialog")));
        settle();
        QDialog* open = dialog(QStringLiteral("number-dialog"));
        EXPECT_TRUE(allWhollyShown(open, keys));
        // Checked apart from the keys, because they could all be in view while the dialog itself
        // is taller than the window.
        EXPECT_LE(open->height(), size.height());
        ASSERT_TRUE(tap(QStringLiteral("number-cancel")));
        EXPECT_FALSE(await(std::move(task)).has_value());
        settle();
    }
}
