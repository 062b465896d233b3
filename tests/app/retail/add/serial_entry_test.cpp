/*
 * Tests the entry of serial numbers and IMEIs on two levels. The rule tests pass a built cart line
 * straight to checkSerialEntry, which judges it by the catalog's serial rows, the till's stored
 * list of sold pieces and the line's own numbers. The dialog tests run enterSerials and type into
 * its field, and check that refusals, the piece count and the character filter show in the widgets
 * and in the list the task returns.
 */
#include "retail/add_to_cart.h"

#include "pos_controller/pos_controller.h"

#include "retail_fixture.h"

#include <QKeyEvent>

using namespace pos;
using namespace pos::test;

namespace {

class SerialEntryTest : public RetailFixture {
protected:
    // A line being entered: the numbers so far, the new one last.
    CartLine entering(const QString& productId, const QStringList& serials)
    {
        // The names and the tracking come from the catalog product, so the line matches what is
        // sold. Quantity follows the number of serials, which keeps the two in step. The line is
        // not put into the cart.
        const Product& p = productOf(productId);
        CartLine line;
        line.key = QStringLiteral("probe");
        line.productId = p.id;
        line.nameAr = p.nameAr;
        line.nameEn = p.nameEn;
        line.quantity = Dec::fromInt(serials.size());
        line.tracking = p.tracking;
        line.serials = serials;
        return line;
    }
};

} // namespace

TEST_F(SerialEntryTest, RulesForEachNewNumber)
{
    struct Case {
        const char* name;
        const char* product;
        QStringList serials;
        std::optional<QString> code; // none: accepted
    };
    // IMEI check digits follow the Luhn rule. For 49015420323751 the plain digits give 22 and the
    // doubled ones 30, together 52, so the last digit must be 8: ...518 passes and ...519 fails.
    // 111111111111111 would need a 9 and passes only because the catalog lists it in stock.
    // 356938035643817 has a correct check digit, so its refusal comes from the sold status alone.
    const Case cases[] = {
        {"new_serial", "cable", {QStringLiteral("C-1"), QStringLiteral("C-2")}, std::nullopt},
        {"twice_in_the_list", "cable", {QStringLiteral("C-1"), QStringLiteral("C-1")}, QStringLiteral("pos.serial_duplicate")},
        {"sold_by_catalog_row", "cable", {QStringLiteral("C-SOLD")}, QStringLiteral("pos.serial_sold")},
        {"sold_on_this_device", "cable", {QStringLiteral("C-GONE")}, QStringLiteral("pos.serial_sold")},
        {"valid_imei", "phone", {QStringLiteral("490154203237518")}, std::nullopt},
        {"imei_bad_check_digit", "phone", {QStringLiteral("490154203237519")}, QStringLiteral("pos.imei_invalid")},
        {"imei_too_short", "phone", {QStringLiteral("49015420323751")}, QStringLiteral("pos.imei_invalid")},
        // A piece the catalog lists passes without the check digit test.
        {"listed_imei_without_check_digit", "phone", {QStringLiteral("111111111111111")}, std::nullopt},
        {"listed_imei_sold", "phone", {QStringLiteral("356938035643817")}, QStringLiteral("pos.serial_sold")},
    };
    // Stored as a JSON list of product and serial joined by a bar. C-GONE has no row in the
    // catalog, so this list is the one thing that can refuse it.
    store->setKv(QStringLiteral("serials.sold"), QStringLiteral("[\"cable|C-GONE\"]"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PosError> error = checkSerialEntry(entering(QString::fromLatin1(c.product), c.serials), *controller);
        // Comparing optional codes lets accepted and refused cases share one check: no error has
        // to match no code.
        EXPECT_EQ(error ? std::optional(error->code()) : std::nullopt, c.code);
    }
}

TEST_F(SerialEntryTest, ProductGoneFromTheCatalogPassesEverything)
{
    // Built for the cable first, since looking up an unknown product would fail the test. C-SOLD
    // is refused for the cable, so its passing here is due to the missing product.
    CartLine line = entering(QStringLiteral("cable"), {QStringLiteral("C-SOLD")});
    line.productId = QStringLiteral("discontinued");
    EXPECT_FALSE(checkSerialEntry(line, *controller).has_value());
}

TEST_F(SerialEntryTest, RefusedNumbersKeepTheDialogOpenWithTheRuleMessage)
{
    setLanguage(QStringLiteral("en"));
    auto task = enterSerials(screen, productOf(QStringLiteral("phone")), 2);
    ASSERT_TRUE(opened(QStringLiteral("serial-dialog")));
    EXPECT_FALSE(enabled(QStringLiteral("serial-ok")));

    scan(QStringLiteral("490154203237519"));
    EXPECT_EQ(textOf(QStringLiteral("serial-error")),
              QStringLiteral("IMEI \"490154203237519\" is not valid (15 digits with a check digit). Scan it from the box "
                             "or dial *#06# on the phone."));
    // Accepted numbers get rows counted from 0, so a missing serial-0 means that the refused
    // number was not added.
    EXPECT_FALSE(find(QStringLiteral("serial-0")));
    // The field is empty and ready for the next scan.
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("serial-input"))->text().isEmpty());

    // The blanks around the number do not count: the list returned at the end holds the bare 15
    // digits.
    scan(QStringLiteral("  490154203237518 "));
    EXPECT_TRUE(find(QStringLiteral("serial-0")));
    EXPECT_FALSE(find(QStringLiteral("serial-error"))->isVisible());
    scan(QStringLiteral("490154203237518"));
    EXPECT_TRUE(textOf(QStringLiteral("serial-error")).startsWith(QStringLiteral("Serial \"490154203237518\" is entered twice")));
    EXPECT_FALSE(find(QStringLiteral("serial-1")));

    // This is the second of two pieces. With the list full, OK becomes available while the field
    // and the add button are put out of use.
    scan(QStringLiteral("111111111111111"));
    EXPECT_TRUE(enabled(QStringLiteral("serial-ok")));
    EXPECT_FALSE(find<QLineEdit>(QStringLiteral("serial-input"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("serial-add"))->isVisible());
    ASSERT_TRUE(tap(QStringLiteral("serial-ok")));
    // The numbers come back in the order in which they were scanned.
    EXPECT_EQ(finish(std::move(task)),
              std::optional<QStringList>({QStringLiteral("490154203237518"), QStringLiteral("111111111111111")}));
}

