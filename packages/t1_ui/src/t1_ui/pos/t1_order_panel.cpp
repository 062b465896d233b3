#include "t1_ui/pos/t1_order_panel.h"

#include "t1_ui/core/t1_errors.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_amount_paint.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_keys.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QPaintEvent>
#include <QPointer>
#include <QTimer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace t1ui {

namespace {

// Old parts leave later, not now: the rebuild may run inside one of their own
// click handlers (a caller that rebuilds from its callback).
template <class T>
void retire(QList<T*>& parts)
{
    for (T* w : std::as_const(parts)) {
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    }
    parts.clear();
}

} // namespace

namespace {

QString money(const QWidget* w, const QString& amount)
{
    try {
        return t1Format(w).money(amount);
    } catch (const T1FormatError&) {
        return amount;
    }
}

// A header chip: icon and caption, or the icon alone when compact.
class HeaderChip : public T1PosPressable {
public:
    using T1PosPressable::T1PosPressable;
    char16_t glyph = 0;
    QString caption;
    bool compact = false;

    QSize sizeHint() const override
    {
        if (compact)
            return QSize(40, 40);
        const QFont f = T1Paint::font(t1Type(this).label, 13, 500);
        return QSize(std::min(132, int(std::ceil(12 + 18 + 6 + T1Paint::width(caption, f) + 12))), 40);
    }

protected:
    void paintContent(QPainter& p, const T1PressState& s) override
    {
        const T1Palette c = t1c(this);
        const bool on = s.enabled;
        const QColor fill = s.pressed ? c.surfaceSunken : s.hovered ? c.surfaceHover : c.surface;
        const QRectF r = rect();
        T1Paint::box(p, r, 10, transition(0, fill), transition(1, on ? c.borderStrong : c.border), 1);
        const QColor ink = on ? c.text : c.textDisabled;
        if (compact) {
            T1Paint::icon(p, r, glyph, 20, ink);
        } else {
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            const QRectF iconBox(rtl ? r.right() - 12 - 18 : 12, 0, 18, r.height());
            T1Paint::icon(p, iconBox, glyph, 18, ink);
            const QRectF textBox(rtl ? 12 : 12 + 18 + 6, 0, r.width() - 12 - 18 - 6 - 12, r.height());
            T1Paint::line(p, textBox, caption, T1Paint::font(t1Type(this).label, 13, 500), ink);
        }
        if (s.focused)
            T1Paint::focusRing(p, r, 10, t1(this));
    }
};

// The empty state of the lines area.
class EmptyLines : public QWidget {
public:
    explicit EmptyLines(QWidget* parent)
        : QWidget(parent)
    {
        T1A11y::set(this, QAccessible::StaticText, QString());
    }
    QSize sizeHint() const override { return QSize(280, 180); }

    void sync()
    {
        T1A11y::setName(this, t1Tr(this, QStringLiteral("ابدأ بإضافة منتجات"), QStringLiteral("Start by adding products"))
                                  + QStringLiteral(". ")
                                  + t1Tr(this, QStringLiteral("اختر منتجًا من القائمة أو امسح الباركود."),
                                         QStringLiteral("Pick a product from the menu or scan a barcode.")));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const T1Palette c = t1c(this);
        const T1Typography type = t1Type(this);
        QPainter p(this);
        p.setLayoutDirection(layoutDirection());
        const qreal top = (height() - 140) / 2;
        const QRectF circle((width() - 56) / 2, top, 56, 56);
        T1Paint::pill(p, circle, c.surfaceSunken);
        T1Paint::icon(p, circle, 0xE854, 28, c.textSecondary);
        T1Paint::line(p, QRectF(12, top + 66, width() - 24, 24),
                      t1Tr(this, QStringLiteral("ابدأ بإضافة منتجات"), QStringLiteral("Start by adding products")),
                      T1Paint::font(type.heading3), c.text, int(Qt::AlignCenter));
        p.save();
        p.setFont(type.bodySm.font());
        p.setPen(c.textSecondary);
        p.drawText(QRectF(20, top + 92, width() - 40, 48), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   t1Tr(this, QStringLiteral("اختر منتجًا من القائمة أو امسح الباركود."),
                        QStringLiteral("Pick a product from the menu or scan a barcode.")));
        p.restore();
    }
};

// The 1 px rule between lines.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        T1A11y::setDecorative(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setLayoutDirection(layoutDirection());
        p.fillRect(rect(), t1c(this).border);
    }
};

