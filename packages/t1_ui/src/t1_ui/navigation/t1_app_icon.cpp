/*
 * Paints a square icon whose lengths are fixed fractions of the side given at construction,
 * rounded to whole pixels. The square fills the smaller dimension of the widget, and the word and
 * dot are drawn as one centred group that shrinks if it would crowd the square. The accessible
 * name is set once from the constructor and again when the locale or the parent changes.
 */
#include "t1_ui/navigation/t1_app_icon.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_palette.h"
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
    // QFont rejects a pixel size of 0 or less, so a tiny icon is held at 1.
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

T1AppIcon::T1AppIcon(qreal side, T1AppIconVariant variant, QWidget* parent)
    : QWidget(parent)
    , m_side(side)
    , m_variant(variant)
{
    T1A11y::set(this, QAccessible::Graphic, QString());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A null event means the first run: it sets the name and skips the base class.
    changeEvent(nullptr);
}

int T1AppIcon::dotFor(qreal side)
{
    // Side 48 gives 4.224, so 4; side 24 gives 2.112, which rounds to 2 and is raised to 3.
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
    // The group may take up to 90% of the side. It is scaled down past that and never scaled up.
    const qreal scale = std::min<qreal>(1, total > 0 ? side * 0.9 / total : 1);
    // With the origin at the centre, scaling keeps the group centred, and the positions below are
    // measured from the middle.
    p.translate(side / 2, side / 2);
    p.scale(scale, scale);
    // Right to left: the dot on the right, the word on its left.
    const qreal left = -total / 2;
    // Centres the text's height on the origin: ascent 20 and descent 6 give a baseline of 7, so
    // the text runs from -13 to 13.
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
