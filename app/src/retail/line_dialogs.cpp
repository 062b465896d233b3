/*
 * Dialogs for a line already in the cart (missing serials, sales unit, batch) and a read-only list
 * of branch stock, written as coroutines that suspend while a dialog is open. The pickers build
 * rows whose position is the answer: a tap closes the dialog with a code, and chosenRow turns that
 * code back into an index into the list the rows came from. Edits then go through replaceLine,
 * which fetches the line again by key, because cart and screen can change during the wait. For the
 * same reason the editing functions hold the screen in a QPointer and test it after awaiting.
 */
#include "retail/line_dialogs.h"

#include "core/riyadh_time.h"
#include "pos_controller/pos_controller.h"
#include "retail/add_to_cart.h"
#include "retail/retail_widgets.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/guard.h"
#include "ui/common/money.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/common/sale_sheet_row.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <functional>

namespace pos {

namespace {

// Rows of a picker close the dialog with done(kFirstRow + index).
constexpr int kFirstRow = 2;

// A picker dialog of the retail area: title, size, close control and the
// shared Cancel as its only action, unless others are given.
t1ui::T1Dialog* retailDialog(QWidget* context, const QString& key, const QString& title, t1ui::T1DialogSize size)
{
    // The context becomes the dialog's parent, so the dialog goes when the screen is destroyed. No
    // action is set here; callers add their own buttons with setActions.
    auto* dialog = new t1ui::T1Dialog(title, context);
    dialog->setObjectName(key);
    // A window of its own: it takes the screen's language and direction.
    dialog->setLayoutDirection(context->layoutDirection());
    dialog->setLocale(context->locale());
    dialog->setDialogSize(size);
    dialog->setShowClose(true);
    return dialog;
}

QWidget* emptyBody(char16_t icon, const QString& title, const QString& description)
{
    // The description may be an empty string, as the branch list passes it.
    t1ui::T1EmptyStateArgs args;
    args.icon = icon;
    args.title = title;
    args.description = description;
    return new t1ui::T1EmptyState(args);
}

// Opens the dialog, waits, deletes it; the index of the row chosen, if any.
QCoro::Task<std::optional<int>> chosenRow(t1ui::T1Dialog* made, int rows)
{
    // Held weakly because the parent screen can destroy the dialog during the wait; deleteLater on
    // a plain pointer would then touch freed memory.
    QPointer<t1ui::T1Dialog> dialog(made);
    QCoro::Task<int> closing = openAndWait(dialog); // opens it at once
    const int result = co_await std::move(closing);
    if (dialog)
        dialog->deleteLater();
    // Row codes start at 2 to stay clear of QDialog's own results: Rejected (0) gives -2 and
    // Accepted (1) gives -1, both read as no choice, while done(2) gives row 0. With rows at 0,
    // every result comes back as nothing.
    const int index = result - kFirstRow;
    if (index < 0 || index >= rows)
        co_return std::nullopt;
    co_return std::optional<int>(index);
}

// Replaces the cart's line of that key by the change of its current state;
// a line removed meanwhile is left alone.
void replaceLine(QWidget* context, const QString& key, const std::function<void(CartLine&)>& change)
{
    PosController& controller = PosScope::read(context);
    // Looked up afresh by key: the CartLine a dialog was opened with is a copy from before the
    // wait, and writing it back would undo changes made to the line since then.
    std::optional<CartLine> current = controller.cart().line(key);
    if (!current)
        return;
    // The change works on a local copy; the cart sees it only through replace, and cartChanged
    // comes last so that it is called with the new line in place.
    change(*current);
    controller.cart().replace(*current);
    controller.cartChanged();
}

// Fractions are cut, not rounded: 2.7 gives 2. A quantity without an integer value counts as 0,
// and so does a negative one. The clamp runs on the 64-bit value before the cast, so a huge
// quantity ends at 10000 instead of overflowing int.
int wholePieces(const Dec& quantity)
{
    return int(std::clamp<qint64>(quantity.trunc().tryIntTruncated().value_or(0), 0, 10000));
}

// A unit factor as people write it: "12.0" is 12; "12.50" stays as it is.
QString factorText(const QString& factor)
{
    // The pattern needs a dot followed by nothing but zeros up to the end, so "100" keeps its
    // zeros and "12.50" does not match. Being static, it is built once.
    static const QRegularExpression zeroFraction(QStringLiteral("\\.0*$"));
    QString text = factor;
    return text.remove(zeroFraction);
}

} // namespace

// Asks for the serials a line still lacks, starting from those it has: a line of 3 pieces with 1
// serial opens the entry for 3 with that one filled in. It ends without asking when the line has
// no product in the catalog, the product is not serial tracked, or there are already enough
// serials; a quantity below one piece needs none.
QCoro::Task<void> completeSerials(QWidget* context, CartLine line)
{
    QPointer<QWidget> screen(context);
    PosController& controller = PosScope::read(context);
    const Product* found = line.productId ? controller.catalog().productById(*line.productId) : nullptr;
    if (!found || !found->serialTracked())
        co_return;
    // Copied out of the catalog because the pointer is only good while the catalog keeps that
    // product, and the code below suspends.
    const Product product = *found;
    const int count = wholePieces(line.quantity);
    if (line.serials.size() >= count)
        co_return;
    const std::optional<QStringList> serials = co_await enterSerials(context, product, count, line.serials);
    if (!serials || !screen)
        co_return;
    // The entered list replaces the old one whole, since it was started from the old serials. The
    // lambda may capture by reference because replaceLine runs it before returning.
    replaceLine(screen, line.key, [&](CartLine& current) { current.serials = *serials; });
}

// Offers the base unit and the product's further units with their prices, then writes unit, label
// and price to the line together. Without a unit besides the base one there is nothing to choose,
// and no dialog opens.
QCoro::Task<void> changeUnit(QWidget* context, CartLine line)
{
    QPointer<QWidget> screen(context);
    PosController& controller = PosScope::read(context);
    const Product* found = line.productId ? controller.catalog().productById(*line.productId) : nullptr;
    if (!found)
        co_return;
    const Product product = *found;
    // The base unit is left out here, as it gets the first row of its own; otherwise a product
    // listing it among its units would show it twice.
    QList<ProductUnit> further;
    for (const ProductUnit& unit : product.units) {
        if (unit.unitId != product.baseUnitId)
            further.append(unit);
    }
    if (further.isEmpty())
        co_return;
    const bool ar = t1ui::t1IsAr(context);

    // The price of one unit for this line: the price hook when one is
    // installed, else the catalog's price of the unit.
    const auto priceIn = [&controller, &product](const CartLine& of, const std::optional<QString>& unitId) {
        // The query carries the customer, quantity and variant along with the unit, so the price
        // can depend on each of them. When the hook has no answer, the catalog price below
        // applies.
        if (controller.cart().hasListPriceHook()) {
            const ListPriceQuery query{controller.cart().customer(), of.quantity, unitId, of.variantId};
            if (std::optional<Dec> listed = controller.listPrice(product.id, query))
                return *listed;
        }
        return Dec::parse(product.priceFor(unitId));
    };

    struct Choice {
        std::optional<QString> unitId;
        QString name;
    };
    // Order matters: a choice's position here is its row number and the index that comes back from
    // the dialog, with the base unit at 0.
    QList<Choice> choices;
    choices.append({product.baseUnitId,
                    controller.catalog().unitName(product.baseUnitId, ar)
                        .value_or(t1ui::t1Tr(context, QStringLiteral("الوحدة"), QStringLiteral("Unit")))});
    for (const ProductUnit& unit : further) {
        QString name = unit.unitId;
        // A unit the catalog does not hold shows its id. A known one shows its Arabic name on an
        // Arabic screen or when the English name is missing or empty.
        if (const auto it = controller.catalog().units().constFind(unit.unitId); it != controller.catalog().units().cend())
            name = (ar || !it->en || it->en->isEmpty()) ? it->ar : *it->en;
        // A unit named Carton with factor "12.0" reads "Carton × 12".
        choices.append({unit.unitId, name + QStringLiteral(" × ") + factorText(unit.factor)});
    }

    t1ui::T1Dialog* dialog =
        retailDialog(context, QStringLiteral("unit-dialog"),
                     t1ui::t1Tr(context, QStringLiteral("الوحدة · %1").arg(product.nameAr),
                                QStringLiteral("Unit · %1").arg(product.name(false))),
                     t1ui::T1DialogSize::sm);
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // A line without a unit is sold in the base unit, so that row is marked.
    const std::optional<QString> currentUnit = line.unitId ? line.unitId : product.baseUnitId;
    for (int i = 0; i < choices.size(); ++i) {
        const Choice& choice = choices.at(i);
        auto* row = new SaleSheetRow(QStringLiteral("unit-") + choice.unitId.value_or(QStringLiteral("base")),
                                     choice.name, body);
        const bool selected = choice.unitId == currentUnit;
        row->setSelected(selected);
        row->setLeading(new GlyphIcon(selected ? 0xE837 : 0xE836, // radio button checked / unchecked
                                      [selected](const QWidget* w) {
                                          return selected ? t1ui::t1c(w).accent : t1ui::t1c(w).textMuted;
                                      }));
        row->addTrailing(new Money(priceIn(line, choice.unitId)));
        row->setOnTap([dialog, i] { dialog->done(kFirstRow + i); });
        rows->addWidget(row);
    }
    dialog->setBody(body);
    dialog->setActions({cancelButton(dialog)});

    const std::optional<int> picked = co_await chosenRow(dialog, int(choices.size()));
    if (!picked || !screen)
        co_return;
    const std::optional<QString> chosen = choices.at(*picked).unitId;
    // No id, an empty id and the base unit's id all mean the base unit. It is stored with no label
    // and priced without a unit id.
    const bool base = !chosen || chosen->isEmpty() || chosen == product.baseUnitId;
    replaceLine(screen, line.key, [&](CartLine& current) {
        if (base) {
            current.unitId = product.baseUnitId;
            current.unitLabel.reset();
            // Priced from the current line, not the one the dialog opened with, so a quantity
            // changed meanwhile counts. The previous unit price is overwritten.
            current.unitPrice = priceIn(current, std::nullopt);
        } else {
            current.unitId = chosen;
            // The label is taken in Arabic whatever the screen's language; only the names in the
            // dialog follow the screen.
            current.unitLabel = controller.catalog().unitName(chosen, true);
            current.unitPrice = priceIn(current, chosen);
        }
    });
}

// Lets pickBatch ask, with the line's present batch marked, and stores the answer. Cancelling
// leaves the line as it was.
QCoro::Task<void> changeBatch(QWidget* context, CartLine line)
{
    QPointer<QWidget> screen(context);
    PosController& controller = PosScope::read(context);
    const Product* found = line.productId ? controller.catalog().productById(*line.productId) : nullptr;
    if (!found)
        co_return;
    const std::optional<Batch> batch = co_await pickBatch(context, *found, line.batchId);
    if (!batch || !screen)
        co_return;
    // Id, code and expiry change together, so the line never mixes the details of two batches.
    replaceLine(screen, line.key, [&](CartLine& current) {
        current.batchId = batch->id;
        current.batchCode = batch->code;
        current.batchExpiry = batch->expiry;
    });
}

// Returns the batch tapped, or nothing when closed without a choice. Rows keep the order batchesOf
// gives; nothing is sorted here, so the dialog's promise of earliest expiry first rests on that
// order.
QCoro::Task<std::optional<Batch>> pickBatch(QWidget* context, Product product, std::optional<QString> currentBatchId)
{
    PosController& controller = PosScope::read(context);
    // The Riyadh date is read once, before the rows are built, so all batches are judged against
    // the same day.
    const QString today = riyadhDate(controller.now());
    const QList<Batch> batches = controller.catalog().batchesOf(product.id);

    t1ui::T1Dialog* dialog =
        retailDialog(context, QStringLiteral("batch-dialog"),
                     t1ui::t1Tr(context, QStringLiteral("التشغيلة · %1").arg(product.nameAr),
                                QStringLiteral("Batch · %1").arg(product.name(false))),
                     t1ui::T1DialogSize::md);
    dialog->setDescription(t1ui::t1Tr(context, QStringLiteral("الأقرب انتهاءً أولًا. المنتهية ما تنباع."),
                                      QStringLiteral("Earliest expiry first. Expired batches cannot be sold.")));
    dialog->setIcon(0xE1A1); // inventory
    if (batches.isEmpty()) {
        QWidget* empty = emptyBody(0xE1A1,
                                   t1ui::t1Tr(context, QStringLiteral("ما فيه تشغيلات لهذا الصنف على الجهاز"),
                                              QStringLiteral("No batches of this item on the device")),
                                   t1ui::t1Tr(context, QStringLiteral("حدّث المنتجات وأنت متصل."),
                                              QStringLiteral("Refresh products while online.")));
        empty->setObjectName(QStringLiteral("batch-empty"));
        dialog->setBody(empty);
    } else {
        auto* body = new QWidget;
        auto* rows = new QVBoxLayout(body);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        QPointer<QWidget> screen(context);
        for (int i = 0; i < batches.size(); ++i) {
            const Batch& batch = batches.at(i);
            const bool expired = batch.expiredOn(today);
            const bool current = currentBatchId && *currentBatchId == batch.id;
            auto* row = new SaleSheetRow(QStringLiteral("batch-") + batch.id, batch.code, body);
            row->setTitleLeftToRight();
            // Expiry outranks being the line's present batch: an expired one shows the warning
            // sign and is not marked as selected.
            row->setSelected(current && !expired);
            const char16_t glyph = expired ? 0xE002 : (current ? 0xE837 : 0xE836); // warning, radio on / off
            row->setLeading(new GlyphIcon(glyph, [expired, current](const QWidget* w) {
                if (expired)
                    return t1ui::t1c(w).badInk;
                return current ? t1ui::t1c(w).accent : t1ui::t1c(w).textMuted;
            }));
            // The date is isolated so that it reads year first inside Arabic text.
            QString subtitle = batch.expiry
                ? t1ui::t1Tr(context, QStringLiteral("ينتهي"), QStringLiteral("Expires")) + QLatin1Char(' ')
                    + QChar(0x202A) + *batch.expiry + QChar(0x202C)
                : t1ui::t1Tr(context, QStringLiteral("بدون تاريخ انتهاء"), QStringLiteral("No expiry"));
            if (expired)
                subtitle += QStringLiteral(" · ") + t1ui::t1Tr(context, QStringLiteral("منتهية"), QStringLiteral("expired"));
            row->addSubtitle(subtitle);
            if (expired) {
                // Stays open: the cashier picks another and takes this one
                // off the shelf.
                const QString expiry = batch.expiry.value_or(QString());
                const QString message = t1ui::t1Tr(
                    context,
                    QStringLiteral("التشغيلة %1 انتهت في %2 — ما تنباع. اختر غيرها واسحبها من الرف.").arg(batch.code, expiry),
                    QStringLiteral("Batch %1 expired on %2 — it cannot be sold. Pick another and take it off the shelf.")
                        .arg(batch.code, expiry));
                // This tap never calls done, so an expired batch cannot become the answer. The
                // weak pointer covers a screen that is gone by the time of the tap.
                row->setOnTap([screen, message] {
                    if (screen)
                        showPosInfo(screen, message);
                });
            } else {
                row->setOnTap([dialog, i] { dialog->done(kFirstRow + i); });
            }
            rows->addWidget(row);
        }
        dialog->setBody(body);
    }
    dialog->setActions({cancelButton(dialog)});

    const std::optional<int> picked = co_await chosenRow(dialog, int(batches.size()));
    // Only values held by this coroutine are used from here on, so the screen is not checked;
    // changeBatch checks its own before touching the cart.
    if (!picked)
        co_return std::nullopt;
    co_return std::optional<Batch>(batches.at(*picked));
}

// Fetches the stock first and opens the dialog only once there is a result, so a failed request
// shows no empty window. The dialog is built after the wait, hence from the checked screen pointer
// and not from context.
QCoro::Task<void> stockElsewhereDialog(QWidget* context, Product product)
{
    QPointer<QWidget> screen(context);
    PosController& controller = PosScope::read(context);
    const std::optional<QList<BranchStock>> stock = co_await guard(context, controller.stockElsewhere(product.id));
    if (!stock || !screen)
        co_return;
    const bool ar = t1ui::t1IsAr(screen);
    const t1ui::T1Format format = t1ui::t1Format(screen);

    t1ui::T1Dialog* dialog =
        retailDialog(screen, QStringLiteral("stock-dialog"),
                     t1ui::t1Tr(screen, QStringLiteral("في الفروع · %1").arg(product.nameAr),
                                QStringLiteral("In the branches · %1").arg(product.name(false))),
                     t1ui::T1DialogSize::md);
    dialog->setIcon(0xEA12); // storefront
    if (stock->isEmpty()) {
        QWidget* empty = emptyBody(0xEA12,
                                   t1ui::t1Tr(screen, QStringLiteral("ما فيه فروع أخرى"), QStringLiteral("No other branches")),
                                   QString());
        empty->setObjectName(QStringLiteral("stock-empty"));
        dialog->setBody(empty);
    } else {
        auto* body = new QWidget;
        auto* rows = new QVBoxLayout(body);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const BranchStock& branch : *stock) {
            QString name = (ar || !branch.nameEn || branch.nameEn->isEmpty()) ? branch.nameAr : *branch.nameEn;
            if (branch.current)
                name += QStringLiteral(" · ") + t1ui::t1Tr(screen, QStringLiteral("هذا الفرع"), QStringLiteral("this branch"));
            auto* row = new SaleSheetRow(QStringLiteral("stock-") + branch.branchId, name, body);
            // Rows here are for reading: they take no focus and have no tap action.
            row->setFocusable(false);
            row->setLeadingGlyph(branch.current ? 0xE0C8 : 0xEA12); // location pin for this branch, else storefront
            row->addSubtitle(t1ui::t1Tr(screen, QStringLiteral("المتوفر"), QStringLiteral("In stock")) + QStringLiteral(": ")
                             + format.decimal(branch.qty.toFixed(3), 0));
            // A branch price that cannot be parsed is shown as zero instead of stopping the whole
            // list.
            auto* price = new Money(Dec::tryParse(branch.price).value_or(Dec::zero()));
            price->setObjectName(QStringLiteral("stock-price-") + branch.branchId);
            row->addTrailing(price);
            rows->addWidget(row);
        }
        dialog->setBody(body);
    }
    auto* done = new t1ui::T1Button(t1ui::t1Tr(screen, QStringLiteral("تم"), QStringLiteral("Done")),
                                    [dialog] { dialog->accept(); }, t1ui::T1ButtonVariant::primary,
                                    t1ui::T1ButtonSize::md);
    done->setObjectName(QStringLiteral("stock-done"));
    dialog->setActions({done});
    // Used only to open, wait and delete; with 0 rows there is no choice to return, and Done's
    // accept simply closes the dialog.
    co_await chosenRow(dialog, 0);
}

} // namespace pos