// The widget the lines sit in, inside the scroll area. It paints the
// panel's surface itself (the scroll area lies clear of the panel's border
// and rounded corners), so a line added or changed repaints within the list
// and never the panel and the screen behind it.
class LinesBody : public QWidget {
public:
    explicit LinesBody(T1OrderPanel* panel)
        : m_panel(panel)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.fillRect(event->rect(), t1c(m_panel).surface);
    }

private:
    T1OrderPanel* m_panel;
};

// The list's scroll bar: a slim rounded handle on the panel's surface,
// painted directly, in the strip and with the hit areas of the style's bar.
// A styled bar paints its whole strip (gradients and all) at every change of
// its range, which is every line added to a long order; this one repaints
// only the bands its handle's ends moved across.
class ListScrollBar : public QScrollBar {
public:
    explicit ListScrollBar(T1OrderPanel* panel)
        : QScrollBar(Qt::Vertical)
        , m_panel(panel)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Where the handle is drawn (the style's slider area, slimmed).
    QRect handleRect() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect slider = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
        if (slider.isEmpty() || maximum() <= minimum())
            return QRect();
        const int w = std::min(kHandle, slider.width());
        return QRect(slider.x() + (slider.width() - w) / 2, slider.y() + 2, w, std::max(0, slider.height() - 4));
    }

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QScrollBar::event(event);
        // Polishing clears the attribute (see PayButton).
        if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
            setAttribute(Qt::WA_OpaquePaintEvent);
        return handled;
    }

    void sliderChange(SliderChange change) override
    {
        // Paging held down on the track stops over the handle in the base
        // class: it keeps the whole repaint.
        if ((change != SliderRangeChange && change != SliderValueChange) || repeatAction() != SliderNoAction) {
            QScrollBar::sliderChange(change);
            m_painted.reset();
            return;
        }
        const QRect now = handleRect();
        if (!m_painted) {
            update();
        } else if (now != *m_painted) {
            update(changedBands(*m_painted, now));
        }
        m_painted = now;
    }

    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        const T1Palette c = t1c(m_panel);
        p.fillRect(event->rect(), c.surface);
        const QRect handle = handleRect();
        m_painted = handle;
        if (!handle.isEmpty()) {
            p.setRenderHint(QPainter::Antialiasing);
            T1Paint::pill(p, QRectF(handle), isSliderDown() ? c.textMuted : c.borderStrong);
        }
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QScrollBar::resizeEvent(event);
        m_painted.reset();
    }

private:
    static constexpr int kHandle = 6;

    // The rows where two handles of the same strip differ, with their round
    // ends.
    QRegion changedBands(const QRect& before, const QRect& after) const
    {
        if (before.isEmpty() || after.isEmpty() || before.left() != after.left() || before.width() != after.width())
            return QRegion(rect());
        const int reach = kHandle / 2 + 1;
        QRegion bands;
        const auto band = [&](int a, int b) {
            if (a != b)
                bands += QRect(0, std::min(a, b) - reach, width(), std::abs(a - b) + 2 * reach);
        };
        band(before.top(), after.top());
        band(before.bottom(), after.bottom());
        return bands;
    }

    T1OrderPanel* m_panel;
    std::optional<QRect> m_painted; // the handle as last painted
};

// The pay button paints the panel's surface around its rounded box (it lies
// clear of the panel's border and corners), so a new total repaints the
// button alone. The style clears the attribute when it polishes a button:
// set again after.
class PayButton : public T1PosPressable {
public:
    using T1PosPressable::T1PosPressable;

