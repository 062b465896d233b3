/*
 * Shows a row of exclusive choices and reports the one the user picks, without selecting it
 * itself. A tap or an arrow key ends in choose(), which only calls the callback; the selection
 * moves when setValue() is called with the new value. m_buttons and m_segments run in parallel,
 * one button per segment in the same order, and the selection is always derived by comparing
 * m_value with the segment values. setValue() refreshes the buttons' state and tap handlers, while
 * place() alone decides their geometry.
 */
#include "t1_ui/forms/t1_segmented.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_keys.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace t1ui {

namespace {
// kInner is the margin at both ends of the track, kGap the space between segments, kSide the
// padding on each side of a segment's content and kIconGap the space between icon and label.
constexpr int kInner = 3, kGap = 2, kSide = 12, kIcon = 16, kIconGap = 6;
}

T1Segmented::T1Segmented(const QVariant& value, const QList<T1Segment>& segments,
                         std::function<void(const QVariant&)> onChanged, int height, bool expand, QWidget* parent)
    : QWidget(parent)
    , m_value(value)
    , m_segments(segments)
    , m_onChanged(std::move(onChanged))
    , m_height(height)
    , m_expand(expand)
{
    setFocusPolicy(Qt::StrongFocus);
    T1A11y::set(this, QAccessible::PageTabList, QString());
    setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (int i = 0; i < m_segments.size(); ++i) {
        auto* b = new T1PosPressable(this);
        b->setObjectName(QLatin1String(keys::SegmentPrefix) + QString::number(i));
        b->setLabel(m_segments[i].label);
        // The painter looks up the selection and the colours each time it runs, so a changed value
        // needs a repaint but no new painter.
        b->setPainter([this, i](QPainter& p, const T1PosPressable& w, const T1PressState& s) {
            const T1Palette c = t1c(&w);
            const bool selected = i == selectedIndex();
            const QRectF r = w.rect();
            if (selected) {
                T1Paint::box(p, r.translated(0, 1), 6, QColor(0, 0, 0, 20)); // faint shadow, 8 %
                T1Paint::box(p, r, 6, c.surface, c.border, 1);
            } else if (s.hovered) {
                T1Paint::box(p, r, 6, c.surfaceHover);
            }
            const QColor ink = !m_segments[i].enabled ? c.textDisabled : selected ? c.text : c.textSecondary;
            const QFont f = T1Paint::font(t1Type(&w).label);
            const T1Segment& seg = m_segments[i];
            const qreal iconW = seg.icon ? kIcon + kIconGap : 0;
            // The label gives way when space is short; icon and padding keep their size. With an
            // icon and a 40 wide label in a segment 86 wide, iconW is 22, textW 40, total 62 and
            // x0 12: left to right the icon starts at 12 and the label at 34, right to left the
            // label starts at 12 and the icon at 58.
            const qreal textW = std::min(T1Paint::width(seg.label, f), r.width() - 2 * kSide - iconW);
            const qreal total = iconW + textW;
            const bool rtl = w.layoutDirection() == Qt::RightToLeft;
            const qreal x0 = (r.width() - total) / 2;
            if (seg.icon)
                T1Paint::icon(p, QRectF(rtl ? x0 + total - kIcon : x0, 0, kIcon, r.height()), seg.icon, kIcon, ink);
            T1Paint::line(p, QRectF(rtl ? x0 : x0 + iconW, 0, textW, r.height()), seg.label, f, ink,
                          int(Qt::AlignCenter));
        });
        m_buttons.append(b);
    }
    // Comes after the loop because it walks m_buttons to give each one its state and tap handler.
    setValue(value);
}

void T1Segmented::setValue(const QVariant& value)
{
    m_value = value;
    const int sel = selectedIndex();
    for (int i = 0; i < m_buttons.size(); ++i) {
        T1PosPressable* b = m_buttons[i];
        b->setSelected(i == sel);
        const bool reacts = m_segments[i].enabled && m_onChanged;
        // The selected segment ignores taps, but stays enabled: a screen
        // reader reads it as the chosen one, not as one that cannot be chosen.
        std::function<void()> tap;
        // A disabled segment, or a control without a callback, passes on an empty function.
        if (reacts)
            tap = i == sel ? std::function<void()>([] {}) : std::function<void()>([this, i] { choose(i); });
        b->setOnTap(std::move(tap));
        b->setCursor(Qt::PointingHandCursor);
        if (m_singleChoice) {
            T1A11y::set(b, QAccessible::RadioButton, m_segments[i].label);
            T1A11y::setChecked(b, true, i == sel);
        }
    }
    update();
}

