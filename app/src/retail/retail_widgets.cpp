/*
 * Provides an input validator that filters text in place rather than refusing it, and a fixed-size
 * widget that paints one icon glyph.
 */
#include "retail/retail_widgets.h"

#include "t1_ui/foundation/t1_paint.h"

#include <QPainter>

namespace pos {

FilterValidator::FilterValidator(std::function<bool(QChar)> allowed, int maxLength, QObject* parent)
    : QValidator(parent)
    , m_allowed(std::move(allowed))
    , m_maxLength(maxLength)
{
}

QValidator::State FilterValidator::validate(QString& input, int& pos) const
{
    QString kept;
    kept.reserve(input.size());
    int keptBeforeCursor = 0;
    for (int i = 0; i < input.size(); ++i) {
        if (!m_allowed(input.at(i)) || kept.size() >= m_maxLength)
            continue;
        kept.append(input.at(i));
        if (i < pos)
            ++keptBeforeCursor;
    }
    input = kept;
    // The cursor moves back by the characters dropped before it: with only digits allowed, "a1b2"
    // with the cursor at 3 becomes "12" with the cursor at 1.
    pos = keptBeforeCursor;
    return Acceptable;
}

GlyphIcon::GlyphIcon(char16_t glyph, ColorFn color, int size, QWidget* parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_color(std::move(color))
    , m_size(size)
{
    setFixedSize(sizeHint());
    // Clicks go through to the widget underneath, so an icon placed on a row doesn't swallow the
    // row's tap.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize GlyphIcon::sizeHint() const
{
    return {m_size + 4, m_size + 4};
}

void GlyphIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    t1ui::T1Paint::icon(p, QRectF(rect()), m_glyph, m_size, m_color(this));
}

} // namespace pos
