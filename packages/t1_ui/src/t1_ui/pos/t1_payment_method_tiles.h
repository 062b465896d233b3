#pragma once

#include "t1_ui/pos/t1_payment_method.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;

namespace t1ui {

class T1PosPressable;

struct T1PaymentOption {
    T1PaymentMethod method;
    bool enabled = true;
    QString hint; // the reason shown on a disabled tile
};

struct T1PaymentMethodTilesArgs {
    std::optional<T1PaymentMethod> selected;
    std::function<void(T1PaymentMethod)> onSelect;
    QList<T1PaymentOption> options;
    int columns = 3;
    // For a short window: the icon beside the label on one row, the hint in
    // a line under it.
    bool compact = false;
};

// The grid of tender kinds (keys::PaymentPrefix + member name).
//
// Contract:
// - One tile per option in order, `columns` per row, equal widths, 8 apart;
//   the last row is completed with empty cells.
// - Every tile is 88 high when any disabled option has a hint, else 72
//   (compact: 58 and 52).
// - A tap on an enabled tile calls onSelect with its method; disabled tiles do
//   not react and show their hint; enabled tiles never show a hint.
// - Spoken label: the method's label, and for a disabled tile with a hint
//   "، " / ", " and the hint. The grid is the group "طرق الدفع" / "Payment methods".
class T1PaymentMethodTiles : public QWidget {
    Q_OBJECT
public:
    explicit T1PaymentMethodTiles(const T1PaymentMethodTilesArgs& args, QWidget* parent = nullptr);

    void setArgs(const T1PaymentMethodTilesArgs& args);
    const T1PaymentMethodTilesArgs& args() const { return m_args; }
    int tileHeight() const;
    QList<T1PosPressable*> tiles() const { return m_tiles; }
    int rowCount() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();
    void sync();

    T1PaymentMethodTilesArgs m_args;
    QGridLayout* m_grid;
    QList<T1PosPressable*> m_tiles;
    QList<QWidget*> m_fillers;
};

} // namespace t1ui
