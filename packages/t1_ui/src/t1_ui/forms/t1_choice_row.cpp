/*
 * Lays out and paints a row made of a control and one or two lines of text, while subclasses
 * supply the control's size, ring radius and look. sizeHint, controlRect and paintContent each
 * work out the text height from the same fonts and strings, so a change to the spacing in one must
 * be made in the others. Right-to-left layouts mirror the control and the text.
 */
#include "t1_ui/forms/t1_choice_row.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace t1ui {

T1ChoiceRow::T1ChoiceRow(QWidget* parent)
    : T1PosPressable(parent)
{
    setFocusable(true);
    setHighlightsAlways(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void T1ChoiceRow::setTexts(const QString& label, const QString& description)
{
    m_label = label;
    m_description = description;
    // The row is announced as one element, so both texts go into one spoken label.
    setLabel(description.isEmpty() ? label : label + QStringLiteral(", ") + description);
    // The size hint depends on the texts, so the layout has to ask for it again.
    updateGeometry();
    update();
}

int T1ChoiceRow::gap() const
{
    return t1(this).touch ? 12 : 10;
}

QFont T1ChoiceRow::labelFont() const
{
    return T1Paint::font(t1Type(this).body, t1(this).touch ? 16 : 13.5);
}

QFont T1ChoiceRow::descriptionFont() const
{
    return T1Paint::font(t1Type(this).caption);
}

QSize T1ChoiceRow::sizeHint() const
{
    const QSizeF cs = controlSize();
    const QFontMetricsF lf(labelFont()), df(descriptionFont());
    const qreal textW = std::max(lf.horizontalAdvance(m_label), m_description.isEmpty() ? 0 : df.horizontalAdvance(m_description));
    const qreal textH = lf.height() + (m_description.isEmpty() ? 0 : df.height());
    const int minH = t1(this).touch ? 56 : 48;
    // The extra 4 is the 2 kept free at each end. A control 22 wide, a gap of 12 and text 100 wide
    // give 138; paintContent then starts the text at 36 and has exactly 100 left for it.
    return QSize(int(std::ceil(cs.width() + gap() + textW)) + 4, std::max(minH, int(std::ceil(textH)) + 8));
}

QRectF T1ChoiceRow::controlRect() const
{
    const QSizeF cs = controlSize();
    const QFontMetricsF lf(labelFont()), df(descriptionFont());
    const qreal textH = lf.height() + (m_description.isEmpty() ? 0 : df.height());
    // In a row 56 high, a label 20 high alone puts top at 18, and a control 22 high sits at 17.
    // With a description 16 high, top is 10 and the control sits at 12.
    const qreal top = (height() - textH) / 2;
    // Centred on the label alone, or 2 below the label's top with a description.
    const qreal y = m_description.isEmpty() ? top + (lf.height() - cs.height()) / 2 : top + 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    return QRectF(rtl ? width() - cs.width() - 2 : 2, y, cs.width(), cs.height());
}

void T1ChoiceRow::paintContent(QPainter& p, const T1PressState& state)
{
    const T1Palette c = t1c(this);
    const QRectF box = controlRect();
    paintControl(p, box, state);
    if (state.focused)
        T1Paint::focusRing(p, box.adjusted(-4, -4, 4, 4), ringRadius() + 4, t1(this));
    const QFontMetricsF lf(labelFont()), df(descriptionFont());
    const qreal textH = lf.height() + (m_description.isEmpty() ? 0 : df.height());
    const qreal top = (height() - textH) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal startX = box.width() + 2 + gap();
    const qreal w = width() - startX - 2;
    // In right-to-left rows the text begins at 2 and ends startX before the right edge, which
    // leaves the control its place there.
    const qreal x = rtl ? 2 : startX;
    const bool on = isEnabled();
    T1Paint::line(p, QRectF(x, top, w, lf.height()), m_label, labelFont(), on ? c.text : c.textDisabled);
    if (!m_description.isEmpty())
        T1Paint::line(p, QRectF(x, top + lf.height(), w, df.height()), m_description, descriptionFont(),
                      on ? c.textMuted : c.textDisabled);
}

} // namespace t1ui
