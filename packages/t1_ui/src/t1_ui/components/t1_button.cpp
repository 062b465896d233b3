/*
 * Draws a push button on top of T1PosPressable, which supplies the press state and takes the tap
 * action. Setters such as setLabel and setLoading store a field and call sync(), which brings the
 * base class, size policy, spinner timer and layout into line with the fields. Painting asks
 * state() for the current state, gets its target colours from colorsFor and passes them through
 * fade() before drawing. sizeHint and paintContent each add up the icon or spinner, gap, label and
 * padding, so a change to those widths has to be made in both.
 */
#include "t1_ui/components/t1_button.h"

#include "t1_ui/foundation/t1_motion.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace t1ui {

T1ButtonMetrics T1ButtonMetrics::of(T1ButtonSize size)
{
    switch (size) {
    case T1ButtonSize::sm:
        return {32, 13, 12, 18};
    case T1ButtonSize::md:
        return {40, 14, 16, 18};
    case T1ButtonSize::lg:
        return {48, 15, 20, 20};
    case T1ButtonSize::pos:
        return {56, 17, 24, 24};
    }
    // A value outside the enumeration gets the same numbers as md.
    return {40, 14, 16, 18};
}

T1Button::T1Button(const QString& label, std::function<void()> onPressed, T1ButtonVariant variant,
                   T1ButtonSize size, QWidget* parent)
    : T1PosPressable(parent)
    , m_label(label)
    , m_onPressed(std::move(onPressed))
    , m_variant(variant)
    , m_size(size)
{
    setFocusable(true);
    setHighlightsAlways(true);
    setKeypadEnterActivates(false);
    // The initialiser list only fills this class's fields; the base class gets the action and the
    // label here.
    sync();
}

// A glyph of 0 means no icon, since measuring and painting test it for non-zero. sync() is not
// needed because nothing it hands on depends on the icon.
void T1Button::setIcon(char16_t glyph)
{
    m_icon = glyph;
    updateGeometry();
    update();
}

void T1Button::setLabel(const QString& label)
{
    m_label = label;
    sync();
}

void T1Button::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    sync();
}

void T1Button::setVariant(T1ButtonVariant variant)
{
    m_variant = variant;
    sync();
}

void T1Button::setSize(T1ButtonSize size)
{
    m_size = size;
    sync();
}

void T1Button::setLoading(bool loading)
{
    m_loading = loading;
    sync();
}

void T1Button::setExpand(bool expand)
{
    m_expand = expand;
    sync();
}

void T1Button::setIconOnly(bool iconOnly)
{
    m_iconOnly = iconOnly;
    sync();
}

void T1Button::setAutofocus(bool autofocus)
{
    // Read only at the first show, so a change after that has no effect.
    m_autofocus = autofocus;
}

void T1Button::setTooltip(const QString& tooltip)
{
    setTip(tooltip);
}

