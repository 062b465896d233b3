#pragma once

#include "core/dec.h"
#include "core/pos_error.h"
#include "sell/batch.h"
#include "sell/cart_line.h"
#include "sell/catalog.h"
#include "sell/product.h"
#include "sell/scan_hit.h"
#include "sell/variant.h"

#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace t1ui {
class T1Button;
}

namespace pos {

class PosController;
struct AskNumberOptions;

// The largest figures a weight or quantity prompt takes: a floor scale at a
// till weighs up to 300 kg, and no line of pieces holds more than 9,999 (the
// kitchen's and the serial entry's bound as well). Anything larger is a
// slip or a barcode typed into the wrong place.
inline constexpr int kMaxWeighedKg = 300;
inline constexpr int kMaxPieces = 9999;

// What a weight or quantity prompt asks for: kilograms (a weighed line), or
// whole units of what the line is sold in, its product's base unit or a pack
// holding several pieces (a carton of 12). A line of packs takes as many as
// hold 9,999 pieces, at least one.
struct FigureUnit {
    bool weighed = false;
    // The unit's name in the catalog; none for kilograms and unnamed pieces.
    std::optional<UnitName> name;
    // How many pieces one unit holds (one but for packs).
    Dec piecesEach = Dec::one();

    static FigureUnit kilograms();
    // The unit a cart line is counted in, read from the catalog's product
    // and unit names (a product it no longer holds: unnamed pieces).
    static FigureUnit of(const CartLine& line, const Catalog& catalog);
    // The largest figure one line takes in this unit.
    Dec most() const;
    // Taken in whole numbers only.
    bool whole() const { return !weighed; }
};

// Makes a prompt for a weight or a quantity in `unit` refuse a scanned code
// and a figure past the unit's bound or, for a unit counted whole, with a
// fraction, with texts in the UI language.
void guardFigure(QWidget* context, AskNumberOptions& options, const FigureUnit& unit);
// Why a figure in `unit` is refused; none within the bound.
std::optional<QString> figureRefusal(const QWidget* context, const Dec& figure, const FigureUnit& unit);

// Turns a picked product (a tap, a search result or a scan) into a cart
// line: asks for the variant, the weight and the serial numbers and picks
// the batch, then adds the line and tells the controller. The line added or
// grown; nothing when a step was cancelled or refused or the screen closed.
QCoro::Task<std::optional<CartLine>> addToCart(QWidget* context, Product product,
                                               std::optional<ScanHit> hit = std::nullopt);

// The variant of a product ("variant-dialog"); nothing when cancelled.
QCoro::Task<std::optional<Variant>> pickVariant(QWidget* context, Product product);

// The weight in kilograms, from the scale or typed; nothing when cancelled.
QCoro::Task<std::optional<Dec>> askWeight(QWidget* context, Product product);

// Exactly `count` serial or IMEI numbers in entry order ("serial-dialog");
// nothing when cancelled.
QCoro::Task<std::optional<QStringList>> enterSerials(QWidget* context, Product product, int count,
                                                     QStringList initial = {});

// The serial rules for a line being entered (the count is not required);
// nothing when they pass or the product left the catalog.
std::optional<PosError> checkSerialEntry(const CartLine& line, PosController& controller);

// The Cancel button every retail dialog shares: closes the dialog holding
// it without an answer.
t1ui::T1Button* cancelButton(QWidget* dialog);

} // namespace pos