    // Widths of the caption's lead (slot 0) and amount (slot 1), measured
    // again only when the text or font changes: a new total measures its
    // amount once.
    qreal measured(int slot, const QString& text, const QFont& font) const
    {
        Measure& m = m_measures[slot];
        if (!m.valid || m.text != text || m.font != font) {
            m.valid = true;
            m.text = text;
            if (m.font != font)
                m.font = font;
            m.width = slot == 0 ? T1Paint::width(text, m.font) : T1AmountPaint::width(text, m.font);
        }
        return m.width;
    }
    // The font measured in a slot, when it equals font: it has found its
    // font engine already.
    const QFont& fontOf(int slot, const QFont& font) const
    {
        const Measure& m = m_measures[slot];
        return m.valid && m.font == font ? m.font : font;
    }

protected:
    bool event(QEvent* event) override
    {
        const bool handled = T1PosPressable::event(event);
        if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
            setAttribute(Qt::WA_OpaquePaintEvent);
        return handled;
    }

private:
    struct Measure {
        bool valid = false;
        QString text;
        QFont font;
        qreal width = 0;
    };
    mutable Measure m_measures[2];
};

// One row of the totals block: caption at the start, amount at the end.
// Each row is its own text on the accessibility bus ("Subtotal 12.00 SAR").
class TotalsRow : public QWidget {
public:
    enum Kind { subtotal, discount, total, vat, rounding };

    TotalsRow(T1OrderPanel* panel, Kind kind, QWidget* parent)
        : QWidget(parent)
        , m_panel(panel)
        , m_kind(kind)
    {
        setFixedHeight(kind == total ? 44 : kind == vat ? 22 : 26);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Paints the panel's surface under its texts itself: new figures
        // repaint the rows, not the block behind them as well.
        setAttribute(Qt::WA_OpaquePaintEvent);
        T1A11y::set(this, QAccessible::StaticText, QString());
    }

    // captions: the panel's totalsCaptions(), worked out once for the rows.
    QString caption(const QStringList& captions) const
    {
        const T1OrderTotals& t = m_panel->args().totals;
        // Top to bottom: subtotal, discount, rounding, total, VAT; the
        // discount and rounding only when there are any.
        const int withDiscount = t.discount.has_value() ? 1 : 0;
        const int withRounding = t.rounding.has_value() ? 1 : 0;
        int row = 0;
        switch (m_kind) {
        case subtotal:
            row = 0;
            break;
        case discount:
            row = 1;
            break;
        case rounding:
            row = 1 + withDiscount;
            break;
        case total:
            row = 1 + withDiscount + withRounding;
            break;
        case vat:
            row = 2 + withDiscount + withRounding;
            break;
        }
        return row < captions.size() ? captions[row] : QString();
    }

    QString amount() const
    {
        const T1OrderTotals& t = m_panel->args().totals;
        switch (m_kind) {
        case subtotal:
            return t.subtotal;
        case discount:
            return t.discount.value_or(QString());
        case rounding:
            return t.rounding.value_or(QString());
        case total:
            return t.total;
        case vat:
            return t.vat;
        }
        return QString();
    }

