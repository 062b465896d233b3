/*
 * Draws one order line as a tappable body (name, total, details, note) above a row of quantity and
 * remove keys. The constructor builds the widgets and installs their painters once; after that
 * sync() pushes m_args into sizes, labels, tap handlers and the spoken name. The painters read
 * m_args afresh at paint time, so new arguments need a sync() and a repaint, not new widgets. The
 * body's height is fixed in sync() before anything is painted, so the row heights used there and
 * in the body painter have to agree.
 */
#include "t1_ui/pos/t1_order_line.h"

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
#include <QVBoxLayout>

#include <cmath>

namespace t1ui {

namespace {

constexpr char16_t kBin = 0xE92E, kMinus = 0xE15B, kPlus = 0xE145, kNote = 0xE745;

// Paints a step key: a square hit area with an inner face.
void stepKey(QPainter& p, const T1PosPressable& w, const T1PressState& s, char16_t glyph, bool danger, bool bare)
{
    const T1Palette c = t1c(&w);
    const T1Tone bad = t1Status(&w).bad;
    // The face is smaller than the key and centred in it: with the sizes set in sync(), 44 in 56
    // leaves 6 px on each side and 40 in 48 leaves 4. The focus ring reaches 2 px beyond the face,
    // so it stays inside the widget.
    const qreal face = t1(&w).touch ? 44 : 40;
    const QRectF r((w.width() - face) / 2, (w.height() - face) / 2, face, face);
    const bool on = s.enabled;
    // A bare key has no box, so hover and press leave its look unchanged; only the icon and the
    // focus ring are drawn.
    if (!bare) {
        const QColor fill = !on ? c.surfaceSunken : s.pressed ? c.surfaceSunken : s.hovered ? c.surfaceHover : c.surface;
        T1Paint::box(p, r, 10, w.transition(0, fill), w.transition(1, on ? c.borderStrong : c.border), 1);
    }
    const QColor ink = !on ? c.textDisabled : danger ? bad.ink : c.text;
    T1Paint::icon(p, r, glyph, 20, ink);
    if (s.focused)
        T1Paint::focusRing(p, r.adjusted(-2, -2, 2, 2), 12, t1(&w));
}

} // namespace

T1OrderLine::T1OrderLine(const T1OrderLineArgs& args, QWidget* parent)
    : QWidget(parent)
    , m_args(args)
{
    // The group starts without a name; sync() at the end of the constructor gives it the spoken
    // one.
    T1A11y::set(this, QAccessible::Grouping, QString());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    m_body = new T1PosPressable(this);
    m_body->setObjectName(QLatin1String(keys::LineBody));
    m_body->setFocusable(true);
    m_body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_body->setPainter([this](QPainter& p, const T1PosPressable& w, const T1PressState& s) {
        const T1Palette c = t1c(&w);
        const T1Typography type = t1Type(&w);
        const bool rtl = w.layoutDirection() == Qt::RightToLeft;
        if (s.hovered || s.pressed)
            T1Paint::box(p, w.rect(), 8, s.pressed ? c.surfaceSunken : c.surfaceHover);
        QString total;
        // A total that cannot be formatted is shown as the caller gave it, so an exception never
        // leaves the painter. spokenName() falls back the same way.
        try {
            total = t1Format(&w).money(m_args.lineTotal);
        } catch (const T1FormatError&) {
            total = m_args.lineTotal;
        }
        const QFont totalFont = T1Paint::font(T1Typography::numeric(type.label), 15, 600);
        const qreal totalW = T1AmountPaint::width(total, totalFont) + 2;
        T1AmountPaint::draw(p, QRectF(rtl ? 0 : w.width() - totalW, 0, totalW, 22), total, totalFont, c.text,
                            Qt::AlignLeft);
        // The name, details and note share what the total leaves, less a 12 px gap. In a 296 px
        // body with totalW 60, textW is 224 and the text starts at 0, or at 72 in a right-to-left
        // layout.
        const qreal textW = w.width() - totalW - 12;
        const qreal x = rtl ? totalW + 12 : 0;
        const QFont nameFont = T1Paint::font(type.label, 14, 500);
        const qreal lh = 21;
        // Name on up to two lines.
        p.save();
        p.setFont(nameFont);
        p.setPen(c.text);
        const QFontMetricsF fm(nameFont);
        const int nameLines = nameWidth(nameFont) > textW ? 2 : 1;
        QString name = m_args.name;
        // The cut is measured against both lines together, less two average characters, because
        // wrapping at words can leave part of the first line empty. With textW 200 and an average
        // of 7 px, the text is elided at 386 px.
        if (nameLines == 2) {
            // Wrap by words; cut the rest of the second line.
            p.drawText(QRectF(x, 0, textW, 2 * lh), int(Qt::AlignLeading | Qt::AlignTop) | Qt::TextWordWrap,
                       fm.elidedText(name, Qt::ElideRight, textW * 2 - fm.averageCharWidth() * 2));
        } else {
            p.drawText(QRectF(x, 0, textW, lh), Qt::AlignLeading | Qt::AlignVCenter, name);
        }
        p.restore();
        // From here each part takes the height bodyHeight() counts for it: 21 per name line, 18
        // for the details, 18 for the note. Change them in both places.
        qreal y = nameLines * lh;
        const QFont small = T1Paint::font(type.caption);
        if (!m_args.details.isEmpty()) {
            T1Paint::line(p, QRectF(x, y, textW, 18), m_args.details.join(QStringLiteral(" · ")), small, c.textSecondary);
            y += 18;
        }
        if (!m_args.note.isEmpty()) {
            const QColor warn = t1Status(&w).warn.ink;
            T1Paint::icon(p, QRectF(rtl ? x + textW - 16 : x, y, 16, 18), kNote, 14, warn);
            T1Paint::line(p, QRectF(rtl ? x : x + 20, y, textW - 20, 18), m_args.note, small, warn);
        }
        if (s.focused)
            T1Paint::focusRing(p, w.rect(), 8, t1(&w));
    });
    layout->addWidget(m_body);

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    m_first = new T1PosPressable(this);
    m_first->setObjectName(QLatin1String(keys::LineFirstKey));
    m_plus = new T1PosPressable(this);
    m_plus->setObjectName(QLatin1String(keys::LinePlus));
    m_remove = new T1PosPressable(this);
    m_remove->setObjectName(QLatin1String(keys::LineRemove));
    for (T1PosPressable* k : {m_first, m_plus, m_remove})
        k->setFocusable(true);
    // The glyph is asked for at each paint, so the key turns from minus to bin with a plain
    // update(). The danger ink follows the same test.
    m_first->setPainter([this](QPainter& p, const T1PosPressable& w, const T1PressState& s) {
        stepKey(p, w, s, firstGlyph(), firstGlyph() == kBin, false);
    });
    m_plus->setPainter([](QPainter& p, const T1PosPressable& w, const T1PressState& s) { stepKey(p, w, s, kPlus, false, false); });
    m_remove->setPainter([](QPainter& p, const T1PosPressable& w, const T1PressState& s) { stepKey(p, w, s, kBin, true, true); });
    m_quantity = new T1Text(QString(), [](const QWidget* w) { return T1Typography::numeric(t1Type(w).label).withWeight(600); },
                            [](const QWidget* w) { return t1c(w).text; }, this);
    // Keeps a text such as "1.250 kg" in its order when the layout runs right to left.
    static_cast<T1Text*>(m_quantity)->setForceLeftToRight(true);
    static_cast<T1Text*>(m_quantity)->setAlignment(Qt::AlignCenter);
    m_quantity->setMinimumWidth(40);
    row->addWidget(m_first);
    row->addWidget(m_quantity);
    row->addWidget(m_plus);
    row->addStretch(1);
    row->addWidget(m_remove);
    layout->addLayout(row);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sync();
}

void T1OrderLine::setArgs(const T1OrderLineArgs& args)
{
    m_args = args;
    sync();
}

// A line with a quantity text is never at its minimum, whatever its quantity says: it keeps the
// minus and, with onRemove, the trailing bin.
bool T1OrderLine::atMinimum() const
{
    return m_args.quantity <= 1 && !m_args.quantityText;
}

char16_t T1OrderLine::firstGlyph() const
{
    return atMinimum() && m_args.onRemove ? kBin : kMinus;
}

QString T1OrderLine::shownQuantity() const
{
    return m_args.quantityText ? *m_args.quantityText : t1Format(this).number(std::int64_t(m_args.quantity));
}

// isHidden() reads the key's own flag, so the answer is right even before the window is shown,
// when isVisible() would still be false.
T1PosPressable* T1OrderLine::trailingRemove() const
{
    return m_remove->isHidden() ? nullptr : m_remove;
}

// Holds one measurement, taken again when the name or font differs; -1 marks that none was taken
// yet. bodyHeight() and the body painter ask for the same label font at 14 and 500, so they can
// share it.
qreal T1OrderLine::nameWidth(const QFont& font) const
{
    if (m_nameWidth < 0 || m_measuredName != m_args.name || m_measuredFont != font) {
        m_measuredName = m_args.name;
        m_measuredFont = font;
        m_nameWidth = QFontMetricsF(font).horizontalAdvance(m_args.name);
    }
    return m_nameWidth;
}

// Allows 120 px for the total instead of measuring it. At width 296 a name wider than 176 px gets
// two lines; with details and a note that makes 42 + 18 + 18 = 78.
int T1OrderLine::bodyHeight(int width) const
{
    const int lines = nameWidth(T1Paint::font(t1Type(this).label, 14, 500)) > width - 120 ? 2 : 1;
    return lines * 21 + (m_args.details.isEmpty() ? 0 : 18) + (m_args.note.isEmpty() ? 0 : 18);
}

QString T1OrderLine::contextKey() const
{
    return t1Format(this).language() + (t1(this).touch ? QStringLiteral("/touch") : QString());
}

void T1OrderLine::sync()
{
    // Records what the texts and key sizes are made for, so that changeEvent() can tell whether a
    // new parent calls for another sync().
    m_syncedFor = contextKey();
    const int key = t1(this).touch ? 56 : 48;
    for (T1PosPressable* k : {m_first, m_plus, m_remove})
        k->setFixedSize(key, key);
    const QString name = m_args.name;
    const QString removeLabel = t1TrFill(this, QStringLiteral("حذف {0}"), QStringLiteral("Remove {0}"), {name});
    const QString decLabel = t1Tr(this, QStringLiteral("إنقاص الكمية"), QStringLiteral("Decrease quantity"));
    const QString incLabel = t1Tr(this, QStringLiteral("زيادة الكمية"), QStringLiteral("Increase quantity"));
    const bool min = atMinimum();
    // The first key takes over removal here, and the trailing bin is hidden below under the same
    // condition, so the line never shows two bins.
    if (min && m_args.onRemove) {
        m_first->setOnTap(m_args.onRemove);
        m_first->setLabel(removeLabel);
    } else {
        // At the minimum onDecrease is withheld, so this key cannot step the quantity below 1.
        m_first->setOnTap(min ? std::function<void()>() : m_args.onDecrease);
        m_first->setLabel(decLabel);
    }
    m_first->setTip(m_first->label());
    m_plus->setOnTap(m_args.onIncrease);
    m_plus->setLabel(incLabel);
    m_plus->setTip(incLabel);
    m_remove->setVisible(m_args.onRemove && !min);
    m_remove->setOnTap(m_args.onRemove);
    m_remove->setLabel(removeLabel);
    m_remove->setTip(removeLabel);
    m_body->setOnTap(m_args.onEdit);
    m_body->setLabel(m_args.onEdit ? t1TrFill(this, QStringLiteral("تعديل {0}"), QStringLiteral("Edit {0}"), {name}) : name);
    // The 24 is the layout's two 12 px side margins. Widths under 320 count as 320, so the height
    // is worked out for a body of at least 296 px.
    m_body->setFixedHeight(bodyHeight(std::max(width(), 320) - 24));
    static_cast<T1Text*>(m_quantity)->setText(shownQuantity());
    T1A11y::setName(this, spokenName());
    // The painters draw from m_args, which the keys know nothing about: a new total or note shows
    // only because of this explicit repaint.
    for (T1PosPressable* k : {m_first, m_plus, m_remove, m_body})
        k->update();
}

QString T1OrderLine::spokenName() const
{
    // What the line shows, in its order: name and quantity, the total, then
    // the details (options, seat, course, status) and the note.
    const bool ar = t1IsAr(this);
    const QString comma = ar ? QStringLiteral("، ") : QStringLiteral(", ");
    QString total;
    try {
        total = t1Format(this).money(m_args.lineTotal);
    } catch (const T1FormatError&) {
        total = m_args.lineTotal;
    }
    QStringList parts{t1TrFill(this, QStringLiteral("{0}، الكمية {1}"), QStringLiteral("{0}, quantity {1}"),
                               {m_args.name, shownQuantity()}),
                      total + QLatin1Char(' ') + t1Tr(this, QStringLiteral("ريال"), QStringLiteral("SAR"))};
    for (const QString& detail : m_args.details) {
        // An empty detail would leave two separators in a row in the spoken text.
        if (!detail.isEmpty())
            parts.append(detail);
    }
    if (!m_args.note.isEmpty())
        parts.append(m_args.note);
    return parts.join(comma);
}

void T1OrderLine::setMarked(bool marked)
{
    // Setting the same state again neither announces the selection nor repaints.
    if (marked == m_marked)
        return;
    m_marked = marked;
    T1A11y::setSelected(this, marked);
    update();
}

void T1OrderLine::paintEvent(QPaintEvent*)
{
    // An unmarked line paints no background, so whatever lies behind it shows through.
    if (!m_marked)
        return;
    const T1Palette c = t1c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // For a 100 by 60 line the fill is 96 by 56 at (2, 2). The 4 px bar then runs from y 8 for 44
    // px, at x 2, or at x 94 in a right-to-left layout.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    T1Paint::box(p, r, 10, c.selected);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    T1Paint::box(p, QRectF(rtl ? r.right() - 4 : r.left(), r.top() + 6, 4, r.height() - 12), 2, c.primary);
}

void T1OrderLine::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new parent matters only when it words the line differently (another
    // language, another key size): a line placed in its list keeps its
    // texts and its pixels.
    if (event->type() == QEvent::LocaleChange
        || (event->type() == QEvent::ParentChange && contextKey() != m_syncedFor))
        sync();
}

} // namespace t1ui
