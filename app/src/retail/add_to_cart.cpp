/*
 * Turns a product, tapped or scanned, into a cart line by asking for whatever the scan did not
 * give: variant, weight, batch and serials, in that order. addToCart() is a coroutine that waits
 * on a dialog for each missing answer and touches the cart only when all are in, so backing out at
 * any step leaves the cart unchanged. The dialogs report a cancel as an empty optional. FigureUnit
 * and figureRefusal() hold the limits on typed figures, which guardFigure() attaches to a number
 * prompt. The serial dialog checks its entries through checkSerialEntry() on a temporary line.
 */
#include "retail/add_to_cart.h"

#include "hardware/scale_driver.h"
#include "pos_controller/pos_controller.h"
#include "retail/scale_dialog.h"
#include "retail/serial_dialog.h"
#include "sell/tracking_rules.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/common/prompts.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_wrap_layout.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/t1_context.h"

#include <QDialog>
#include <QPointer>

namespace pos {

namespace {

// The probe line the serial rules run on while numbers are entered; it never
// reaches the cart.
CartLine probeLine(const Product& product, const QStringList& entries)
{
    CartLine line;
    line.key = QStringLiteral("probe");
    line.productId = product.id;
    line.nameAr = product.nameAr;
    line.nameEn = product.nameEn;
    // The quantity follows the numbers entered so far: three entries make a line of 3 pieces, so
    // the line never claims more pieces than it has serials.
    line.quantity = Dec::fromInt(entries.size());
    line.unitPrice = Dec::zero();
    line.tax = TaxSpec::standard();
    line.weighed = false;
    line.variantId = QStringLiteral("any");
    line.tracking = product.tracking;
    line.serials = entries;
    line.promoEligible = false;
    line.listPriced = false;
    return line;
}

} // namespace

QCoro::Task<std::optional<CartLine>> addToCart(QWidget* context, Product product, std::optional<ScanHit> hit)
{
    // Turns null if the screen is destroyed while a dialog is awaited. It has to be tested after
    // each co_await, before context is used again.
    QPointer<QWidget> screen(context);
    PosController& controller = PosScope::read(context);
    // The controller outlives every screen; the catalog is read afresh after
    // each dialog, since a pull may replace it meanwhile.

    // Variant: from the scanned code, else asked when the product has them.
    std::optional<Variant> variant;
    // The variant is copied out of the catalog, since the pointer would dangle if the catalog were
    // replaced during a later dialog. A scanned id the catalog lacks leaves variant empty, and the
    // next step asks instead.
    if (hit && hit->variantId) {
        if (const Variant* found = controller.catalog().variantById(*hit->variantId))
            variant = *found;
    }
    if (!variant && controller.catalog().needsVariant(product)) {
        variant = co_await pickVariant(context, product);
        if (!variant || !screen)
            co_return std::nullopt;
    }

    // Quantity: the weight printed on a weight label.
    std::optional<Dec> quantity;
    // Text that does not parse leaves quantity empty, which is not a refusal: a weighted product
    // with no label price is then weighed by hand below. A weight equal to the limit passes.
    if (hit && hit->kg) {
        quantity = Dec::tryParse(*hit->kg);
        // A label that weighs nothing sells nothing.
        if (quantity && !quantity->isPositive())
            co_return std::nullopt;
        // Nor does a label claiming more than a scale weighs: it was misread
        // or misprinted, and the cart is left as it was.
        if (quantity && quantity->compareTo(FigureUnit::kilograms().most()) > 0) {
            // Both figures go through the same format, so they read alike. The two argument lists
            // differ only in the product name, one for the Arabic text and one for the English.
            const t1ui::T1Format format = t1ui::t1Format(context);
            const QString shown = format.shape(quantity->toString());
            const QString most = format.shape(FigureUnit::kilograms().most().toString());
            showPosInfo(context,
                        t1ui::t1TrFill(context,
                                       QStringLiteral("ملصق الوزن لـ«{0}» يقول {1} كغ، أكثر مما يزنه أي ميزان (الحد {2} كغ). "
                                                      "أعد وزنه واطبع ملصقًا جديدًا."),
                                       QStringLiteral("The weight label of \"{0}\" reads {1} kg, more than a scale weighs "
                                                      "(at most {2} kg). Weigh it again and print a new label."),
                                       {product.nameAr, shown, most}, {product.name(false), shown, most}));
            co_return std::nullopt;
        }
    }

    // Weight: asked unless the label gave the weight or the price.
    if (product.isWeighted && !quantity && (!hit || !hit->price)) {
        // A label with a price but no weight skips this question; its price reaches the cart
        // through options.unitPrice and quantity stays empty. Zero or negative answers end the add
        // just as a cancel does.
        const std::optional<Dec> weight = co_await askWeight(context, product);
        if (!weight || !weight->isPositive() || !screen)
            co_return std::nullopt;
        quantity = weight;
    }

    // Batch: first expiry, first out; a product whose every batch expired is
    // not sold at all.
    std::optional<Batch> batch;
    // An empty batch has two meanings here. With batches on the device it means none can be sold,
    // and the add stops; with no batches known at all the product goes on without one.
    if (product.batchTracked()) {
        batch = controller.defaultBatch(product);
        if (!batch && !controller.catalog().batchesOf(product.id).isEmpty()) {
            showPosInfo(context,
                        t1ui::t1Tr(context,
                                   QStringLiteral("كل تشغيلات «%1» على الجهاز منتهية الصلاحية — ما تنباع. اسحبها من الرف أو حدّث المنتجات.")
                                       .arg(product.nameAr),
                                   QStringLiteral("Every batch of \"%1\" on the device has expired — it cannot be sold. "
                                                  "Take it off the shelf or refresh products.")
                                       .arg(product.name(false))));
            co_return std::nullopt;
        }
    }

    // Serials: one number per whole piece.
    std::optional<QStringList> serials;
    if (product.serialTracked()) {
        // The fraction is dropped and a missing quantity counts as one: 2.7 asks for 2 serials,
        // none asks for 1. The clamp to 0–10000 comes before the cast, so a huge figure cannot
        // overflow int.
        const Dec pieces = quantity.value_or(Dec::one()).trunc();
        const int count = int(std::clamp<qint64>(pieces.tryIntTruncated().value_or(0), 0, 10000));
        serials = co_await enterSerials(context, product, count);
        if (!serials || !screen)
            co_return std::nullopt;
    }

    std::optional<QString> unitLabel;
    // Without a scanned unit the label stays empty, as does options.unitId below.
    if (hit && hit->unitId)
        unitLabel = controller.catalog().unitName(hit->unitId, true);

    // From here on nothing is awaited, so no dialog or catalog pull can come between the price
    // setting, the add and the change notice. Any new question must be asked above this point.
    controller.useListPrices();
    AddOptions options;
    options.quantity = quantity;
    options.unitId = hit ? hit->unitId : std::nullopt;
    options.unitPrice = hit ? hit->price : std::nullopt;
    // Either source is enough: a product sold by weight, or a scan marked as weighed even when the
    // product is not.
    options.weighed = product.isWeighted || (hit && hit->weighed);
    options.unitLabel = unitLabel;
    options.variant = variant;
    options.batch = batch;
    options.serials = serials;
    // The line is taken as a copy before cartChanged() runs, so the caller gets it as it was
    // added, whatever the listeners of that change do.
    CartLine line = controller.cart().add(product, options);
    controller.cartChanged();
    co_return line;
}

QCoro::Task<std::optional<Variant>> pickVariant(QWidget* context, Product product)
{
    // The list is a copy held for the whole dialog, so the index a button reports still means the
    // same variant if the catalog is replaced meanwhile.
    const QList<Variant> variants = PosScope::read(context).catalog().variantsOf(product.id);

    QPointer<t1ui::T1Dialog> dialog = new t1ui::T1Dialog(
        t1ui::t1Tr(context, QStringLiteral("اختر النوع · %1").arg(product.nameAr),
                   QStringLiteral("Choose the variant · %1").arg(product.name(false))),
        context);
    dialog->setObjectName(QStringLiteral("variant-dialog"));
    // A window of its own: it takes the screen's language and direction.
    dialog->setLayoutDirection(context->layoutDirection());
    dialog->setLocale(context->locale());
    dialog->setIcon(0xE41D); // style
    dialog->setDialogSize(t1ui::T1DialogSize::md);
    dialog->setShowClose(true);

    // The answer is the index of the variant tapped, through done().
    constexpr int kFirstVariant = 2;
    if (variants.isEmpty()) {
        // With no variants there is nothing to tap, so the dialog can only be dismissed and the
        // answer is empty.
        t1ui::T1EmptyStateArgs empty;
        empty.icon = 0xE41D;
        empty.title = t1ui::t1Tr(context, QStringLiteral("ما فيه أنواع لهذا المنتج على الجهاز"),
                                 QStringLiteral("No variants of this product on the device"));
        empty.description = t1ui::t1Tr(context, QStringLiteral("حدّث المنتجات وأنت متصل."),
                                       QStringLiteral("Refresh products while online."));
        empty.compact = false;
        auto* state = new t1ui::T1EmptyState(empty);
        state->setObjectName(QStringLiteral("variant-empty"));
        dialog->setBody(state);
    } else {
        auto* body = new QWidget;
        auto* wrap = new t1ui::T1WrapLayout(body, 8);
        const t1ui::T1Format format = t1ui::t1Format(context);
        for (int i = 0; i < variants.size(); ++i) {
            const Variant& v = variants.at(i);
            // A variant without a price of its own shows the product's price.
            const QString price = format.decimal(v.salePrice.value_or(product.salePrice), 2);
            // The index is captured by value, as i has moved on by the time of the tap. done()
            // closes the dialog with kFirstVariant + i, so the third variant answers 4. Starting
            // at 2 keeps clear of QDialog's own Rejected (0) and Accepted (1).
            auto* button = new t1ui::T1Button(
                v.label() + QStringLiteral(" · ") + price, [d = dialog.data(), i] { d->done(kFirstVariant + i); },
                t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::lg, body);
            button->setObjectName(QStringLiteral("variant-") + v.id);
            button->setFixedWidth(160);
            wrap->addWidget(button);
        }
        dialog->setBody(body);
    }
    dialog->setActions({cancelButton(dialog)});

    QCoro::Task<int> closing = openAndWait(dialog); // opens it at once
    const int result = co_await std::move(closing);
    // The dialog may have been destroyed with its parent during the wait; the QPointer then reads
    // null and there is nothing left to delete.
    if (dialog)
        dialog->deleteLater();
    // Takes the offset off again: 4 gives index 2, while Rejected gives -2 and Accepted -1, both
    // read as no choice.
    const int index = result - kFirstVariant;
    if (index < 0 || index >= variants.size())
        co_return std::nullopt;
    co_return std::optional<Variant>(variants.at(index));
}

QCoro::Task<std::optional<Dec>> askWeight(QWidget* context, Product product)
{
    // A till with a scale driver reads the weight in the scale dialog; without one the weight is
    // typed. The shared pointer is moved into the dialog call, which keeps the driver alive for
    // it.
    std::shared_ptr<ScaleDriver> driver = PosScope::read(context).scaleDriver();
    if (driver)
        co_return co_await scaleDialog(context, product, std::move(driver));
    AskNumberOptions options;
    options.label = t1ui::t1Tr(context, QStringLiteral("الوزن (كغ)"), QStringLiteral("Weight (kg)"));
    options.hint = t1ui::t1Tr(context, QStringLiteral("ضع الصنف على الميزان واكتب الوزن، أو امسح باركود الوزن."),
                              QStringLiteral("Weigh the item and type the weight, or scan its weight barcode."));
    // The limit has to be in the options before askNumber() receives them. No cart line exists
    // yet, so the unit is named directly instead of being worked out by FigureUnit::of().
    guardFigure(context, options, FigureUnit::kilograms());
    co_return co_await askNumber(context, 3,
                                 t1ui::t1Tr(context, QStringLiteral("وزن ") + product.nameAr,
                                            QStringLiteral("Weight of %1").arg(product.name(false))),
                                 options);
}

QCoro::Task<std::optional<QStringList>> enterSerials(QWidget* context, Product product, int count, QStringList initial)
{
    PosController& controller = PosScope::read(context);
    // The check captures the product by value and the controller by reference, so it relies on the
    // controller outliving the dialog. It builds a fresh probe line from the entries on each call
    // and looks the product up again, so a catalog replaced while the dialog is open is taken into
    // account.
    QPointer<SerialDialog> dialog = new SerialDialog(
        context, product, count, std::move(initial), [&controller, product](const QStringList& entries) {
            return checkSerialEntry(probeLine(product, entries), controller);
        });
    QCoro::Task<int> closing = openAndWait(dialog); // opens it at once
    const int result = co_await std::move(closing);
    std::optional<QStringList> answer;
    // The answer is read before the dialog is handed to deleteLater(). A dialog that was
    // dismissed, or destroyed during the wait, leaves it empty, which callers take as a cancel.
    if (dialog) {
        if (result == QDialog::Accepted)
            answer = dialog->answer();
        dialog->deleteLater();
    }
    co_return answer;
}

FigureUnit FigureUnit::kilograms()
{
    FigureUnit unit;
    unit.weighed = true;
    return unit;
}

// Works out how a line is counted: by weight, in the base unit, or in a pack holding several
// pieces. A line sold in a pack whose factor is "12" gets piecesEach 12, which most() uses to
// lower the limit. Without a product in the catalog the default unit is returned, with no name.
FigureUnit FigureUnit::of(const CartLine& line, const Catalog& catalog)
{
    if (line.weighed)
        return kilograms();
    FigureUnit unit;
    const Product* product = line.productId ? catalog.productById(*line.productId) : nullptr;
    if (!product)
        return unit;
    // A line without a unit of its own is counted in the product's base unit. If neither is set,
    // the unit stays unnamed and the messages speak of pieces.
    const std::optional<QString> unitId = line.unitId ? line.unitId : product->baseUnitId;
    if (unitId) {
        if (const auto it = catalog.units().constFind(*unitId); it != catalog.units().cend())
            unit.name = *it;
        // The base unit needs no factor, so the product's list is searched only for another unit.
        if (unitId != product->baseUnitId) {
            for (const ProductUnit& sold : product->units) {
                if (sold.unitId != *unitId)
                    continue;
                // A factor that does not parse, or is zero or negative, is ignored and piecesEach
                // keeps its default. This matters because most() divides by it.
                if (const std::optional<Dec> factor = Dec::tryParse(sold.factor); factor && factor->isPositive())
                    unit.piecesEach = *factor;
                // A pack the catalog does not name goes by its id, as the
                // unit picker shows it.
                if (!unit.name)
                    unit.name = UnitName{sold.unitId, std::nullopt};
                break;
            }
        }
    }
    return unit;
}

// The largest figure one line takes, in the unit being typed. The piece limit is divided by the
// pack size and rounded down: with a limit of 1000, packs of 12 allow 83. A pack larger than the
// whole limit would give 0, so the result is raised to 1 and one pack can still be sold.
Dec FigureUnit::most() const
{
    if (weighed)
        return Dec::fromInt(kMaxWeighedKg);
    return Dec::max(Dec::one(), (Dec::fromInt(kMaxPieces) / piecesEach).trunc());
}

// Adds two things to the prompt's options in place: the text for a barcode scanned into the number
// field, and the check of the typed figure. The {0} stays in the text here, since the code is not
// known yet.
void guardFigure(QWidget* context, AskNumberOptions& options, const FigureUnit& unit)
{
    QPointer<QWidget> screen(context);
    if (unit.weighed) {
        options.scannedCode =
            t1ui::t1Tr(context, QStringLiteral("هذا باركود ({0})، مو وزن. اكتب الوزن اللي يبيّنه الميزان، أو امسح ملصق الوزن من شاشة البيع."),
                       QStringLiteral("That was a barcode ({0}), not a weight. Type the weight the scale shows, "
                                      "or scan the weight label on the sale screen."));
    } else {
        options.scannedCode =
            t1ui::t1Tr(context, QStringLiteral("هذا باركود ({0})، مو كمية. اكتب الكمية بالأرقام."),
                       QStringLiteral("That was a barcode ({0}), not a quantity. Type the quantity on the keypad."));
    }
    // The check runs later than this call, so it keeps its own copy of the unit and a guarded
    // pointer to the screen. With the screen gone it refuses nothing, as there is no widget to
    // take the language from.
    options.refusal = [screen, unit](const Dec& figure) -> std::optional<QString> {
        return screen ? figureRefusal(screen, figure, unit) : std::nullopt;
    };
}

// Returns the message to show, or nothing when the figure is accepted. Wholeness is tested before
// size, so a figure failing both is told about the fraction first. There is no lower bound: zero
// passes, which is why addToCart() tests the weight for being positive itself.
std::optional<QString> figureRefusal(const QWidget* where, const Dec& figure, const FigureUnit& unit)
{
    const t1ui::T1Format format = t1ui::t1Format(where);
    const QString shown = format.shape(figure.toString());
    const QString nameAr = unit.name ? unit.name->ar : QString();
    // A missing or empty English name falls back to the Arabic one, so the English message still
    // names the unit.
    const QString nameEn = unit.name && unit.name->en && !unit.name->en->isEmpty() ? *unit.name->en : nameAr;
    // 2.5 differs from its truncated 2 and is refused, while 2.0 equals it and goes on to the size
    // test.
    if (unit.whole() && figure != figure.trunc()) {
        if (!unit.name)
            return t1ui::t1TrFill(where, QStringLiteral("{0} مو عدد صحيح — القطع ما تتجزأ. اكتب عددًا صحيحًا."),
                                  QStringLiteral("{0} is not a whole number — pieces are not sold in parts. Type a whole number."),
                                  {shown});
        return t1ui::t1TrFill(where, QStringLiteral("{0} مو عدد صحيح — الوحدة «{1}» ما تتجزأ. اكتب عددًا صحيحًا."),
                              QStringLiteral("{0} is not a whole number — the unit \"{1}\" is not sold in parts. Type a whole number."),
                              {shown, nameAr}, {shown, nameEn});
    }
    // The bound itself is accepted: with a most() of 83, 83 passes and 84 is refused.
    const Dec bound = unit.most();
    if (figure.compareTo(bound) <= 0)
        return std::nullopt;
    const QString most = format.shape(bound.toString());
    if (unit.weighed)
        return t1ui::t1TrFill(where, QStringLiteral("{0} كغ أكثر مما يزنه أي ميزان (الحد {1} كغ). تأكد من الوزن."),
                              QStringLiteral("{0} kg is more than a scale weighs (at most {1} kg). Check the weight."),
                              {shown, most});
    if (!unit.name)
        return t1ui::t1TrFill(where, QStringLiteral("{0} قطعة أكثر من حد السطر الواحد ({1}). تأكد من الكمية."),
                              QStringLiteral("{0} pieces is more than one line takes (at most {1}). Check the quantity."),
                              {shown, most});
    // {2} is the unit's name and appears twice in each text, after the figure and after the limit.
    return t1ui::t1TrFill(where, QStringLiteral("{0} {2} أكثر من حد السطر الواحد (الحد {1} {2}). تأكد من الكمية."),
                          QStringLiteral("{0} {2} is more than one line takes (at most {1} {2}). Check the quantity."),
                          {shown, most, nameAr}, {shown, most, nameEn});
}

// Runs the serial rules on a line against the current catalog and the serials already sold. A line
// without a product id, or with one the catalog lacks, gives no error, as there are no tracking
// rules to apply. The product pointer is used at once and not kept, since a catalog pull would
// invalidate it.
std::optional<PosError> checkSerialEntry(const CartLine& line, PosController& controller)
{
    if (!line.productId)
        return std::nullopt;
    const Product* product = controller.catalog().productById(*line.productId);
    if (!product)
        return std::nullopt;
    return checkSerials(line, *product, controller.catalog(), controller.soldSerials(), false);
}

// The press rejects the dialog, which ends the wait in pickVariant() with 0, read there as no
// choice. The parameter is a plain QWidget, so the cast decides at the press: for a widget that is
// not a QDialog the button does nothing.
t1ui::T1Button* cancelButton(QWidget* dialog)
{
    auto* button = new t1ui::T1Button(t1ui::t1Tr(dialog, QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
                                      [dialog] {
                                          if (auto* d = qobject_cast<QDialog*>(dialog))
                                              d->reject();
                                      },
                                      t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md);
    button->setObjectName(QStringLiteral("retail-cancel"));
    return button;
}

} // namespace pos
