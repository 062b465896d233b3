/*
 * Frames a given input widget, placing it between an optional glyph and an optional trailing
 * control, and paints the border according to focus and hover. Child positions are computed by
 * place(), which runs on resize, on a direction change and when the trailing control is replaced.
 * Focus belongs to the input, so the frame watches the input's events to know when to repaint.
 */
#include "t1_ui/forms/t1_input_box.h"

#include "t1_ui/forms/t1_control_height.h"
#include "t1_ui/foundation/t1_motion.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QPainter>

namespace t1ui {

namespace {
constexpr int kInset = 12, kGlyph = 18, kGap = 8;
}

T1InputBox::T1InputBox(QWidget* input, char16_t leadingGlyph, QWidget* parent)
    : QWidget(parent)
    , m_input(input)
    , m_glyph(leadingGlyph)
    , m_fade(new T1Fade(this, 120))
{
    // The input must not be null; it becomes a child, so Qt deletes it together with the box.
    input->setParent(this);
    input->installEventFilter(this);
    setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void T1InputBox::setTrailing(QWidget* trailing)
{
    // Setting the same control again must stop here, or the code below would schedule the widget
    // being kept for deletion.
    if (m_trailing == trailing)
        return;
    // Deferred deletion lets a trailing control be replaced from within its own click handler.
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = trailing;
    if (trailing) {
        trailing->setParent(this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        trailing->show();
    }
    place();
}

bool T1InputBox::isFocused() const
{
    return m_input->hasFocus();
}

QSize T1InputBox::sizeHint() const
{
    return QSize(320, t1ControlHeight(this));
}

QSize T1InputBox::minimumSizeHint() const
{
    return QSize(120, t1ControlHeight(this));
}

void T1InputBox::place()
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int h = height();
    const int trailW = m_trailing ? m_trailing->sizeHint().width() : 0;
    // No leading glyph (0): the input starts at the inset.
    const int start = kInset + (m_glyph ? kGlyph + kGap : 0);
    const int end = kInset + (m_trailing ? trailW + kGap : 0);
    // At width 320 with a glyph and a trailing control 24 wide, start is 38 and end is 44, which
    // leaves 238 for the input. The clamp keeps the width from going negative in a narrow box.
    const int inputW = std::max(0, width() - start - end);
    const int inputH = std::min(h - 4, m_input->sizeHint().height());
    // Positions are worked out left to right and flipped here: the trailing control at x 284 in
    // that example moves to 12 in a right-to-left layout.
    auto mirror = [&](int x, int w) { return rtl ? width() - x - w : x; };
    m_input->setGeometry(mirror(start, inputW), (h - inputH) / 2, inputW, inputH);
    if (m_trailing) {
        const QSize ts = m_trailing->sizeHint();
        m_trailing->setGeometry(mirror(width() - kInset - ts.width(), ts.width()), (h - ts.height()) / 2, ts.width(),
                                ts.height());
    }
}

void T1InputBox::resizeEvent(QResizeEvent*)
{
    place();
}

void T1InputBox::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A direction change does not resize the box, so the children have to be placed again here.
    if (event->type() == QEvent::LayoutDirectionChange)
        place();
}

void T1InputBox::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void T1InputBox::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void T1InputBox::mousePressEvent(QMouseEvent*)
{
    m_input->setFocus(Qt::MouseFocusReason);
}

bool T1InputBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_input && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The event is only observed; passing it on lets the input still handle its own focus change.
    return QWidget::eventFilter(watched, event);
}

void T1InputBox::paintEvent(QPaintEvent*)
{
    const T1Tokens tokens = t1(this);
    const T1Palette& c = tokens.palette;
    const bool focused = isFocused();
    const QColor border = m_fade->color(0, focused ? c.focus : m_hovered ? c.textMuted : c.borderStrong);
    const QColor glow = m_fade->color(1, focused ? c.selection : QColor(Qt::transparent));
    const qreal bw = tokens.mode == T1Mode::highContrast ? 1.5 : 1;
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    const QRectF r = rect();
    T1Paint::box(p, r, 8, c.surface);
    // The glow a focused frame casts, kept inside the widget.
    T1Paint::box(p, r, 8, QColor(), glow, 3 + bw);
    T1Paint::box(p, r, 8, QColor(), border, bw);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (!m_glyph)
        return;
    // Uses the same inset and glyph width as place(): from the left the glyph spans 12 to 30 and
    // the input starts at 38.
    const QRectF glyphBox(rtl ? width() - kInset - kGlyph : kInset, 0, kGlyph, height());
    T1Paint::icon(p, glyphBox, m_glyph, kGlyph, c.textMuted);
}

} // namespace t1ui
