/*
 * Shows the payment options as a grid of pressable tiles, each drawn by a callback that reads the
 * current args at paint time. New args lead either to a full rebuild or to a sync that refreshes
 * the existing tiles. Tile, option and grid cell share one index, so the tile list must match the
 * options before sync runs. A tap only calls the caller's onSelect; the selection shown changes
 * when the caller passes new args.
 */
#include "t1_ui/pos/t1_payment_method_tiles.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_keys.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QPainter>

#include <algorithm>

namespace t1ui {

namespace {

// Old parts leave later, not now: the rebuild may run inside one of their own
// click handlers (a caller that rebuilds from its callback).
template <class T>
void retire(QList<T*>& parts)
{
    for (T* w : std::as_const(parts)) {
        w->hide();
        // Leaving the parent also takes the widget out of the grid, so its cell is free for a new
        // tile while the old one waits for the event loop to delete it.
        w->setParent(nullptr);
        w->deleteLater();
    }
    parts.clear();
}

} // namespace

T1PaymentMethodTiles::T1PaymentMethodTiles(const T1PaymentMethodTilesArgs& args, QWidget* parent)
    : QWidget(parent)
    , m_args(args)
{
    T1A11y::set(this, QAccessible::Grouping, QString());
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    build();
}

void T1PaymentMethodTiles::setArgs(const T1PaymentMethodTilesArgs& args)
{
    // Only the methods, their order and the column count shape the grid. A change of selection,
    // hint, enabled state or compactness keeps the tiles, and with them the keyboard focus.
    bool same = args.options.size() == m_args.options.size() && args.columns == m_args.columns;
    for (int i = 0; same && i < args.options.size(); ++i)
        same = args.options[i].method == m_args.options[i].method;
    m_args = args;
    if (same)
        sync();
    else
        build();
}

int T1PaymentMethodTiles::tileHeight() const
{
    // One disabled option with a hint raises all tiles, so the rows stay level: 88 instead of 72,
    // or 58 instead of 52 when compact. A hint on an enabled option is not drawn and does not
    // count.
    for (const T1PaymentOption& o : m_args.options) {
        if (!o.enabled && !o.hint.isEmpty())
            return m_args.compact ? 58 : 88;
    }
    return m_args.compact ? 52 : 72;
}

int T1PaymentMethodTiles::rowCount() const
{
    const int cols = std::max(1, m_args.columns);
    // Rounds up: 7 options in 3 columns give (7 + 2) / 3 = 3 rows, no options give 0.
    return (int(m_args.options.size()) + cols - 1) / cols;
}

void T1PaymentMethodTiles::build()
{
    retire(m_tiles);
    m_tiles.clear();
    retire(m_fillers);
    m_fillers.clear();
    const int cols = std::max(1, m_args.columns);
    for (int i = 0; i < m_args.options.size(); ++i) {
        auto* tile = new T1PosPressable(this);
        tile->setFocusable(true);
        tile->setObjectName(QLatin1String(keys::PaymentPrefix) + paymentMethodName(m_args.options[i].method));
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tile->setMinimumWidth(96); // room for the icon and a short label
        // Captures the index, not the option, so that after new args a repaint is enough to show
        // them.
        tile->setPainter([this, i](QPainter& p, const T1PosPressable& w, const T1PressState& s) {
            if (i >= m_args.options.size())
                return;
            const T1PaymentOption& o = m_args.options[i];
            const T1Palette c = t1c(&w);
            const T1Typography type = t1Type(&w);
            const bool selected = w.isSelected();
            // Selected wins over disabled, disabled over pressed, and pressed over hovered.
            const QColor fill = selected ? c.primary : !o.enabled ? c.surfaceSunken
                                                      : s.pressed ? c.surfaceSunken
                                                      : s.hovered ? c.surfaceHover
                                                                  : c.surface;
            const QColor border = selected ? c.primary : s.hovered ? c.borderStrong : c.border;
            const QColor ink = selected ? c.onPrimary : o.enabled ? c.text : c.textDisabled;
            const QRectF r = w.rect();
            T1Paint::box(p, r, 12, w.transition(0, fill), w.transition(1, border), 1);
            const bool hint = !o.enabled && !o.hint.isEmpty();
            const QFont labelFont = T1Paint::font(type.label, 14, 600);
            const QFont hintFont = T1Paint::font(type.caption, 11);
            if (m_args.compact) {
                // Icon and label side by side, centred together; the hint under them.
                const qreal labelW = std::min<qreal>(QFontMetricsF(labelFont).horizontalAdvance(paymentMethodLabel(o.method, &w)),
                                                     r.width() - 12 - 28);
                const qreal rowW = 22 + 6 + labelW;
                const qreal top = hint ? (r.height() - 22 - 16) / 2 : (r.height() - 22) / 2;
                const bool rtl = w.layoutDirection() == Qt::RightToLeft;
                const qreal start = (r.width() - rowW) / 2;
                // The painter does not mirror coordinates, so right-to-left is worked out by hand.
                // With width 120 and a 40 px label, start is 26: the icon sits at 72 and the label
                // at 26, against 26 and 54 left-to-right.
                const QRectF iconBox(rtl ? r.width() - start - 22 : start, top, 22, 22);
                const QRectF labelBox(rtl ? start : start + 28, top, labelW + 1, 22);
                T1Paint::icon(p, iconBox, paymentMethodInfo(o.method).icon, 22, ink);
                T1Paint::line(p, labelBox, paymentMethodLabel(o.method, &w), labelFont, ink, int(Qt::AlignCenter));
                if (hint)
                    T1Paint::line(p, QRectF(6, top + 24, r.width() - 12, 16), o.hint, hintFont, c.textMuted,
                                  int(Qt::AlignCenter));
                if (s.focused)
                    T1Paint::focusRing(p, r, 12, t1(&w));
                return;
            }
            const qreal hintH = hint ? 30 : 0;
            // Icon, gap and label take 50, with a hint 80. The block is centred, so it starts at 4
            // in an 88 px tile with a hint and at 11 in a 72 px one.
            const qreal total = 26 + 4 + 20 + hintH;
            qreal y = (r.height() - total) / 2;
            T1Paint::icon(p, QRectF(0, y, r.width(), 26), paymentMethodInfo(o.method).icon, 26, ink);
            y += 30;
            T1Paint::line(p, QRectF(6, y, r.width() - 12, 20), paymentMethodLabel(o.method, &w), labelFont, ink,
                          int(Qt::AlignCenter));
            y += 20;
            if (hint) {
                p.save();
                p.setFont(hintFont);
                p.setPen(c.textMuted);
                p.drawText(QRectF(6, y, r.width() - 12, hintH), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, o.hint);
                p.restore();
            }
            if (s.focused)
                T1Paint::focusRing(p, r, 12, t1(&w));
        });
        m_grid->addWidget(tile, i / cols, i % cols);
        m_tiles.append(tile);
    }
    // Empty cells complete the last row so every tile keeps the same width.
    for (int i = int(m_args.options.size()); i < rowCount() * cols; ++i) {
        // With 5 options in 3 columns there are 2 rows of 3 cells, so cell 5 gets a filler.
        auto* filler = new QWidget(this);
        filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_grid->addWidget(filler, i / cols, i % cols);
        m_fillers.append(filler);
    }
    for (int c = 0; c < cols; ++c)
        m_grid->setColumnStretch(c, 1);
    sync();
}

// Expects one tile per option in the same order, which build and the comparison in setArgs ensure.
void T1PaymentMethodTiles::sync()
{
    const bool ar = t1IsAr(this);
    const int h = tileHeight();
    for (int i = 0; i < m_tiles.size(); ++i) {
        const T1PaymentOption& o = m_args.options[i];
        T1PosPressable* tile = m_tiles[i];
        tile->setFixedHeight(h);
        tile->setSelected(m_args.selected == o.method);
        const T1PaymentMethod method = o.method;
        // The callback is copied before the call because it may pass new args, which replace the
        // stored function while it runs. A disabled option gets an empty handler, which also
        // clears one set earlier.
        tile->setOnTap(o.enabled && m_args.onSelect ? std::function<void()>([this, method] {
            auto cb = m_args.onSelect;
            cb(method);
        })
                                                    : std::function<void()>());
        // The spoken text carries the hint too, so the reason shown on a disabled tile is also
        // heard.
        QString spoken = paymentMethodLabel(o.method, this);
        if (!o.enabled && !o.hint.isEmpty())
            spoken += (ar ? QStringLiteral("، ") : QStringLiteral(", ")) + o.hint;
        tile->setLabel(spoken);
        tile->update();
    }
    for (QWidget* f : std::as_const(m_fillers))
        f->setFixedHeight(h);
    T1A11y::setName(this, t1Tr(this, QStringLiteral("طرق الدفع"), QStringLiteral("Payment methods")));
}

void T1PaymentMethodTiles::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Spoken texts are stored in the tiles and must be made again when the language may differ;
    // the drawn labels are looked up at each paint.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange)
        sync();
}

} // namespace t1ui