    // Brings the spoken name up to date; repaints only what the row shows
    // differently: when the caption stays and still fits beside the amount
    // (a new total, the same words), only the amount's place.
    void sync(const QStringList& captions)
    {
        const QString shownCaption = caption(captions);
        const QString shownAmount = money(this, amount());
        T1A11y::setName(this, shownCaption + QLatin1Char(' ') + shownAmount + QLatin1Char(' ')
                                  + t1Tr(this, QStringLiteral("ريال"), QStringLiteral("SAR")));
        if (shownCaption == m_caption && shownAmount == m_amount)
            return;
        const Look before = m_look;
        const bool captionKept = shownCaption == m_caption;
        m_caption = shownCaption;
        m_amount = shownAmount;
        m_look = look(&before);
        if (captionKept && before.valid && before.fits && m_look.fits && before.width == m_look.width
            && before.rtl == m_look.rtl)
            update(before.amountRect.united(m_look.amountRect));
        else
            update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const T1Palette c = t1c(this);
        // Set again at each paint (a new theme may bring new fonts); only the
        // caption's width is kept while the caption and its font stay.
        m_look = look(&m_look);
        QPainter p(this);
        p.fillRect(event->rect(), t1c(m_panel).surface);
        p.setLayoutDirection(layoutDirection());
        const bool rtl = m_look.rtl;
        const Qt::Alignment end = rtl ? Qt::AlignLeft : Qt::AlignRight;
        const qreal pad = kPad;
        const qreal w = width() - 2 * pad;
        const qreal h = height();
        const qreal aw = m_look.amountW;
        // What lies outside the repainted area is left as it is.
        const bool captionToo = !m_look.fits || event->rect().intersects(m_look.captionRect);
        const bool amountToo = event->rect().intersects(m_look.amountRect);
        if (m_kind == total) {
            // The caption on up to two lines, the amount large and scaled to fit.
            if (captionToo) {
                p.save();
                p.setFont(m_look.captionFont);
                p.setPen(c.text);
                p.drawText(QRectF(rtl ? pad + aw + 8 : pad, 0, w - aw - 8, h),
                           int(Qt::AlignLeading | Qt::AlignVCenter) | Qt::TextWordWrap, m_caption);
                p.restore();
            }
            if (amountToo)
                T1AmountPaint::draw(p, QRectF(pad, 0, w, h), m_amount, m_look.amountFont, c.text, end, m_look.amountMeasured);
            return;
        }
        const QColor ink = m_kind == discount ? t1Status(this).ok.ink : m_kind == vat ? c.textMuted : c.textSecondary;
        const QRectF captionBox(rtl ? pad + aw + 8 : pad, 0, w - aw - 8, h);
        if (captionToo && m_look.fits) {
            // Uncut: drawn as T1Paint::line draws it, without measuring again.
            p.save();
            p.setFont(m_look.captionFont);
            p.setPen(ink);
            p.drawText(captionBox,
                       int(QStyle::visualAlignment(p.layoutDirection(), Qt::AlignLeading | Qt::AlignVCenter)) | Qt::TextSingleLine,
                       m_caption);
            p.restore();
        } else if (captionToo) {
            T1Paint::line(p, captionBox, m_caption, m_look.captionFont, ink);
        }
        if (amountToo)
            T1AmountPaint::draw(p, QRectF(pad, 0, w, h), m_amount, m_look.amountFont, ink, end, m_look.amountMeasured);
    }

private:
    static constexpr qreal kPad = 16;

    // How the row's texts are set at its width: their fonts and the places
    // they take.
    struct Look {
        bool valid = false;
        int width = 0;
        bool rtl = false;
        QString caption;
        QString amount;
        QFont captionFont;
        QFont amountBase; // before any scaling to fit
        QFont amountFont;
        qreal captionW = 0; // the caption's own width
        qreal amountMeasured = 0; // T1AmountPaint::width of the amount
        qreal amountW = 0; // the width the amount is given
        bool fits = false; // the caption on one line, uncut
        QRect captionRect;
        QRect amountRect;
    };

    // kept: an earlier look, whose measures are taken again where the
    // texts, fonts and width are the same.
    Look look(const Look* kept) const
    {
        const T1Typography type = t1Type(this);
        Look out;
        out.valid = true;
        out.width = width();
        out.rtl = layoutDirection() == Qt::RightToLeft;
        out.caption = m_caption;
        out.amount = m_amount;
        const qreal w = width() - 2 * kPad;
        if (m_kind == total) {
            out.captionFont = T1Paint::font(type.label, 14, 600);
            out.amountBase = T1Paint::font(T1Typography::numeric(type.titleLg), 24, 600);
        } else {
            out.captionFont = m_kind == vat ? T1Paint::font(type.caption, 12) : T1Paint::font(type.bodySm, 13);
            const QFont& f = out.captionFont;
            out.amountBase = T1Paint::font(T1Typography::numeric(type.label), f.pixelSize() > 0 ? f.pixelSize() : 13, f.weight());
        }
        const bool known = kept && kept->valid;
        // The kept fonts themselves, when the same: they have found their
        // font engines already.
        if (known && kept->captionFont == out.captionFont)
            out.captionFont = kept->captionFont;
        if (known && kept->amountBase == out.amountBase)
            out.amountBase = kept->amountBase;
        if (known && kept->amount == m_amount && kept->amountBase == out.amountBase && kept->width == out.width) {
            out.amountFont = kept->amountFont;
            out.amountMeasured = kept->amountMeasured;
        } else {
            // The total is scaled down to fit.
            out.amountFont = out.amountBase;
            out.amountMeasured = T1AmountPaint::width(m_amount, out.amountFont);
            const qreal maxAmountW = w * 0.6;
            if (m_kind == total && out.amountMeasured > maxAmountW) {
                out.amountFont.setPixelSize(std::max(12, int(24 * maxAmountW / out.amountMeasured)));
                out.amountMeasured = T1AmountPaint::width(m_amount, out.amountFont);
            }
        }
        out.amountW = out.amountMeasured + 2;
        out.captionW = known && kept->caption == m_caption && kept->captionFont == out.captionFont
                           ? kept->captionW
                           : T1Paint::width(m_caption, out.captionFont);
        const qreal captionBox = w - out.amountW - 8;
        out.fits = out.captionW <= captionBox;
        const int h = height();
        const int cw = int(std::ceil(std::min(out.captionW, std::max<qreal>(0, captionBox)))) + 2;
        const int aw = int(std::ceil(out.amountW)) + 2;
        const int left = int(kPad) - 1;
        const int right = width() - int(kPad) + 1;
        out.captionRect = out.rtl ? QRect(right - cw, 0, cw, h) : QRect(left, 0, cw, h);
        out.amountRect = out.rtl ? QRect(left, 0, aw, h) : QRect(right - aw, 0, aw, h);
        return out;
    }

