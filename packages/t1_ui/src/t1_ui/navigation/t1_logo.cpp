/*
 * Draws two words with a dot between them on one shared baseline, in the order of the current
 * language. naturalWidth adds up the same words, fonts and dot lengths that paintEvent uses; it
 * feeds both the size hint and the scale that fits the mark into a narrower box. The language is
 * looked up at each use and not stored, so a change of locale or parent only has to renew the
 * accessible name and ask for a new layout.
 */
#include "t1_ui/navigation/t1_logo.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace t1ui {

namespace {

QFont wordFont(qreal size, int weight)
{
    QFont f(T1Fonts::alexandria);
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(QFont::Weight(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.01 * size);
    return f;
}

int lenOf(qreal factor, qreal size)
{
    return int(std::lround(factor * size));
}

} // namespace

T1Logo::T1Logo(qreal size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
{
    T1A11y::set(this, QAccessible::Graphic, QString());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The null event sets the first name without reaching the base class.
    changeEvent(nullptr);
}

T1Logo::Dot T1Logo::dotFor(qreal size, bool arabic)
{
    // The values are diameter, raise and gap, in that order. At size 24 Arabic gives 5, 5 and 4,
    // and Latin 6, 4 and 5. Only the diameter has a lower limit.
    if (arabic)
        return {std::max(3, lenOf(0.207, size)), lenOf(0.19, size), lenOf(0.17, size)};
    return {std::max(3, lenOf(0.24, size)), lenOf(0.17, size), lenOf(0.19, size)};
}

bool T1Logo::isArabic() const
{
    return t1IsAr(this);
}

// The words and weights here must stay the same as in paintEvent, which places the word on the
// right by subtracting its width from this total. A difference would open or close the gap beside
// the dot.
qreal T1Logo::naturalWidth() const
{
    const bool ar = isArabic();
    const Dot d = dotFor(m_size, ar);
    return T1Paint::width(ar ? QStringLiteral("تافلو") : QStringLiteral("tavlo"), wordFont(m_size, 400))
           + T1Paint::width(ar ? QStringLiteral("ون") : QStringLiteral("one"), wordFont(m_size, 300)) + d.diameter
           + 2 * d.gap;
}

QSize T1Logo::sizeHint() const
{
    // Rounded up, so that a box of the hinted width does not scale the mark down for a lost
    // fraction.
    return QSize(int(std::ceil(naturalWidth())), int(std::ceil(QFontMetricsF(wordFont(m_size, 400)).height())));
}

void T1Logo::paintEvent(QPaintEvent*)
{
    const bool ar = isArabic();
    const T1Palette c = t1c(this);
    const Dot d = dotFor(m_size, ar);
    const QFont first = wordFont(m_size, 400);
    const QFont second = wordFont(m_size, 300);
    const QString w1 = ar ? QStringLiteral("تافلو") : QStringLiteral("tavlo");
    const QString w2 = ar ? QStringLiteral("ون") : QStringLiteral("one");
    const qreal natural = naturalWidth();
    // A mark 80 wide in a box of 60 is drawn at 0.75; in a box of 100 it stays at 1.
    const qreal scale = std::min<qreal>(1, natural > 0 ? width() / natural : 1);
    const QFontMetricsF fm(first);

    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The layout direction picks the edge the mark is held to, while the language picks the word
    // order, so the two can differ. Held right, a mark 80 wide in a box of 100 starts at 20.
    const bool startRight = layoutDirection() == Qt::RightToLeft;
    // Aligned to the start of the box, scaled about that edge.
    p.translate(startRight ? width() - natural * scale : 0, 0);
    p.scale(scale, scale);
    const qreal baseline = fm.ascent();
    const qreal w1w = T1Paint::width(w1, first);
    const qreal w2w = T1Paint::width(w2, second);
    // Latin reads left to right, Arabic right to left: the product word is
    // on the reading start side, then the dot, then "one".
    const qreal firstX = ar ? natural - w1w : 0;
    const qreal dotX = ar ? w2w + d.gap : w1w + d.gap;
    const qreal secondX = ar ? 0 : natural - w2w;
    p.setFont(first);
    p.setPen(c.text);
    p.drawText(QPointF(firstX, baseline), w1);
    p.setFont(second);
    p.setPen(c.textSecondary);
    p.drawText(QPointF(secondX, baseline), w2);
    // The brand dot: accent in light mode, the light palette's warm grey in
    // the dark modes.
    const QColor dot = t1(this).mode == T1Mode::light ? c.accent : T1Palette::light().extra4;
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    const qreal bottom = baseline; // the words sit on the baseline
    // The raise lies between the baseline and the lower edge of the dot, so the diameter is
    // subtracted as well to reach its top.
    p.drawEllipse(QRectF(dotX, bottom - d.raise - d.diameter, d.diameter, d.diameter));
}

void T1Logo::changeEvent(QEvent* event)
{
    if (event)
        QWidget::changeEvent(event);
    // The words differ in width between the languages, so the size hint has to be asked for again
    // along with the new name.
    if (!event || event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange) {
        T1A11y::setName(this, isArabic() ? QStringLiteral("تافلو ون") : QStringLiteral("Tavlo One"));
        updateGeometry();
    }
}

} // namespace t1ui