void T1Button::sync()
{
    // A loading button keeps its action for later but takes no input now.
    setOnTap(m_loading ? std::function<void()>() : m_onPressed);
    // The base class must be named: a plain setLabel would call this class's own, which calls
    // sync() again without end.
    T1PosPressable::setLabel(m_label);
    // An icon-only button stays fixed even when asked to expand, which keeps it square.
    setSizePolicy(m_expand && !m_iconOnly ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The timer is made the first time the button loads, then kept as a child and reused.
    if (m_loading && !m_spin) {
        m_spin = new QTimer(this);
        m_spin->setInterval(16);
        connect(m_spin, &QTimer::timeout, this, [this] {
            // Each tick of 16 ms turns the arc by 360 × 16 / 900 = 6.4 degrees, one full turn in
            // 900 ms. The remainder keeps the angle below 360.
            m_spinAngle = std::fmod(m_spinAngle + 360.0 * 16 / 900, 360.0);
            update();
        });
    }
    if (m_spin) {
        // With motion switched off the arc is still painted, but stands still. The setting is
        // looked at only when sync() runs.
        if (m_loading && T1Motion::enabled())
            m_spin->start();
        else
            m_spin->stop();
    }
    updateGeometry();
    update();
}

// The order of the tests is the priority: a loading button reports loading even without an action,
// and one that is both pressed and focused reports pressed, so it shows no focus ring meanwhile.
T1ButtonState T1Button::state() const
{
    if (m_loading)
        return T1ButtonState::loading;
    // A button under a disabled panel takes no input either, and looks it.
    if (!m_onPressed || !isEnabled())
        return T1ButtonState::disabled;
    const T1PressState s = pressState();
    if (s.pressed)
        return T1ButtonState::pressed;
    if (s.focused)
        return T1ButtonState::focus;
    if (s.hovered)
        return T1ButtonState::hover;
    return T1ButtonState::idle;
}

qreal T1Button::cornerRadius() const
{
    return m_size == T1ButtonSize::pos ? 12 : 8;
}

T1ButtonColors T1Button::colorsFor(const QWidget* context, T1ButtonVariant variant, T1ButtonState state)
{
    const T1Palette c = t1c(context);
    const T1Tone bad = t1Status(context).bad;
    const QColor none = Qt::transparent;
    // Disabled is settled first for all variants, so the variant only decides whether a fill and a
    // border remain; a disabled link also loses its underline.
    if (state == T1ButtonState::disabled) {
        const bool clear = variant == T1ButtonVariant::ghost || variant == T1ButtonVariant::link
                           || variant == T1ButtonVariant::outline;
        const bool outlined = variant == T1ButtonVariant::secondary || variant == T1ButtonVariant::outline;
        return {clear ? none : c.surfaceSunken, outlined ? c.border : none, c.textDisabled, false};
    }
    // Loading and focus have no colours of their own and keep the idle look; the spinner and the
    // focus ring tell them apart.
    enum { idle, hover, pressed } look = idle;
    if (state == T1ButtonState::hover)
        look = hover;
    else if (state == T1ButtonState::pressed)
        look = pressed;
    auto pick = [&](const QColor& i, const QColor& h, const QColor& p) { return look == idle ? i : look == hover ? h : p; };
    switch (variant) {
    case T1ButtonVariant::primary:
        return {pick(c.primary, c.primaryHover, c.primaryPressed), none, c.onPrimary};
    case T1ButtonVariant::secondary:
        return {pick(c.surface, c.surfaceHover, c.surfaceSunken), c.borderStrong, c.text};
    case T1ButtonVariant::outline:
        return {pick(none, c.surfaceHover, c.surfaceSunken), c.accent, c.accentText};
    case T1ButtonVariant::ghost:
        return {pick(none, c.surfaceSunken, c.border), none, c.text};
    case T1ButtonVariant::danger: {
        const QColor darker = lerpColor(bad.solid, Qt::black, 0.12);
        return {pick(bad.solid, darker, darker), none, Qt::white};
    }
    case T1ButtonVariant::accent:
        return {pick(c.accent, c.accentHover, c.accentHover), none, c.onAccent};
    case T1ButtonVariant::link:
        return {none, none, look == pressed ? c.text : c.accentText, true};
    }
    return {};
}

// With an icon of 18, a label 60.4 wide and a padding of 16, the content is 18 + 8 + 60.4 = 86.4,
// rounded up to 87, and the width is 87 + 32 = 119. Rounding up keeps the last pixel of the label
// from being cut.
QSize T1Button::sizeHint() const
{
    const T1ButtonMetrics m = T1ButtonMetrics::of(m_size);
    if (m_iconOnly)
        return QSize(m.height, m.height);
    const QFont f = T1Paint::font(t1Type(this).label, m.fontSize);
    qreal w = 0;
    // The spinner takes the icon's place instead of standing beside it, so the width can change
    // when loading starts; this is why sync() calls updateGeometry().
    if (m_loading)
        w += 14;
    else if (m_icon)
        w += m.iconSize;
    if (!m_label.isEmpty()) {
        if (w > 0)
            w += 8;
        w += T1Paint::width(m_label, f);
    }
    const int pad = m_variant == T1ButtonVariant::link ? 2 : m.padding;
    return QSize(int(std::ceil(w)) + 2 * pad, m.height);
}

QSize T1Button::minimumSizeHint() const
{
    const T1ButtonMetrics m = T1ButtonMetrics::of(m_size);
    // A labelled button may shrink to twice its height but never asks for more than its hint: at
    // height 40, a hint of 119 gives 80 and a hint of 60 stays 60.
    return QSize(m_iconOnly ? m.height : std::min(sizeHint().width(), m.height * 2), m.height);
}

void T1Button::paintContent(QPainter& p, const T1PressState&)
{
    const T1ButtonState st = state();
    const T1ButtonColors target = colorsFor(this, m_variant, st);
    const QColor fill = fade()->color(0, target.fill);
    const QColor border = fade()->color(1, target.border);
    const QColor content = fade()->color(2, target.content);
    const T1ButtonMetrics m = T1ButtonMetrics::of(m_size);
    const QRectF r = rect();
    const qreal radius = cornerRadius();

    T1Paint::box(p, r, radius, fill, border, 1);
    if (st == T1ButtonState::focus)
        T1Paint::focusRing(p, r, radius, t1(this));

    const QFont f = T1Paint::font(t1Type(this).label, m.fontSize);
    const qreal lead = m_loading ? 14 : (m_icon ? m.iconSize : 0);
    const int pad = m_iconOnly ? 0 : (m_variant == T1ButtonVariant::link ? 2 : m.padding);
    const qreal labelW = m_iconOnly || m_label.isEmpty() ? 0 : T1Paint::width(m_label, f);
    const qreal avail = r.width() - 2 * pad;
    const qreal gap = lead > 0 && labelW > 0 ? 8 : 0;
    // When space is short the label gives way, not the icon: with 68 available, an icon of 18, a
    // gap of 8 and a label of 60 make 86, the total is cut to 68 and the label box gets 42.
    const qreal total = std::min(avail, lead + gap + labelW);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Content is centred; the lead item sits at the reading start.
    qreal x = r.left() + (r.width() - total) / 2;
    QRectF leadBox, labelBox;
    // Right to left, the lead item goes to the far end of the block. With x 10, total 86, lead 18
    // and gap 8, the lead starts at 78 and the label runs from 10 to 70.
    if (rtl) {
        leadBox = QRectF(x + total - lead, 0, lead, r.height());
        labelBox = QRectF(x, 0, total - lead - gap, r.height());
    } else {
        leadBox = QRectF(x, 0, lead, r.height());
        labelBox = QRectF(x + lead + gap, 0, total - lead - gap, r.height());
    }
    if (m_loading) {
        const QRectF sq(leadBox.center().x() - 7, leadBox.center().y() - 7, 14, 14);
        p.save();
        p.setPen(QPen(content, 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. Starting at
        // 90 puts the arc's start at the top, subtracting the angle turns it clockwise, and the
        // span of 270 leaves a quarter open. The square is drawn in by 1 because half of the pen's
        // width of 2 falls outside the path.
        p.drawArc(sq.adjusted(1, 1, -1, -1), int((90 - m_spinAngle) * 16), -270 * 16);
        p.restore();
    } else if (m_icon) {
        T1Paint::icon(p, leadBox, m_icon, m.iconSize, content);
    }
    if (labelW > 0) {
        QFont lf = f;
        // Set before drawing on a copy of the font; the label was measured without the underline.
        lf.setUnderline(target.underline);
        T1Paint::line(p, labelBox, m_label, lf, content, int(Qt::AlignCenter));
    }
}

void T1Button::showEvent(QShowEvent* event)
{
    T1PosPressable::showEvent(event);
    // Only the first show may take the focus, so hiding and showing the button again does not pull
    // it away from another widget. A button disabled at that moment does not get a second chance.
    if (!m_shown) {
        m_shown = true;
        if (m_autofocus && isEnabled())
            setFocus(Qt::OtherFocusReason);
    }
}

} // namespace t1ui