TEST_F(SerialEntryTest, OnlyAllowedCharactersEnterTheField)
{
    // One dialog serves all the cases, so the field is cleared before each of them. None of the
    // text is submitted.
    auto task = enterSerials(screen, productOf(QStringLiteral("cable")), 1);
    ASSERT_TRUE(opened(QStringLiteral("serial-dialog")));
    auto* input = find<QLineEdit>(QStringLiteral("serial-input"));
    struct Case {
        const char* name;
        QString typed;
        QString kept;
    };
    const Case cases[] = {
        {"letters_digits_slash_dash", QStringLiteral("Ab-12/x"), QStringLiteral("Ab-12/x")},
        {"blanks_and_symbols_dropped", QStringLiteral("A B#C_1"), QStringLiteral("ABC1")},
        {"arabic_letters_dropped", QStringLiteral("سA1"), QStringLiteral("A1")},
        {"cut_at_60", QString(70, QLatin1Char('7')), QString(60, QLatin1Char('7'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input->clear();
        input->setFocus();
        // Key by key, as a keyboard sends them (Arabic letters included).
        for (const QChar ch : c.typed) {
            // The event is built by hand because the QTest key helpers convert text to Latin-1,
            // which would lose the Arabic letter.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(input, &press);
        }
        EXPECT_EQ(input->text(), c.kept);
        // A paste is filtered the same way.
        input->clear();
        // Puts the whole text in at once. The filter therefore has to drop single characters and
        // cut 70 digits to 60, not refuse the text as a whole.
        input->insert(c.typed);
        EXPECT_EQ(input->text(), c.kept);
    }
    ASSERT_TRUE(tap(QStringLiteral("retail-cancel")));
    // Cancelling gives no value, which differs from an empty list.
    EXPECT_FALSE(finish(std::move(task)).has_value());
}

TEST_F(SerialEntryTest, MoreInitialNumbersThanPiecesMustBeRemovedFirst)
{
    auto task = enterSerials(screen, productOf(QStringLiteral("cable")), 1, {QStringLiteral("C-1"), QStringLiteral("C-2")});
    ASSERT_TRUE(opened(QStringLiteral("serial-dialog")));
    // Two numbers for one piece: OK is off for too many as well as for too few.
    EXPECT_FALSE(enabled(QStringLiteral("serial-ok")));
    // Add takes nothing while the list is over the count.
    scan(QStringLiteral("C-3"));
    EXPECT_FALSE(find(QStringLiteral("serial-2")));
    // Rows count from 0, so this removes C-1. C-2 remains, the count fits and OK comes on.
    ASSERT_TRUE(tap(QStringLiteral("serial-remove-0")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(enabled(QStringLiteral("serial-ok")));
    ASSERT_TRUE(tap(QStringLiteral("serial-ok")));
    EXPECT_EQ(finish(std::move(task)), std::optional<QStringList>(QStringList{QStringLiteral("C-2")}));
}