    T1OrderPanel* m_panel;
    Kind m_kind;
    QString m_caption;
    QString m_amount;
    Look m_look;
};

// The totals rows under a 1 px rule.
class Totals : public QWidget {
public:
    explicit Totals(T1OrderPanel* panel)
        : QWidget(panel)
        , m_panel(panel)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Paints the panel's surface under its rows itself (it lies clear of
        // the panel's border and rounded corners): a change of the figures
        // repaints the block, not the panel and the screen behind it.
        setAttribute(Qt::WA_OpaquePaintEvent);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 12, 0, 10);
        layout->setSpacing(0);
        for (TotalsRow::Kind kind : {TotalsRow::subtotal, TotalsRow::discount, TotalsRow::total, TotalsRow::vat}) {
            auto* row = new TotalsRow(panel, kind, this);
            layout->addWidget(row);
            m_rows.append(row);
        }
        // The rounding row sits under the discount, above the total.
        auto* roundingRow = new TotalsRow(panel, TotalsRow::rounding, this);
        roundingRow->setObjectName(QLatin1String(keys::OrderRounding));
        roundingRow->hide();
        layout->insertWidget(TotalsRow::total, roundingRow);
        m_rows.append(roundingRow);
    }

    void sync(const T1OrderTotals& totals)
    {
        // Shown or hidden only when it changes: a visibility change moves
        // the rows under it.
        const bool withDiscount = totals.discount.has_value();
        if (m_rows[TotalsRow::discount]->isHidden() == withDiscount)
            m_rows[TotalsRow::discount]->setVisible(withDiscount);
        const bool withRounding = totals.rounding.has_value();
        if (m_rows[TotalsRow::rounding]->isHidden() == withRounding)
            m_rows[TotalsRow::rounding]->setVisible(withRounding);
        const QStringList captions = m_panel->totalsCaptions();
        for (TotalsRow* row : std::as_const(m_rows))
            row->sync(captions);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        const T1Palette c = t1c(m_panel);
        p.fillRect(event->rect(), c.surface);
        p.fillRect(QRectF(0, 0, width(), 1), c.border);
    }

private:
    T1OrderPanel* m_panel;
    QList<TotalsRow*> m_rows;
};

} // namespace