void T1Segmented::setSingleChoice(bool on)
{
    m_singleChoice = on;
    // Hands the present name back in, so that only the role changes.
    T1A11y::set(this, on ? QAccessible::Grouping : QAccessible::PageTabList, accessibleName());
    if (!on) {
        // setValue() writes the radio role only while the flag is on, so switching it off has to
        // undo role and checked state here.
        for (T1PosPressable* b : std::as_const(m_buttons)) {
            T1A11y::set(b, QAccessible::Button, b->label());
            T1A11y::setChecked(b, false, false);
        }
    }
    setValue(m_value);
}

int T1Segmented::selectedIndex() const
{
    // The first match wins if two segments hold equal values; -1 means that no segment matches.
    for (int i = 0; i < m_segments.size(); ++i) {
        if (m_segments[i].value == m_value)
            return i;
    }
    return -1;
}

T1PosPressable* T1Segmented::segmentAt(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

int T1Segmented::segmentWidth(int index) const
{
    const T1Segment& s = m_segments[index];
    const QFont f = T1Paint::font(t1Type(this).label);
    // Rounded up so that a fraction of a pixel does not cut the label: 40.3 wide with an icon
    // gives 41 + 24 + 22 = 87.
    return int(std::ceil(T1Paint::width(s.label, f))) + 2 * kSide + (s.icon ? kIcon + kIconGap : 0);
}

QSize T1Segmented::sizeHint() const
{
    int w = 2 * kInner;
    for (int i = 0; i < m_segments.size(); ++i)
        w += segmentWidth(i) + (i > 0 ? kGap : 0);
    return QSize(w, m_height);
}

QSize T1Segmented::minimumSizeHint() const
{
    // Expanded segments may cut their labels, so only margins and padding count: three segments
    // need 6 + 3 * 24 = 78.
    return m_expand ? QSize(2 * kInner + int(m_segments.size()) * (2 * kSide), m_height) : sizeHint();
}

void T1Segmented::place()
{
    const int n = int(m_buttons.size());
    if (n == 0)
        return;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int segH = m_height - 8;
    const int y = (height() - segH) / 2;
    const qreal avail = width() - 2 * kInner - (n - 1) * kGap;
    qreal x = kInner;
    for (int i = 0; i < n; ++i) {
        const qreal w = m_expand ? avail / n : segmentWidth(i);
        // Both edges are rounded from the running position instead of rounding the width, so
        // errors do not add up. Three expanded segments in a width of 200 share 190 and land at 3
        // to 66, 68 to 132 and 134 to 197, which keeps the gaps at 2 and the end margin at 3.
        const int left = int(std::lround(x));
        const int right = int(std::lround(x + w));
        // Mirrors the position for right to left: in that example the first segment moves from 3
        // to 200 - 66 = 134.
        const int visualX = rtl ? width() - right : left;
        m_buttons[i]->setGeometry(visualX, y, right - left, segH);
        x += w + kGap;
    }
}

void T1Segmented::resizeEvent(QResizeEvent*)
{
    place();
}

void T1Segmented::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A change of direction does not resize the widget, so resizeEvent() would not place the
    // segments anew.
    if (event->type() == QEvent::LayoutDirectionChange)
        place();
}

void T1Segmented::paintEvent(QPaintEvent*)
{
    const T1Palette c = t1c(this);
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    const QRectF track(0, (height() - m_height) / 2.0, width(), m_height);
    T1Paint::box(p, track, 9, c.surfaceSunken, c.border, 1);
    if (hasFocus())
        T1Paint::focusRing(p, track, 9, t1(this));
}

void T1Segmented::choose(int index)
{
    if (index < 0 || index >= m_segments.size() || !m_onChanged)
        return;
    // The local copy keeps the function alive until it returns, even if the call destroys this
    // control and its member.
    auto cb = m_onChanged;
    cb(m_segments[index].value);
}

void T1Segmented::keyPressEvent(QKeyEvent* event)
{
    const int k = event->key();
    if (k != Qt::Key_Left && k != Qt::Key_Right) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // Right gives +1 left to right and -1 right to left; Left gives the reverse.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // On screen: right is the next segment in a left-to-right layout.
    const int step = (k == Qt::Key_Right) != rtl ? 1 : -1;
    const int next = selectedIndex() + step; // none selected: -1 + 1 = the first
    if (next < 0 || next >= m_segments.size())
        return;
    choose(next);
}

// Repaints because paintEvent() draws the focus ring from hasFocus().
void T1Segmented::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void T1Segmented::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace t1ui
