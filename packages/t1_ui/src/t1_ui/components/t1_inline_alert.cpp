/*
 * Shows a toned message box: the text and optional link are child widgets, while the box and icon
 * are painted directly. heightForWidth and place each work out the same column widths, so a change
 * to a margin or to the 420 breakpoint must reach both, and the breakpoint also linkBelow. Setters
 * that change the text or link place the children at the current width and then announce new
 * geometry; a resize places them again and adjusts the minimum height.
 */
#include "t1_ui/components/t1_inline_alert.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/navigation/t1_pressable.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_keys.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace t1ui {

namespace {

// Pixels. Without a link beside it the text loses 14 + 20 + 10 + 4 + 10 = 58, so a 480 wide alert
// leaves it 422.
constexpr int kStart = 14, kEnd = 10, kTopBottom = 12, kIcon = 20, kIconGap = 10, kTrail = 4;

} // namespace

T1InlineAlert::T1InlineAlert(T1ToneName tone, const QString& message, char16_t icon, QWidget* parent)
    : QWidget(parent)
    , m_tone(tone)
    , m_icon(icon)
{
    // The ink callback reads m_tone each time it is called, so setTone need not hand the text a
    // new colour.
    m_text = new T1Text(
        message,
        [](const QWidget* w) {
            T1TextStyle s = t1Type(w).body;
            s.size = 13.5;
            s.weight = 500;
            s.lineHeight = 1.5;
            return s;
        },
        [this](const QWidget* w) { return t1Status(w).tone(m_tone).ink; }, this);
    m_text->setMaxLines(20);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // Has to come after m_text is created, because setTone reads message() from it.
    setTone(tone);
}

void T1InlineAlert::setTone(T1ToneName tone)
{
    m_tone = tone;
    T1A11y::set(this, QAccessible::Grouping, message());
    T1A11y::setLive(this, tone == T1ToneName::bad);
    update();
}

void T1InlineAlert::setMessage(const QString& message)
{
    m_text->setText(message);
    T1A11y::setName(this, message);
    place(width());
    updateGeometry();
}

QString T1InlineAlert::message() const
{
    return m_text->text();
}

void T1InlineAlert::setAction(const QString& label, std::function<void()> action)
{
    m_linkLabel = label;
    // A link needs both a label and a callable action; a call lacking either removes the existing
    // link.
    const bool show = !label.isEmpty() && bool(action);
    if (!show) {
        // A pointer obtained earlier from link() is invalid from here on.
        delete m_link;
        m_link = nullptr;
    } else {
        if (!m_link) {
            m_link = new T1Pressable({}, {}, this);
            m_link->setObjectName(QLatin1String(keys::AlertAction));
            T1A11y::set(m_link, QAccessible::Link, label);
            m_link->show();
        }
        m_link->setLabel(label);
        m_link->setOnPressed(std::move(action));
        // Label and tone are read through this at paint time, so later changes show without a new
        // builder. The link is a child of the alert and does not outlive the captured pointer.
        m_link->setBuilder([this](QPainter& p, const T1Pressable& w, const T1TapState& s) {
            QFont f = T1Paint::font(t1Type(&w).label);
            f.setUnderline(true);
            const QColor ink = s.hovered ? t1c(&w).text : t1Status(&w).tone(m_tone).ink;
            T1Paint::line(p, QRectF(w.rect()).adjusted(2, 0, -2, 0), m_linkLabel, f, ink, int(Qt::AlignCenter));
            if (s.focused)
                T1Paint::focusRing(p, w.rect(), 4, t1(&w));
        });
        m_link->setPreferredSize(linkSize());
    }
    // The alert's width may not change here, so no resize event can be relied on to place the
    // link.
    place(width());
    updateGeometry();
}

T1Pressable* T1InlineAlert::link() const
{
    return m_link;
}

QSize T1InlineAlert::linkSize() const
{
    const T1TextStyle s = t1Type(this).label;
    // The 4 extra pixels pay for the 2 the link's builder trims from each side, leaving the label
    // its full measured width.
    return QSize(int(std::ceil(T1Paint::width(m_linkLabel, s.font()))) + 4, int(std::ceil(s.size * 1.5)));
}

QSize T1InlineAlert::sizeHint() const
{
    const int w = 480;
    return QSize(w, heightForWidth(w));
}

int T1InlineAlert::heightForWidth(int width) const
{
    // With a 60 wide link, a width of 420 leaves the text 420 - 58 - 70 = 292. At 419 the link
    // drops below, the text gets 361 and the height grows by 6 plus the link's height.
    const bool below = width < 420;
    const int linkW = m_link && !below ? linkSize().width() + 10 : 0;
    const int textW = std::max(1, width - kStart - kIcon - kIconGap - kTrail - kEnd - linkW);
    // The icon is painted one pixel low, so the content is at least 21 high even if the text is
    // shorter.
    int h = std::max(m_text->heightForWidth(textW), kIcon + 1);
    if (m_link && below)
        h += 6 + linkSize().height();
    return h + 2 * kTopBottom;
}

void T1InlineAlert::place(int width)
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool below = width < 420;
    const QSize ls = m_link ? linkSize() : QSize();
    const int linkW = m_link && !below ? ls.width() + 10 : 0;
    const int textW = std::max(1, width - kStart - kIcon - kIconGap - kTrail - kEnd - linkW);
    const int textH = m_text->heightForWidth(textW);
    const int startX = kStart + kIcon + kIconGap;
    // Positions are worked out left to right and flipped here: at width 480, a 422 wide text at x
    // 44 moves to 480 - 44 - 422 = 14.
    auto mirror = [&](int x, int w) { return rtl ? width - x - w : x; };
    m_text->setGeometry(mirror(startX, textW), kTopBottom, textW, textH);
    if (m_link) {
        if (below)
            m_link->setGeometry(mirror(startX, ls.width()), kTopBottom + textH + 6, ls.width(), ls.height());
        else
            m_link->setGeometry(mirror(startX + textW + 10, ls.width()), kTopBottom, ls.width(), ls.height());
    }
}

void T1InlineAlert::resizeEvent(QResizeEvent*)
{
    place(width());
    // The height follows the width (the link moves under a narrow message);
    // a minimum height carries that through any layout.
    const int h = heightForWidth(width());
    // Raising the minimum can make the layout resize the alert again; the comparison lets that
    // settle once the height fits.
    if (minimumHeight() != h) {
        setMinimumHeight(h);
        updateGeometry();
    }
}

void T1InlineAlert::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A direction change keeps the size, so resizeEvent would not mirror the children.
    if (event->type() == QEvent::LayoutDirectionChange)
        place(width());
}

void T1InlineAlert::paintEvent(QPaintEvent*)
{
    const T1Tone tone = t1Status(this).tone(m_tone);
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    T1Paint::box(p, rect(), 12, tone.soft, tone.border, 1);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The icon sits one pixel below the first line's top, centred on its line.
    const qreal lineH = 13.5 * 1.5;
    // The line is 20.25 high, so the icon's top is 12 + 1 + 0.125 = 13.125.
    const QRectF iconBox(rtl ? width() - kStart - kIcon : kStart, kTopBottom + 1 + (lineH - kIcon) / 2, kIcon, kIcon);
    T1Paint::icon(p, iconBox, m_icon, kIcon, tone.ink);
}

} // namespace t1ui