T1OrderPanel::T1OrderPanel(const T1OrderPanelArgs& args, QWidget* parent)
    : QWidget(parent)
{
    T1A11y::set(this, QAccessible::Grouping, QString());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(16, 12, 12, 12);
    hl->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_title = new T1Text(QString(), [](const QWidget* w) { return t1Type(w).heading3; },
                         [](const QWidget* w) { return t1c(w).text; }, header);
    m_title->setHeading(true);
    m_subtitle = new T1Text(QString(), [](const QWidget* w) { return t1Type(w).caption; },
                            [](const QWidget* w) { return t1c(w).textSecondary; }, header);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    hl->addLayout(texts, 1);
    auto* table = new HeaderChip(header);
    table->setObjectName(QLatin1String(keys::OrderTable));
    table->setFocusable(true);
    table->glyph = 0xEAC6;
    m_table = table;
    auto* customer = new HeaderChip(header);
    customer->setObjectName(QLatin1String(keys::OrderCustomer));
    customer->setFocusable(true);
    m_customer = customer;
    hl->addWidget(m_table, 0, Qt::AlignVCenter);
    hl->addWidget(m_customer, 0, Qt::AlignVCenter);
    layout->addWidget(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar paints its strip itself and only where its handle changed.
    m_scroll->setVerticalScrollBar(new ListScrollBar(this));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_list = new LinesBody(this);
    m_list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    // The list grows to hold a new line before the lines are placed: laid
    // out at its old height first, every line would be squeezed, moved and
    // repainted, then moved back once the scroll area caught up.
    m_listLayout->setSizeConstraint(QLayout::SetMinimumSize);
    // Growing or shrinking, the list keeps the pixels of the lines that stay
    // where they are: only the strip it gains (or the lines that moved) is
    // painted again.
    m_list->setAttribute(Qt::WA_StaticContents);
    m_scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false); // setWidget turned it on; the panel paints the surface
    layout->addWidget(m_scroll, 1);

    m_empty = new EmptyLines(this);
    m_empty->setObjectName(QLatin1String(keys::OrderEmpty));
    layout->addWidget(m_empty, 1);

    m_totals = new Totals(this);
    layout->addWidget(m_totals);

    m_pay = new PayButton(this);
    m_pay->setObjectName(QLatin1String(keys::OrderPay));
    m_pay->setFocusable(true);
    m_pay->setFixedHeight(60);
    m_pay->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pay->setPainter([this](QPainter& p, const T1PosPressable& w, const T1PressState& s) {
        const T1Palette c = t1c(&w);
        const QColor fill = !s.enabled ? c.surfaceSunken : s.pressed ? c.primaryPressed : s.hovered ? c.primaryHover : c.primary;
        const QColor ink = s.enabled ? c.onPrimary : c.textDisabled;
        const QRectF r = QRectF(w.rect());
        // The panel's surface around the rounded box (see PayButton).
        p.fillRect(r, t1c(this).surface);
        T1Paint::box(p, r, 12, w.transition(0, fill));
        const QFont f = T1Paint::font(t1Type(&w).label, 18, 600);
        const QFont af = T1Paint::font(T1Typography::numeric(t1Type(&w).label), 18, 600);
        const QString label = m_args.payLabel;
        if (m_args.lines.isEmpty()) {
            T1Paint::line(p, r, label, f, ink, int(Qt::AlignCenter));
        } else {
            const QString lead = label + QStringLiteral(" · ");
            const QString amount = money(&w, m_args.totals.total);
            const auto& pay = static_cast<const PayButton&>(w);
            const qreal lw = pay.measured(0, lead, f);
            const qreal aw = pay.measured(1, amount, af);
            const QFont& leadFont = pay.fontOf(0, f);
            const QFont& amountFont = pay.fontOf(1, af);
            const qreal x0 = (r.width() - lw - aw) / 2;
            const bool rtl = w.layoutDirection() == Qt::RightToLeft;
            // The lead always fits its box: drawn as T1Paint::line draws an
            // uncut text.
            p.save();
            p.setFont(leadFont);
            p.setPen(ink);
            p.drawText(QRectF(rtl ? x0 + aw : x0, 0, lw + 1, r.height()),
                       int(QStyle::visualAlignment(p.layoutDirection(), Qt::AlignLeading | Qt::AlignVCenter)) | Qt::TextSingleLine,
                       lead);
            p.restore();
            T1AmountPaint::draw(p, QRectF(rtl ? x0 : x0 + lw, 0, aw + 1, r.height()), amount, amountFont, ink, Qt::AlignLeft, aw);
        }
        if (s.focused)
            T1Paint::focusRing(p, r, 12, t1(&w));
    });
    auto* payBox = new QWidget(this);
    auto* pl = new QVBoxLayout(payBox);
    pl->setContentsMargins(12, 8, 12, 12);
    pl->addWidget(m_pay);
    layout->addWidget(payBox);

    setArgs(args);
}

