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
    changeEvent(nullptr);
}

T1Logo::Dot T1Logo::dotFor(qreal size, bool arabic)
{
    if (arabic)
        return {std::max(3, lenOf(0.207, size)), lenOf(0.19, size), lenOf(0.17, size)};
    return {std::max(3, lenOf(0.24, size)), lenOf(0.17, size), lenOf(0.19, size)};
}

bool T1Logo::isArabic() const
{
    return t1IsAr(this);
}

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
    const qreal scale = std::min<qreal>(1, natural > 0 ? width() / natural : 1);
    const QFontMetricsF fm(first);

    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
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
    p.drawEllipse(QRectF(dotX, bottom - d.raise - d.diameter, d.diameter, d.diameter));
}

void T1Logo::changeEvent(QEvent* event)
{
    if (event)
        QWidget::changeEvent(event);
    if (!event || event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange) {
        T1A11y::setName(this, isArabic() ? QStringLiteral("تافلو ون") : QStringLiteral("Tavlo One"));
        updateGeometry();
    }
}

T1AppIcon::T1AppIcon(qreal side, T1AppIconVariant variant, QWidget* parent)
    : QWidget(parent)
    , m_side(side)
    , m_variant(variant)
{
    T1A11y::set(this, QAccessible::Graphic, QString());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    changeEvent(nullptr);
}

int T1AppIcon::dotFor(qreal side)
{
    return std::max(3, lenOf(0.088, side));
}

int T1AppIcon::gapFor(qreal side)
{
    return std::max(2, lenOf(0.07, side));
}

QSize T1AppIcon::sizeHint() const
{
    const int s = int(std::lround(m_side));
    return QSize(s, s);
}

void T1AppIcon::paintEvent(QPaintEvent*)
{
    // The icon is the brand's own artwork: the same colours in every mode,
    // taken from the light palette (brand square = accent, dot = text).
    const T1Palette& brand = T1Palette::light();
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal side = std::min(width(), height());
    T1Paint::box(p, QRectF(0, 0, side, side), lenOf(0.225, m_side), brand.accent);
    const QFont f = wordFont(lenOf(0.42, m_side), 400);
    const QFontMetricsF fm(f);
    const QString word = QStringLiteral("ون");
    const int dot = dotFor(m_side);
    const int gap = gapFor(m_side);
    const qreal ww = fm.horizontalAdvance(word);
    const qreal total = ww + gap + dot;
    const qreal scale = std::min<qreal>(1, total > 0 ? side * 0.9 / total : 1);
    p.translate(side / 2, side / 2);
    p.scale(scale, scale);
    // Right to left: the dot on the right, the word on its left.
    const qreal left = -total / 2;
    const qreal baseline = (fm.ascent() - fm.descent()) / 2;
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QPointF(left, baseline), word);
    p.setPen(Qt::NoPen);
    p.setBrush(brand.text);
    p.drawEllipse(QRectF(left + ww + gap, baseline - lenOf(0.08, m_side) - dot, dot, dot));
}

void T1AppIcon::changeEvent(QEvent* event)
{
    if (event)
        QWidget::changeEvent(event);
    if (!event || event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange)
        T1A11y::setName(this, t1Tr(this, QStringLiteral("تافلو ون — نقاط البيع"), QStringLiteral("Tavlo One POS")));
}

} // namespace t1ui
