/*
 * Covers amount entry at two levels: the static rule that turns a value, a key and a decimal limit
 * into the next value, and the widget that feeds it taps, hardware keys and quick amounts. The
 * widget reports through onChange and shows the value its owner passes back with setArgs, so the
 * fixture plays that owner and closes the loop. The lists of changes and submits show which inputs
 * were reported and which were refused. Other cases cover an owner that is slow to answer, a
 * keypad without onChange, and the Arabic faces.
 */
#include "t1_ui/pos/t1_numpad.h"

#include "support/ui_test_support.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_keys.h"

#include <QApplication>
#include <QTest>

using namespace t1ui;
using namespace t1ui::test;

namespace {

const QString kBack = QStringLiteral("⌫");

TEST(NumpadApplyKey, Rules)
{
    // One row is the value before, the key pressed, the number of decimals allowed and the value
    // expected after.
    struct Case {
        QString value, key;
        int decimals;
        QString result;
    };
    // A refused key returns the value unchanged, so many rows expect their own input back. The
    // limits show in pairs: "1234567" has seven whole digits and refuses an 8, yet takes a point
    // and then a 5 to become "1234567.5"; "12.50" is full at two decimals, while "0.55" takes
    // another 5 when three are allowed. A leading zero is replaced, not extended, so "0" and 7
    // give "7".
    const Case cases[] = {
        {QString(), QStringLiteral("00"), 2, QStringLiteral("0")},
        {QStringLiteral("0"), QStringLiteral("00"), 2, QStringLiteral("0")},
        {QStringLiteral("5"), QStringLiteral("00"), 0, QStringLiteral("500")},
        {QStringLiteral("0"), QStringLiteral("7"), 2, QStringLiteral("7")},
        {QString(), QStringLiteral("."), 2, QStringLiteral("0.")},
        {QStringLiteral("12.3"), kBack, 2, QStringLiteral("12.")},
        {QString(), kBack, 2, QString()},
        {QStringLiteral("1234567"), QStringLiteral("8"), 2, QStringLiteral("1234567")},
        {QStringLiteral("1234567"), QStringLiteral("."), 2, QStringLiteral("1234567.")},
        {QStringLiteral("1234567."), QStringLiteral("5"), 2, QStringLiteral("1234567.5")},
        {QStringLiteral("12.50"), QStringLiteral("1"), 2, QStringLiteral("12.50")},
        {QStringLiteral("12"), QStringLiteral("."), 0, QStringLiteral("12")},
        {QStringLiteral("1.2"), QStringLiteral("."), 2, QStringLiteral("1.2")},
        {QStringLiteral("0.55"), QStringLiteral("5"), 3, QStringLiteral("0.555")},
        {QStringLiteral("99"), QStringLiteral("C"), 2, QString()},
        {QStringLiteral("12345678"), QStringLiteral("1"), 2, QStringLiteral("12345678")}, // shortened, never lengthened
        {QStringLiteral("12345678"), kBack, 2, QStringLiteral("1234567")},
        {QStringLiteral("1"), QStringLiteral("x"), 2, QStringLiteral("1")},
        {QStringLiteral("1"), QStringLiteral("12"), 2, QStringLiteral("1")},
    };
    for (const Case& c : cases) {
        // Names the failing row as value, bar, key, because the loop runs the whole table inside
        // one test.
        SCOPED_TRACE((c.value + QLatin1Char('|') + c.key).toStdString());
        EXPECT_EQ(T1Numpad::applyKey(c.value, c.key, c.decimals), c.result);
    }
}

// A keypad whose owner keeps the value and rebuilds it after each change,
// as a screen does.
class NumpadTest : public ::testing::Test {
protected:
    Host host{T1Mode::light, false};
    QStringList changes;
    QStringList submits;
    T1NumpadArgs args;
    T1Numpad* pad = nullptr;