void T1OrderPanel::setArgs(const T1OrderPanelArgs& args)
{
    for (QWidget* old : std::as_const(m_args.lines)) {
        if (!args.lines.contains(old))
            old->deleteLater();
    }
    m_args = args;
    placeLines();
    sync();
}

void T1OrderPanel::placeLines()
{
    // The lines a caller keeps from one change to the next stay where they
    // are, with the rules between them: a line added at the end is placed
    // after the others (the rows above it neither move nor repaint), and any
    // other change lays the list out again without taking a kept line from
    // the list (a line given a new parent would refill and repaint itself).
    if (m_args.lines == m_placed)
        return;
    const qsizetype rules = std::max<qsizetype>(0, m_args.lines.size() - 1);
    const bool appended = !m_placed.isEmpty() && m_args.lines.size() > m_placed.size()
                          && m_args.lines.first(m_placed.size()) == m_placed
                          && m_listLayout->count() == 2 * m_placed.size(); // lines, rules and the stretch
    while (m_dividers.size() > rules) {
        QList<QWidget*> gone{m_dividers.takeLast()};
        retire(gone);
    }
    while (m_dividers.size() < rules)
        m_dividers.append(new Divider(m_list));
    const auto place = [this](QWidget* w, int at) {
        if (w->parentWidget() != m_list)
            w->setParent(m_list);
        m_listLayout->insertWidget(at, w);
        w->show();
    };
    if (appended) {
        for (qsizetype i = m_placed.size(); i < m_args.lines.size(); ++i) {
            const int stretch = m_listLayout->count() - 1;
            place(m_dividers[i - 1], stretch);
            place(m_args.lines[i], stretch + 1);
        }
        m_placed = m_args.lines;
        return;
    }
    while (m_listLayout->count() > 0)
        delete m_listLayout->takeAt(0);
    for (int i = 0; i < m_args.lines.size(); ++i) {
        if (i > 0)
            place(m_dividers[i - 1], m_listLayout->count());
        place(m_args.lines[i], m_listLayout->count());
    }
    m_listLayout->addStretch(1);
    m_placed = m_args.lines;
}

QString T1OrderPanel::title() const
{
    if (!m_args.orderNumber)
        return t1Tr(this, QStringLiteral("طلب جديد"), QStringLiteral("New order"));
    return t1TrFill(this, QStringLiteral("طلب #{0}"), QStringLiteral("Order #{0}"), {*m_args.orderNumber});
}

T1PosPressable* T1OrderPanel::tableChip() const
{
    return m_table->isHidden() ? nullptr : m_table;
}

bool T1OrderPanel::customerCompact() const
{
    return static_cast<HeaderChip*>(m_customer)->compact;
}

QString T1OrderPanel::vatCaption() const
{
    return t1TrFill(this, QStringLiteral("ضريبة القيمة المضافة {0}"), QStringLiteral("VAT {0}"),
                    {t1Format(this).percent(m_args.totals.vatRate)});
}

QStringList T1OrderPanel::totalsCaptions() const
{
    const T1OrderTotals& t = m_args.totals;
    QStringList out;
    if (t.itemCount) {
        const QString n = t1Format(this).number(std::int64_t(*t.itemCount));
        // One item is counted in the singular.
        out << (*t.itemCount == 1 ? t1TrFill(this, QStringLiteral("المجموع · {0} قطعة"), QStringLiteral("Subtotal · {0} item"), {n})
                                  : t1TrFill(this, QStringLiteral("المجموع · {0} قطعة"), QStringLiteral("Subtotal · {0} items"), {n}));
    } else {
        out << t1Tr(this, QStringLiteral("المجموع"), QStringLiteral("Subtotal"));
    }
    if (t.discount) {
        QString caption = t1Tr(this, QStringLiteral("خصم"), QStringLiteral("Discount"));
        if (!t.discountNote.isEmpty())
            caption += QStringLiteral(" · ") + t.discountNote;
        out << caption;
    }
    if (t.rounding)
        out << t1Tr(this, QStringLiteral("فرق التقريب"), QStringLiteral("Rounding"));
    out << t1Tr(this, QStringLiteral("الإجمالي شامل الضريبة"), QStringLiteral("Total incl. VAT"));
    out << t1TrFill(this, QStringLiteral("منها {0}:"), QStringLiteral("Includes {0}:"), {vatCaption()});
    return out;
}

