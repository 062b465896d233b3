/*
 * Shows the cart as a table of five columns, with a header that stays above the scrolling rows.
 * CartTable::refresh() replaces the rows when the serialised cart has changed or when forced, then
 * markSelection() highlights the selected line and scrolls to it. The rows hold no cart logic: a
 * tap or long press goes to the SellView under the line's key. Header and rows share the same
 * stretches, margins and spacing, which is what keeps their columns aligned.
 */
#include "sale/cart_table.h"

#include "pos_controller/pos_controller.h"
#include "retail/line_dialogs.h"
#include "sale/layout_figures.h"
#include "sale/sell_view.h"
#include "sell/cart.h"
#include "ui/common/money.h"
#include "ui/common/pos_text.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/t1_context.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace pos {

namespace {

// Relative widths of barcode, product, quantity, price and total.
constexpr int kStretch[5] = {3, 5, 2, 2, 2};
constexpr char16_t kScanIcon = 0xF206;

// Call this after the five widgets are in the layout, because a stretch set for an index that does
// not exist yet has no effect. The shares add up to 14: of 700 pixels left for the columns, the
// product gets 5 / 14, which is 250.
void setColumns(QHBoxLayout* row)
{
    for (int i = 0; i < 5; ++i)
        row->setStretch(i, kStretch[i]);
}

// A cell that holds one widget with an alignment, so the columns keep their
// share of the width whatever the content.
QWidget* cell(QWidget* content, Qt::Alignment alignment, QWidget* parent)
{
    auto* box = new QWidget(parent);
    // Box and content both let the mouse through, so a press on a number still reaches the row
    // beneath.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setMinimumWidth(0);
    // With the size hint ignored and a minimum of 0, a long amount cannot widen its column and
    // push it out of line with the header.
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    // Takes ownership of the content, which may be handed in without a parent, as the Money
    // widgets are.
    content->setParent(box);
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(content, 0, alignment);
    return box;
}

// A line one pixel high. Its colour is looked up at each paint rather than stored.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        t1ui::T1A11y::setDecorative(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), t1ui::t1c(this).border);
    }
};

} // namespace

