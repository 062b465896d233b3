/*
 * Gives the retail tests a small shop and a till that is ready to sell from it. The constructor
 * makes the fixture's parts the source of the till's catalog, and SetUp then pairs the till, signs
 * the cashier in and shows a screen, in that order. A dialog test starts a task on that screen,
 * waits with opened, acts through the key-based helpers and takes the result with finish. Widgets
 * are looked up under the root by their key, so the helpers need no pointer to the dialog under
 * test.
 */
#pragma once

#include "screen_fixture.h"

#include "sell/cart.h"
#include "sell/catalog.h"

#include "t1_ui/pos/t1_numpad.h"

#include <QDialog>
#include <QVBoxLayout>

namespace pos::test {

// Gives the plainest product, stocked and untracked; retailParts then changes just the fields that
// make a product special. The SKU follows from the id, so "shirt" gets "SHIRT".
inline Product shopProduct(const QString& id, const QString& ar, const QString& en, const QString& price)
{
    Product p;
    p.id = id;
    p.sku = id.toUpper();
    p.nameAr = ar;
    p.nameEn = en;
    p.type = QStringLiteral("stocked");
    p.tracking = QStringLiteral("none");
    p.salePrice = price;
    return p;
}

// An empty expiry makes a batch that carries no date at all, which differs from one whose date has
// passed.
inline Batch shopBatch(const QString& id, const QString& productId, const QString& code, std::optional<QString> expiry)
{
    return Batch{id, productId, code, std::move(expiry)};
}

// The serial and the IMEI are separate fields. The phone pieces have both (SN-1 and
// 111111111111111), while the cable piece has a serial alone.
inline SerialRow shopSerial(const QString& id, const QString& productId, const QString& serial,
                            std::optional<QString> imei, const QString& status)
{
    SerialRow row;
    row.id = id;
    row.productId = productId;
    row.serial = serial;
    row.imei = std::move(imei);
    row.status = status;
    return row;
}

// A shop with every kind of product the pipeline completes: variants,
// weighed goods, batches, serial and IMEI pieces and sale units. The till's
// clock stands at 2026-01-01.
inline CatalogParts retailParts()
{
    CatalogParts parts;
    Product shirt = shopProduct(QStringLiteral("shirt"), QStringLiteral("قميص"), QStringLiteral("Shirt"), QStringLiteral("50"));
    shirt.type = QStringLiteral("variant_parent");
    // Stays a stocked product although a variant, v-big, points to it below, so the type alone
    // does not tell whether variants exist.
    Product mug = shopProduct(QStringLiteral("mug"), QStringLiteral("كوب"), QStringLiteral("Mug"), QStringLiteral("12"));
    Product hoodie = shopProduct(QStringLiteral("hoodie"), QStringLiteral("هودي"), QStringLiteral("Hoodie"), QStringLiteral("90"));
    // Marked as a variant parent, yet no variant below belongs to it: the case of a parent with
    // nothing to pick.
    hoodie.type = QStringLiteral("variant_parent");
    Product apples = shopProduct(QStringLiteral("apples"), QStringLiteral("تفاح"), QStringLiteral("Apples"), QStringLiteral("8"));
    apples.isWeighted = true;
    Product milk = shopProduct(QStringLiteral("milk"), QStringLiteral("حليب"), QStringLiteral("Milk"), QStringLiteral("6"));
    milk.tracking = QStringLiteral("batch");
    Product yogurt = shopProduct(QStringLiteral("yogurt"), QStringLiteral("زبادي"), QStringLiteral("Yogurt"), QStringLiteral("4"));
    yogurt.tracking = QStringLiteral("batch");
    Product salt = shopProduct(QStringLiteral("salt"), QStringLiteral("ملح"), QStringLiteral("Salt"), QStringLiteral("2"));
    // Tracked by batch with no batch listed, unlike milk and yogurt.
    salt.tracking = QStringLiteral("batch");
    Product phone = shopProduct(QStringLiteral("phone"), QStringLiteral("جوال"), QStringLiteral("Phone"), QStringLiteral("900"));
    phone.tracking = QStringLiteral("imei");
    Product cable = shopProduct(QStringLiteral("cable"), QStringLiteral("سلك"), QStringLiteral("Cable"), QStringLiteral("5"));
    cable.tracking = QStringLiteral("serial");
    Product wire = shopProduct(QStringLiteral("wire"), QStringLiteral("سلك نحاس"), QStringLiteral("Copper wire"), QStringLiteral("3"));
    wire.tracking = QStringLiteral("serial");
    // Both weighed and tracked by serial, so two special rules meet in one product.
    wire.isWeighted = true;
    Product cola = shopProduct(QStringLiteral("cola"), QStringLiteral("كولا"), QStringLiteral("Cola"), QStringLiteral("2.5"));
    cola.baseUnitId = QStringLiteral("pc");
    // The carton leaves its last field empty and the pack fills it. The amounts are text with
    // trailing zeros (12.0 and 6.50), so a comparison has to go by value and not by spelling.
    cola.units = {{QStringLiteral("ctn"), QStringLiteral("12.0"), std::nullopt},
                  {QStringLiteral("pack"), QStringLiteral("6.50"), QStringLiteral("15")}};
    Product gum = shopProduct(QStringLiteral("gum"), QStringLiteral("علكة"), QStringLiteral("Gum"), QStringLiteral("1"));
    // Its only listed unit is its base unit.
    Product soap = shopProduct(QStringLiteral("soap"), QStringLiteral("صابون"), QStringLiteral("Soap"), QStringLiteral("4"));
    soap.baseUnitId = QStringLiteral("pc");
    soap.units = {{QStringLiteral("pc"), QStringLiteral("1"), std::nullopt}};
    parts.products = {shirt, mug, hoodie, apples, milk, yogurt, salt, phone, cable, wire, cola, gum, soap};
    // The pack has no English name, which leaves just the Arabic one to show in either language.
    parts.units = {{QStringLiteral("pc"), UnitName{QStringLiteral("حبة"), QStringLiteral("Piece")}},
                   {QStringLiteral("ctn"), UnitName{QStringLiteral("كرتون"), QStringLiteral("Carton")}},
                   {QStringLiteral("pack"), UnitName{QStringLiteral("ربطة"), std::nullopt}}};
    Variant red{QStringLiteral("v-red"), QStringLiteral("shirt"), QStringLiteral("SH-R"),
                {{QStringLiteral("colour"), QStringLiteral("Red")}, {QStringLiteral("size"), QStringLiteral("M")}},
                std::nullopt};
    // The size is a single blank, so this variant has an attribute that is present but has nothing
    // to show. Unlike red, it also fills its last field.
    Variant blue{QStringLiteral("v-blue"), QStringLiteral("shirt"), QStringLiteral("SH-B"),
                 {{QStringLiteral("colour"), QStringLiteral("Blue")}, {QStringLiteral("size"), QStringLiteral(" ")}},
                 QStringLiteral("55")};
    Variant bigMug{QStringLiteral("v-big"), QStringLiteral("mug"), QStringLiteral("MUG-XL"), {}, std::nullopt};
    parts.variants = {red, blue, bigMug};
    // Around the till's day, 2026-01-01, the milk batches cover a past date (b-old), that very day
    // (b-soon), a later date (b-late) and no date (b-keep). They are deliberately not in date
    // order here: b-late comes before b-soon. Both yogurt batches are past, the later one by a
    // single day.
    parts.batches = {shopBatch(QStringLiteral("b-old"), QStringLiteral("milk"), QStringLiteral("M-OLD"), QStringLiteral("2025-12-01")),
                     shopBatch(QStringLiteral("b-late"), QStringLiteral("milk"), QStringLiteral("M-LATE"), QStringLiteral("2026-09-01")),
                     shopBatch(QStringLiteral("b-soon"), QStringLiteral("milk"), QStringLiteral("M-SOON"), QStringLiteral("2026-01-01")),
                     shopBatch(QStringLiteral("b-keep"), QStringLiteral("milk"), QStringLiteral("M-KEEP"), std::nullopt),
                     shopBatch(QStringLiteral("b-y1"), QStringLiteral("yogurt"), QStringLiteral("Y-1"), QStringLiteral("2025-11-30")),
                     shopBatch(QStringLiteral("b-y2"), QStringLiteral("yogurt"), QStringLiteral("Y-2"), QStringLiteral("2025-12-31"))};
    parts.serials = {
        // Listed pieces pass as they are, check digit or not.
        shopSerial(QStringLiteral("s1"), QStringLiteral("phone"), QStringLiteral("SN-1"), QStringLiteral("111111111111111"),
                   QStringLiteral("in_stock")),
        shopSerial(QStringLiteral("s2"), QStringLiteral("phone"), QStringLiteral("SN-2"), QStringLiteral("356938035643817"),
                   QStringLiteral("sold")),
        shopSerial(QStringLiteral("s3"), QStringLiteral("cable"), QStringLiteral("C-SOLD"), std::nullopt, QStringLiteral("sold")),
    };
    return parts;
}

// A paired till selling from that shop with the demo cashier signed in, and
// a shown screen under the root to run the pipeline from.
class RetailFixture : public ScreenFixture {
protected:
    RetailFixture()
    {
        // Reads the parts at the time of the call, so a test that changes them before the catalog
        // is loaded gets its own shop.
        catalogSource = [this](std::optional<QString>) -> QCoro::Task<Catalog> { co_return Catalog(parts); };
    }