QString T1OrderPanel::payCaption() const
{
    if (m_args.lines.isEmpty())
        return m_args.payLabel;
    return m_args.payLabel + QStringLiteral(" · ") + money(this, m_args.totals.total);
}

void T1OrderPanel::sync()
{
    const bool hasLines = !m_args.lines.isEmpty();
    m_title->setText(title());
    m_subtitle->setText(m_args.subtitle);
    m_subtitle->setVisible(!m_args.subtitle.isEmpty());

    auto* table = static_cast<HeaderChip*>(m_table);
    const bool showTable = m_args.tableLabel || bool(m_args.onTable);
    if (table->isHidden() == showTable)
        table->setVisible(showTable);
    // A chip is measured and painted again only when its caption or form
    // changed: most changes of an order leave the header as it is.
    const QString tableCaption = m_args.tableLabel.value_or(t1Tr(this, QStringLiteral("طاولة"), QStringLiteral("Table")));
    if (tableCaption != table->caption) {
        table->caption = tableCaption;
        table->updateGeometry();
        table->update();
    }
    table->setLabel(m_args.tableLabel.value_or(t1Tr(this, QStringLiteral("اختيار طاولة"), QStringLiteral("Choose table"))));
    table->setOnTap(m_args.onTable);

    auto* customer = static_cast<HeaderChip*>(m_customer);
    const bool named = m_args.customerName.has_value() && !m_args.customerName->isEmpty();
    const char16_t glyph = named ? 0xF0D3 : 0xEA4D;
    const QString caption = named ? *m_args.customerName : t1Tr(this, QStringLiteral("عميل"), QStringLiteral("Customer"));
    const bool compact = !named && showTable;
    const bool reshaped = caption != customer->caption || compact != customer->compact;
    if (reshaped || glyph != customer->glyph)
        customer->update();
    customer->glyph = glyph;
    customer->caption = caption;
    customer->setLabel(named ? t1TrFill(this, QStringLiteral("العميل {0}"), QStringLiteral("Customer {0}"), {*m_args.customerName})
                             : t1Tr(this, QStringLiteral("إضافة عميل"), QStringLiteral("Add customer")));
    customer->compact = compact;
    customer->setTip(customer->compact ? customer->label() : QString());
    customer->setOnTap(m_args.onCustomer);
    if (reshaped)
        customer->updateGeometry();

    m_scroll->setVisible(hasLines);
    m_empty->setVisible(!hasLines);
    m_totals->setVisible(hasLines);
    static_cast<Totals*>(m_totals)->sync(m_args.totals);
    static_cast<EmptyLines*>(m_empty)->sync();

    m_pay->setOnTap(hasLines ? m_args.onPay : std::function<void()>());
    m_pay->setLabel(m_args.payLabel + QLatin1Char(' ') + money(this, m_args.totals.total) + QLatin1Char(' ')
                    + t1Tr(this, QStringLiteral("ريال"), QStringLiteral("SAR")));
    m_pay->update();
    T1A11y::setName(this, title());
}

void T1OrderPanel::paintEvent(QPaintEvent*)
{
    const T1Palette c = t1c(this);
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    T1Paint::box(p, rect(), 16, c.surface, c.border, 1);
}

void T1OrderPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange)
        sync();
}

void T1OrderPanel::showLine(QWidget* line)
{
    if (!line || !m_args.lines.contains(line))
        return;
    // The list lays a new line out on the next turn of the loop: scroll now
    // for a line already placed, and again once the layout has settled.
    QPointer<QWidget> target(line);
    const auto scroll = [this, target] {
        if (!target || target->parentWidget() != m_list)
            return;
        m_listLayout->activate();
        m_scroll->ensureWidgetVisible(target, 0, 0);
    };
    scroll();
    QTimer::singleShot(0, this, scroll);
}

} // namespace t1ui
