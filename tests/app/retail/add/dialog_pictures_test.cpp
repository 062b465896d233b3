/*
 * Opens the dialogs of the retail pipeline one after another, first in Arabic and then in English,
 * and saves a picture of each. Every step has the same shape: start the task, wait until its
 * dialog is visible, take the picture, press the button that dismisses it and run the task to its
 * end. The checks go no further than that the dialogs open and can be dismissed; what they look
 * like is left to the person who opens the pictures.
 */
#include "retail/add_to_cart.h"
#include "retail/line_dialogs.h"
#include "retail/scale_dialog.h"

#include "hardware/scale_driver.h"
#include "hardware/scale_transport.h"

#include "retail_fixture.h"

using namespace pos;
using namespace pos::test;

namespace {

// Opens without trouble and then sends no bytes, so the scale dialog stays in its waiting state
// while its picture is taken.
class SilentScale : public ScaleTransport {
public:
    QCoro::Task<void> open() override { co_return; }
    QCoro::Task<void> write(QByteArray) override { co_return; }
    QCoro::Task<void> close() override { co_return; }
};

class DialogPicturesTest : public RetailFixture {
protected:
    // A failed assertion here leaves only this helper, and the test itself goes on.
    void closeWith(const QString& key)
    {
        ASSERT_TRUE(tap(key));
        QCoreApplication::processEvents();
        // processEvents leaves deleteLater requests pending, so they are delivered by hand. A
        // closed dialog could otherwise still be found under the same key in the next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

// The dialogs of the pipeline as they open, in both languages, for a person
// to look at (build folder, pictures/).
TEST_F(DialogPicturesTest, InBothLanguages)
{
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        setLanguage(language);

        // A QCoro task runs as soon as it is called, so the dialog opens while the task is merely
        // held here; finish collects the result after the cancel.
        auto variant = pickVariant(screen, productOf(QStringLiteral("shirt")));
        ASSERT_TRUE(opened(QStringLiteral("variant-dialog")));
        pictureOf(dialog(QStringLiteral("variant-dialog")), QStringLiteral("variant_") + language);
        closeWith(QStringLiteral("retail-cancel"));
        finish(std::move(variant));

        auto weight = askWeight(screen, productOf(QStringLiteral("apples")));
        ASSERT_TRUE(opened(QStringLiteral("number-dialog")));
        keys(QStringLiteral("number-pad"), QStringLiteral("1.25"));
        pictureOf(dialog(QStringLiteral("number-dialog")), QStringLiteral("weight_typed_") + language);
        closeWith(QStringLiteral("number-cancel"));
        finish(std::move(weight));

        auto driver = std::make_shared<ScaleDriver>(std::make_unique<SilentScale>(), ScaleProtocol::continuous);
        auto scale = scaleDialog(screen, productOf(QStringLiteral("apples")), driver);
        ASSERT_TRUE(opened(QStringLiteral("scale-dialog")));
        pictureOf(dialog(QStringLiteral("scale-dialog")), QStringLiteral("scale_") + language);
        closeWith(QStringLiteral("retail-cancel"));
        finish(std::move(scale));

        auto serials = enterSerials(screen, productOf(QStringLiteral("phone")), 3);
        ASSERT_TRUE(opened(QStringLiteral("serial-dialog")));
        scan(QStringLiteral("490154203237518"));
        // The last digit breaks the IMEI check digit, so the picture shows one accepted number
        // together with a refusal.
        scan(QStringLiteral("490154203237519"));
        pictureOf(dialog(QStringLiteral("serial-dialog")), QStringLiteral("serial_") + language);
        closeWith(QStringLiteral("retail-cancel"));
        finish(std::move(serials));

        auto batch = pickBatch(screen, productOf(QStringLiteral("milk")), QStringLiteral("b-soon"));
        ASSERT_TRUE(opened(QStringLiteral("batch-dialog")));
        pictureOf(dialog(QStringLiteral("batch-dialog")), QStringLiteral("batch_") + language);
        closeWith(QStringLiteral("retail-cancel"));
        finish(std::move(batch));

        AddOptions options;
        options.unitId = QStringLiteral("ctn");
        // changeUnit works on a line of the cart, so the cola has to be added first.
        const CartLine cola = controller->cart().add(productOf(QStringLiteral("cola")), options);
        auto unit = changeUnit(screen, cola);
        ASSERT_TRUE(opened(QStringLiteral("unit-dialog")));
        pictureOf(dialog(QStringLiteral("unit-dialog")), QStringLiteral("unit_") + language);
        closeWith(QStringLiteral("retail-cancel"));
        finish(std::move(unit));
        // Without this the second language would start with the cola line of the first.
        controller->cart().clear();

        // Set before the dialog starts, because its task begins to run at once. The second branch
        // leaves out the current flag and has a fractional quantity.
        office.state().tillOps.stock = Json::array(
            {Json{{"branch_id", 1}, {"name_ar", "الرياض - العليا"}, {"name_en", "Riyadh - Olaya"}, {"qty", "12"}, {"price", "6.50"}, {"current", true}},
             Json{{"branch_id", 2}, {"name_ar", "جدة"}, {"name_en", "Jeddah"}, {"qty", "3.4"}, {"price", "6.75"}}});
        auto stock = stockElsewhereDialog(screen, productOf(QStringLiteral("milk")));
        ASSERT_TRUE(opened(QStringLiteral("stock-dialog")));
        pictureOf(dialog(QStringLiteral("stock-dialog")), QStringLiteral("stock_") + language);
        closeWith(QStringLiteral("stock-done"));
        finish(std::move(stock));
    }
}