    void SetUp() override
    {
        // The base fixture comes first, since the controller calls below work on what it sets up.
        ScreenFixture::SetUp();
        pairDemo();
        await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
        // Lets the work started by the login finish, so that a test does not begin in the middle
        // of it.
        await(controller->settle());
        show<QWidget>();
    }

    // Gives a reference into the till's current catalog, so it should not be kept across a catalog
    // change. An unknown id fails the test but still returns an empty product, which spares the
    // caller a null check.
    const Product& productOf(const QString& id)
    {
        const Product* p = controller->catalog().productById(id);
        EXPECT_NE(p, nullptr) << id.toStdString();
        // Static, because the function returns a reference that must outlive the call.
        static const Product none;
        return p ? *p : none;
    }

    // Null when no dialog of that key exists under the root.
    QDialog* dialog(const QString& key) { return root->findChild<QDialog*>(key); }

    bool isOpen(const QString& key)
    {
        // A dialog that is hidden but not yet deleted is still found, so visibility has to be
        // checked as well.
        QDialog* d = dialog(key);
        return d && d->isVisible();
    }

    // Waits until a dialog of that key is open.
    ::testing::AssertionResult opened(const QString& key)
    {
        if (waitFor([&] { return isOpen(key); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no dialog " << key.toStdString();
    }

    // Runs the task to its end and gives its result.
    template <typename T>
    T finish(QCoro::Task<T> task)
    {
        // The task is moved in and used up; a test can finish it just once.
        return await(std::move(task));
    }

    // Presses keypad keys one by one ("1.25").
    void keys(const QString& padKey, const QString& text)
    {
        auto* pad = find<t1ui::T1Numpad>(padKey);
        ASSERT_NE(pad, nullptr) << padKey.toStdString();
        // Goes through the text one QChar at a time, so the erase key ⌫ can stand in the text like
        // a digit: "⌫2" erases once and then types 2.
        for (const QChar c : text) {
            pad->press(QString(c));
            QCoreApplication::processEvents();
        }
    }

    // Types a number into the serial field and presses Enter, as a scanner does.
    void scan(const QString& number)
    {
        auto* input = find<QLineEdit>(QStringLiteral("serial-input"));
        ASSERT_NE(input, nullptr);
        input->setFocus();
        QTest::keyClicks(input, number);
        QTest::keyClick(input, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // Gives an empty string for a missing text as well as for an empty one. Comparing with a
    // non-empty text therefore also proves that the widget exists.
    QString textOf(const QString& key)
    {
        auto* text = find<t1ui::T1Text>(key);
        return text ? text->text() : QString();
    }

    // A member initializer, so the shop is complete before the constructor body hands it to the
    // catalog source.
    CatalogParts parts = retailParts();
};

} // namespace pos::test
