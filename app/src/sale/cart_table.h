#pragma once

#include "sell/cart_line.h"

#include "t1_ui/pos/t1_pos_pressable.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace t1ui {
class T1Text;
}

namespace pos {

class SellView;

// One row of the classic cart table ("line-" + the line's key): barcode,
// product with its notes, quantity, unit price and line total. A tap selects
// the line, a long press opens its menu.
class CartRow : public t1ui::T1PosPressable {
    Q_OBJECT
public:
    CartRow(SellView& view, const CartLine& line, QWidget* parent = nullptr);

    const CartLine& line() const { return m_line; }
    QString barcodeText() const;
    QString nameText() const;
    QString notesText() const; // empty without notes
    QString quantityText() const;

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override;

private:
    CartLine m_line;
    t1ui::T1Text* m_barcode;
    t1ui::T1Text* m_name;
    t1ui::T1Text* m_notes = nullptr;
    t1ui::T1Text* m_quantity;
};

// The classic layout's cart: a header of five columns, then the rows in
// cart order, or the first-scan empty state on an empty cart.
class CartTable : public QWidget {
    Q_OBJECT
public:
    CartTable(SellView& view, QWidget* parent = nullptr);

    void refresh(bool force = false);
    QList<CartRow*> rows() const { return m_rows; }

private:
    void markSelection();

    SellView& m_view;
    QList<QWidget*> m_headers;
    QStackedWidget* m_body;
    QWidget* m_empty = nullptr;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QList<CartRow*> m_rows;
    QScrollArea* m_scroll = nullptr;
    // The selected line last scrolled into view, and the rows then.
    QString m_scrolledTo;
    qsizetype m_scrolledRows = -1;
    QByteArray m_shown;
};

} // namespace pos