    // Builds the keypad from the fixture's args, so a field such as the unit has to be set before
    // this call. It installs both callbacks itself; a test that wants others must change args
    // afterwards and call setArgs.
    void make(int decimals = 2, QString value = QString(), QList<T1QuickAmount> quick = {})
    {
        args.value = value;
        args.decimals = decimals;
        args.quickAmounts = quick;
        args.onChange = [this](const QString& v) {
            changes << v;
            // The new value has to be in args before setArgs, otherwise the keypad would be handed
            // back its old text and the entry would never advance.
            args.value = v;
            pad->setArgs(args);
        };
        args.onSubmit = [this](const QString& v) { submits << v; };
        pad = host.add(new T1Numpad(args));
        // The keypad starts with focus, which is why the test about taking focus clears it first.
        pad->setFocus(Qt::TabFocusReason);
    }
    // Reads what the keypad holds, not the fixture's own copy, so it also proves that the value
    // made the round trip.
    QString value() const { return pad->args().value; }
    T1PosPressable* keyNamed(const QString& name) { return find<T1PosPressable>(pad, name); }
    // Takes a single character; the double zero key has to be looked up through keyNamed.
    T1PosPressable* digit(char d) { return keyNamed(QLatin1String(keys::NumpadKeyPrefix) + QLatin1Char(d)); }
};

TEST_F(NumpadTest, WeightEntryKeepsItsDecimalsAndUnit)
{
    args.unit = QStringLiteral("kg");
    make(3);
    // A point on an empty value starts with a zero, so the first change reported is "0." and not
    // ".".
    QTest::mouseClick(keyNamed(QLatin1String(keys::NumpadDecimal)), Qt::LeftButton);
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(digit('5'), Qt::LeftButton);
    EXPECT_EQ(value(), QStringLiteral("0.555"));
    EXPECT_EQ(changes, (QStringList{QStringLiteral("0."), QStringLiteral("0.5"), QStringLiteral("0.55"),
                                    QStringLiteral("0.555")})); // the fourth 5 was refused: no call
    EXPECT_FALSE(pad->isMoney());
    EXPECT_EQ(pad->displayText(), QStringLiteral("0.555 kg"));
}

TEST_F(NumpadTest, MoneyDisplayShowsTwoDecimals)
{
    make(2, QStringLiteral("12.5"));
    EXPECT_TRUE(pad->isMoney());
    // Only the display is padded; the owner's value is still "12.5". An empty value likewise shows
    // "0.00" without becoming one.
    EXPECT_EQ(pad->displayText(), QStringLiteral("12.50"));
    args.value.clear();
    pad->setArgs(args);
    EXPECT_EQ(pad->displayText(), QStringLiteral("0.00"));
}

TEST_F(NumpadTest, WholeQuantityGridShowsDoubleZero)
{
    make(0, QStringLiteral("5"));
    // Qt's findChild returns null when nothing matches, and that absence is the expected result
    // for a grid without decimals.
    EXPECT_EQ(pad->findChild<T1PosPressable*>(QLatin1String(keys::NumpadDecimal)), nullptr);
    // One tap appends both zeros, so "5" becomes "500" in a single change.
    QTest::mouseClick(keyNamed(QLatin1String(keys::NumpadKeyPrefix) + QStringLiteral("00")), Qt::LeftButton);
    EXPECT_EQ(value(), QStringLiteral("500"));
    EXPECT_TRUE(keyAccepted(pad, Qt::Key_Period, QStringLiteral("."))); // handled, changes nothing
    EXPECT_EQ(value(), QStringLiteral("500"));
    EXPECT_EQ(pad->displayText(), QStringLiteral("500"));
}

TEST_F(NumpadTest, HardwareKeys)
{
    make(2, QStringLiteral("1"));
    key(pad, Qt::Key_2, QStringLiteral("2"));
    // The comma works as a decimal point: "1" grows to "12", then "12.", then "12.5".
    key(pad, Qt::Key_Comma, QStringLiteral(","));
    key(pad, Qt::Key_5, QStringLiteral("5"), Qt::KeypadModifier);
    EXPECT_EQ(value(), QStringLiteral("12.5"));
    // Backspace removes one character, so the point stays and the next digits continue as
    // decimals.
    key(pad, Qt::Key_Backspace);
    EXPECT_EQ(value(), QStringLiteral("12."));
    // Arabic-Indic three and Extended Arabic-Indic four typed as characters.
    EXPECT_TRUE(keyAccepted(pad, Qt::Key_unknown, QString(QChar(0x0663))));
    EXPECT_TRUE(keyAccepted(pad, Qt::Key_unknown, QString(QChar(0x06F4))));
    // Both kinds of typed digits are stored as plain ASCII ones, taking "12." to "12.34".
    EXPECT_EQ(value(), QStringLiteral("12.34"));
    EXPECT_TRUE(keyAccepted(pad, Qt::Key_Enter, QString(), Qt::KeypadModifier));
    EXPECT_EQ(submits, QStringList{QStringLiteral("12.34")});
    // While there is a value, Escape is consumed and clears it; the same key is refused just below
    // once nothing is left to clear.
    EXPECT_TRUE(keyAccepted(pad, Qt::Key_Escape));
    EXPECT_EQ(value(), QString());
    // With an empty value Escape and Delete are left to the screen.
    EXPECT_FALSE(keyAccepted(pad, Qt::Key_Escape));
    EXPECT_FALSE(keyAccepted(pad, Qt::Key_Delete));
    EXPECT_FALSE(keyAccepted(pad, Qt::Key_A, QStringLiteral("a")));
}

TEST_F(NumpadTest, EnterIsLeftAloneWithoutSubmit)
{
    make(2, QStringLiteral("3"));
    // Only the submit action is removed. The change callback stays, so Return is refused for want
    // of a submit and not because the keypad is disabled.
    args.onSubmit = {};
    pad->setArgs(args);
    EXPECT_FALSE(keyAccepted(pad, Qt::Key_Return));
}

TEST_F(NumpadTest, KeysOfOneFrameBuildOnEachOther)
{
    // The owner below records changes without passing them back, so the keypad's own args keep an
    // empty value throughout. The second key can only give "12" if the keypad remembers the "1" it
    // has just reported.
    make(2);
    // An owner that has not rebuilt the keypad yet: both keys must chain.
    args.onChange = [this](const QString& v) { changes << v; };
    pad->setArgs(args);
    key(pad, Qt::Key_1, QStringLiteral("1"));
    key(pad, Qt::Key_2, QStringLiteral("2"));
    EXPECT_EQ(changes, (QStringList{QStringLiteral("1"), QStringLiteral("12")}));
    QApplication::processEvents(); // end of the frame: the pending text is gone
    // The result is "3" and not "123", because after the event loop has run the keypad builds on
    // the owner's value again, which is still empty.
    key(pad, Qt::Key_3, QStringLiteral("3"));
    EXPECT_EQ(changes.last(), QStringLiteral("3"));
}

TEST_F(NumpadTest, QuickChips)
{
    // The flag on the first amount makes it the exact amount: its chip is spoken with that
    // wording, while the others speak only the sum.
    make(2, QString(), {{QStringLiteral("37.45"), true}, {QStringLiteral("50"), false}, {QStringLiteral("12.5"), false}});
    EXPECT_EQ(pad->selectedChip(), -1); // nothing on an empty value
    // Chips match by amount and not by text: "50", "50.0" and "50.00" each select the chip at
    // index 1.
    for (const QString& v : {QStringLiteral("50"), QStringLiteral("50.0"), QStringLiteral("50.00")}) {
        args.value = v;
        pad->setArgs(args);
        EXPECT_EQ(pad->selectedChip(), 1) << v.toStdString();
    }
    // A value that no chip offers, so the click has to replace it whole; appending would give
    // something other than "37.45".
    args.value = QStringLiteral("100");
    pad->setArgs(args);
    auto* exact = find<T1PosPressable>(pad, QLatin1String(keys::NumpadChipPrefix) + QLatin1Char('0'));
    QTest::mouseClick(exact, Qt::LeftButton);
    EXPECT_EQ(value(), QStringLiteral("37.45"));
    // The click made the owner call setArgs, and this pointer is still used afterwards, so a chip
    // has to survive a change of value.
    EXPECT_TRUE(state(exact).selected);
    EXPECT_EQ(exact->accessibleName(), QStringLiteral("Exact amount 37.45 SAR"));
    EXPECT_EQ(find<T1PosPressable>(pad, QLatin1String(keys::NumpadChipPrefix) + QLatin1Char('1'))->accessibleName(),
              QStringLiteral("50.00 SAR"));
    key(exact, Qt::Key_Space);
    EXPECT_EQ(changes.last(), QStringLiteral("37.45"));
}

TEST_F(NumpadTest, DisabledKeypadIgnoresEverything)
{
    args.value = QStringLiteral("12");
    args.quickAmounts = {{QStringLiteral("50"), false}};
    // Built by hand because make would install an onChange, and its absence is what disables the
    // keypad. Taps on keys and chips must then leave the value alone, and hardware keys must be
    // left to the screen, even Escape with a value present.
    pad = host.add(new T1Numpad(args)); // no onChange
    EXPECT_EQ(pad->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(find<T1PosPressable>(pad, QLatin1String(keys::NumpadKeyPrefix) + QLatin1Char('1')), Qt::LeftButton);
    QTest::mouseClick(find<T1PosPressable>(pad, QLatin1String(keys::NumpadChipPrefix) + QLatin1Char('0')), Qt::LeftButton);
    EXPECT_FALSE(keyAccepted(pad, Qt::Key_1, QStringLiteral("1")));
    EXPECT_FALSE(keyAccepted(pad, Qt::Key_Escape));
    EXPECT_EQ(pad->args().value, QStringLiteral("12"));
}

TEST_F(NumpadTest, KeyFacesAndLabels)
{
    make(2);
    EXPECT_EQ(keyNamed(QLatin1String(keys::NumpadBackspace))->accessibleName(), QStringLiteral("Backspace"));
    EXPECT_EQ(keyNamed(QLatin1String(keys::NumpadDecimal))->accessibleName(), QStringLiteral("Decimal point"));
    EXPECT_EQ(pad->accessibleName(), QStringLiteral("Keypad"));
    EXPECT_EQ(digit('7')->height(), 56);
    EXPECT_EQ(digit('1')->focusPolicy(), Qt::NoFocus); // the keypad takes focus, not its keys
    Host ar(T1Mode::dark, true, T1Digits::arabicIndic);
    T1NumpadArgs a;
    a.onChange = [](const QString&) {};
    // Asks for keys lower than the normal 56; the height check further down expects 56 all the
    // same, so a smaller request does not shrink them.
    a.keyHeight = 40;
    auto* p = ar.add(new T1Numpad(a));
    EXPECT_EQ(find<T1PosPressable>(p, QLatin1String(keys::NumpadKeyPrefix) + QLatin1Char('3'))->accessibleName(),
              QString(QChar(0x0663)));
    EXPECT_EQ(find<T1PosPressable>(p, QLatin1String(keys::NumpadBackspace))->accessibleName(), QStringLiteral("مسح آخر رقم"));
    EXPECT_EQ(p->accessibleName(), QStringLiteral("لوحة الأرقام"));
    EXPECT_EQ(find<T1PosPressable>(p, QLatin1String(keys::NumpadKeyPrefix) + QLatin1Char('3'))->height(), 56);
    // The grid reads left to right in Arabic too.
    auto* one = find<T1PosPressable>(p, QLatin1String(keys::NumpadKeyPrefix) + QLatin1Char('1'));
    auto* three = find<T1PosPressable>(p, QLatin1String(keys::NumpadKeyPrefix) + QLatin1Char('3'));
    // Compares positions inside a right-to-left host, where an ordinary mirrored layout would put
    // the 3 to the left of the 1.
    EXPECT_LT(one->x(), three->x());
}

TEST_F(NumpadTest, TapTakesFocusWhenEnabled)
{
    make(2);
    // Undoes the focus given by make, so that only the tap can bring it back. The key itself does
    // not accept focus.
    pad->clearFocus();
    QTest::mouseClick(digit('4'), Qt::LeftButton);
    EXPECT_TRUE(pad->hasFocus());
    EXPECT_EQ(value(), QStringLiteral("4"));
}

} // namespace