CartRow::CartRow(SellView& view, const CartLine& line, QWidget* parent)
    : T1PosPressable(parent)
    , m_line(line)
{
    setObjectName(QStringLiteral("line-") + line.key);
    setFocusable(true);
    const bool ar = t1ui::t1IsAr(this);
    // The handlers capture copies of the key and a plain pointer to the view. They use that
    // pointer only while the view's screen still exists, which the QPointer tells them.
    const QString key = line.key;
    SellView* v = &view;
    QPointer<QWidget> screen = view.screen();
    setOnTap([v, screen, key] {
        if (screen)
            v->selectLine(key);
    });
    setOnLongPress([v, screen, key] {
        if (!screen)
            return;
        // The line is looked up again when the press happens, so the menu gets its present state;
        // if it has left the cart, nothing opens.
        if (const std::optional<CartLine> now = v->controller().cart().line(key))
            v->lineMenu(*now);
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);

    // Takes the first of barcode and SKU that is not empty, else a dash: a line without a barcode
    // but with SKU "A7" shows "A7".
    QString code = line.barcode.value_or(QString());
    if (code.isEmpty())
        code = line.sku.value_or(QString());
    if (code.isEmpty())
        code = QStringLiteral("—");
    m_barcode = new t1ui::T1Text(
        code,
        [](const QWidget* w) {
            t1ui::T1TextStyle style = t1ui::t1Type(w).mono;
            style.size = 12;
            return style;
        },
        [](const QWidget* w) { return t1ui::t1c(w).textSecondary; }, this);
    // Codes read left to right in both languages, on the reading start side.
    m_barcode->setForceLeftToRight(true);
    m_barcode->setAlignment((ar ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    m_barcode->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_barcode->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_barcode);

    auto* product = new QWidget(this);
    product->setAttribute(Qt::WA_TransparentForMouseEvents);
    product->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* productLayout = new QVBoxLayout(product);
    productLayout->setContentsMargins(0, 0, 0, 0);
    productLayout->setSpacing(2);
    // This stretch and the one after the notes centre the name vertically, with or without a line
    // of notes below it.
    productLayout->addStretch(1);
    m_name = posText(line.name(ar), &t1ui::T1Typography::label, &t1ui::T1Palette::text, product, 2);
    productLayout->addWidget(m_name);
    const QStringList notes = lineNotes(this, line);
    if (!notes.isEmpty()) {
        // Worked out here and captured by value, because the colour function may run after the
        // line passed to the constructor is gone. Notes on a discounted line take the "ok" status
        // ink instead of the muted colour.
        const bool discounted = line.totalDiscount().isPositive();
        m_notes = new t1ui::T1Text(
            notes.join(QStringLiteral(" · ")), [](const QWidget* w) { return t1ui::t1Type(w).caption; },
            [discounted](const QWidget* w) { return discounted ? t1ui::t1Status(w).ok.ink : t1ui::t1c(w).textMuted; },
            product);
        m_notes->setMaxLines(2);
        productLayout->addWidget(m_notes);
    }
    productLayout->addStretch(1);
    row->addWidget(product);

    m_quantity = new t1ui::T1Text(
        pos::quantityText(this, line),
        [](const QWidget* w) {
            t1ui::T1TextStyle style = t1ui::t1Type(w).label;
            style.size = 17;
            return style;
        },
        [](const QWidget* w) { return t1ui::t1c(w).text; }, this);
    row->addWidget(cell(m_quantity, Qt::AlignHCenter | Qt::AlignVCenter, this));
    row->addWidget(cell(new Money(line.unitPrice, std::nullopt, false), Qt::AlignHCenter | Qt::AlignVCenter, this));
    t1ui::T1TextStyle bold = t1ui::t1Type(this).label.withWeight(700);
    // Amounts are always drawn left to right, so their place at the end of
    // the row is given in absolute terms.
    const Qt::Alignment end = (isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
    row->addWidget(cell(new Money(line.lineTotal(), bold, false), end | Qt::AlignVCenter, this));
    // The five columns are complete at this point, as setColumns() requires.
    setColumns(row);
    setLabel(line.name(ar));
}

QString CartRow::barcodeText() const
{
    return m_barcode->text();
}

QString CartRow::nameText() const
{
    return m_name->text();
}

QString CartRow::notesText() const
{
    // A row without notes has no notes widget, so the pointer is tested first.
    return m_notes ? m_notes->text() : QString();
}

QString CartRow::quantityText() const
{
    return m_quantity->text();
}

void CartRow::paintContent(QPainter& p, const t1ui::T1PressState& s)
{
    const t1ui::T1Palette c = t1ui::t1c(this);
    // Selection wins over pressed, and pressed over hovered, so the selected row keeps its colour
    // under the pointer.
    QColor fill = Qt::transparent;
    if (isSelected())
        fill = c.selected;
    else if (s.pressed)
        fill = c.surfaceSunken;
    else if (s.hovered)
        fill = c.surfaceHover;
    p.fillRect(rect(), transition(0, fill));
    // Drawn after the fill, which would cover it, and 2 pixels inside the edge so that it stays
    // within the row.
    if (s.focused)
        t1ui::T1Paint::focusRing(p, QRectF(rect()).adjusted(2, 2, -2, -2), 8, t1ui::t1(this));
}

CartTable::CartTable(SellView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    setObjectName(QStringLiteral("cart-table"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 12, 12, 10);
    headerRow->setSpacing(8);
    // In the same order as kStretch and the cells of CartRow. Leading and trailing follow the
    // layout direction, so in Arabic the barcode title moves to the right.
    const std::pair<QString, Qt::Alignment> titles[5] = {
        {t1ui::t1Tr(this, QStringLiteral("الباركود"), QStringLiteral("Barcode")), Qt::AlignLeading},
        {t1ui::t1Tr(this, QStringLiteral("المنتج"), QStringLiteral("Product")), Qt::AlignLeading},
        {t1ui::t1Tr(this, QStringLiteral("الكمية"), QStringLiteral("Qty")), Qt::AlignHCenter},
        {t1ui::t1Tr(this, QStringLiteral("السعر"), QStringLiteral("Price")), Qt::AlignHCenter},
        {t1ui::t1Tr(this, QStringLiteral("الإجمالي"), QStringLiteral("Total")), Qt::AlignTrailing},
    };
    for (const auto& [title, alignment] : titles) {
        t1ui::T1Text* text = posText(title, &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, header);
        text->setAlignment(alignment | Qt::AlignVCenter);
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        headerRow->addWidget(text);
        m_headers.append(text);
    }
    setColumns(headerRow);
    column->addWidget(header);
    column->addWidget(new Divider(this));

    // The order of the pages matters: the list goes in first as page 0 and the empty state second
    // as page 1, and refresh() switches by these numbers.
    m_body = new QStackedWidget(this);
    auto* scroll = new QScrollArea(m_body);
    m_scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    // This stretch remains the last item for good and keeps a few rows at the top; refresh()
    // inserts before it and never takes it out.
    m_listLayout->addStretch(1);
    scroll->setWidget(m_list);
    m_body->addWidget(scroll);
    t1ui::T1EmptyStateArgs args;
    args.icon = kScanIcon;
    args.title = t1ui::t1Tr(this, QStringLiteral("امسح أول صنف"), QStringLiteral("Scan the first item"));
    args.description = t1ui::t1Tr(this, QStringLiteral("القارئ يضيف الأصناف مباشرة، أو ابحث بالاسم."),
                                  QStringLiteral("The scanner adds items directly, or search by name."));
    m_empty = new t1ui::T1EmptyState(args, m_body);
    m_empty->setObjectName(QStringLiteral("cart-empty"));
    m_body->addWidget(m_empty);
    column->addWidget(m_body, 1);
    // Forced, so that the rows and the page shown are set up whatever the cart holds.
    refresh(true);
}

void CartTable::refresh(bool force)
{
    Cart& cart = m_view.controller().cart();
    const QByteArray shown = QByteArray::fromStdString(cart.toJson().dump());
    if (force || shown != m_shown) {
        m_shown = shown;
        // Old rows leave later: this may run inside one of their handlers.
        while (m_listLayout->count() > 1) {
            QLayoutItem* item = m_listLayout->takeAt(0);
            if (QWidget* w = item->widget()) {
                retire(w);
            }
            delete item;
        }
        m_rows.clear();
        // Counts layout positions, which run ahead of the line index because of the dividers:
        // three lines take positions 0, 2 and 4, with dividers at 1 and 3.
        int at = 0;
        const QList<CartLine> lines = cart.lines();
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                m_listLayout->insertWidget(at++, new Divider(m_list));
            auto* row = new CartRow(m_view, lines[i], m_list);
            m_listLayout->insertWidget(at++, row);
            m_rows.append(row);
        }
        m_body->setCurrentIndex(lines.isEmpty() ? 1 : 0);
    }
    // Runs even when the cart is unchanged, as the selection can move without it.
    markSelection();
}

void CartTable::markSelection()
{
    // Without a selection, or with a key that no row has, every row is unmarked and the remembered
    // scroll target stays as it was.
    const std::optional<QString>& selected = m_view.selectedKey();
    CartRow* shown = nullptr;
    for (CartRow* row : std::as_const(m_rows)) {
        const bool on = selected && *selected == row->line().key;
        row->setSelected(on);
        if (on)
            shown = row;
    }
    // The line just selected (the one added or changed) is scrolled into
    // view once the list has laid it out; a refresh that changed neither the
    // selection nor the rows leaves the scroll place alone.
    const QString key = selected.value_or(QString());
    // Changing the quantity of the selected line rebuilds its row but keeps key and row count, so
    // nothing scrolls. Adding another line changes the count and does scroll.
    if (!shown || (key == m_scrolledTo && m_rows.size() == m_scrolledRows))
        return;
    m_scrolledTo = key;
    m_scrolledRows = m_rows.size();
    QPointer<CartRow> target(shown);
    // With the table as its context, the timer does not fire once the table is destroyed. The row
    // is guarded separately, since another refresh may replace it before the timer runs.
    QTimer::singleShot(0, this, [this, target] {
        if (target)
            m_scroll->ensureWidgetVisible(target, 0, 0);
    });
}

} // namespace pos
