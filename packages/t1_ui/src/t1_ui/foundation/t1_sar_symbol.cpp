/*
 * Draws the riyal sign from an SVG path string, both as a widget and straight into another
 * painter. PathReader turns the string into a QPainterPath once, outline() keeps it for the
 * process, and paint() scales it into a given box. The widget adds a size, a colour and an
 * accessible name that follows its language, and paints through the same paint().
 */
#include "t1_ui/foundation/t1_sar_symbol.h"

#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QPainter>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace t1ui {

namespace {

// Outline of the sign in glyph units (y up), SVG path syntax.
const char kOutline[] =
    "M570.214 52.851v0c-16.35-36.253-27.157-75.594-31.297-116.851l345.99 73.549c16.35 36.245 27.149 75.594 31.297 "
    "116.851l-345.99-73.549zM884.906 229.893c16.35 36.245 27.157 75.594 31.297 116.851l-269.515-57.321v110.193l238.21 "
    "50.622c16.35 36.245 27.157 75.594 31.297 116.851l-269.515-57.272v396.286c-41.298-23.188-77.974-54.053-107.788-"
    "90.461v-328.744l-107.788-22.911v496.013c-41.298-23.18-77.974-54.053-107.788-90.461v-428.455l-241.177-51.249c-"
    "16.35-36.245-27.165-75.594-31.314-116.851l272.49 57.908v-138.768l-292.027-62.057c-16.35-36.245-27.157-75.594-"
    "31.297-116.851l305.67 64.958c24.883 5.175 46.269 19.887 60.174 40.132l56.058 83.125c5.819 8.599 9.21 18.966 "
    "9.21 30.132v122.239l107.788 22.911v-220.385l346.006 73.581z";

// A reader of the SVG path commands the outline uses (M L H V C Z, absolute
// and relative, with implicit repeats). Points map (x, y) -> (x, 960 - y).
class PathReader {
public:
    // Keeps pointers into the text without copying it, so the text must be zero-terminated and
    // outlive the reader.
    explicit PathReader(const char* text) : m_p(text), m_end(text + std::strlen(text)) {}

    QPainterPath read()
    {
        QPainterPath path;
        // Matches SVG's default nonzero rule.
        path.setFillRule(Qt::WindingFill);
        QPointF current, start;
        char command = 0;
        // Separators go first, so trailing blanks end the loop instead of reaching the switch as a
        // command.
        while (skipSeparators(), m_p < m_end && !m_failed) {
            // Without a new letter the last command stays in force, which is how one letter serves
            // several sets of numbers.
            if (std::isalpha(static_cast<unsigned char>(*m_p)))
                command = *m_p++;
            const bool rel = std::islower(static_cast<unsigned char>(command));
            const QPointF base = rel ? current : QPointF();
            switch (std::toupper(static_cast<unsigned char>(command))) {
            case 'M':
                current = base + point();
                start = current;
                path.moveTo(map(current));
                command = rel ? 'l' : 'L'; // further pairs are line-tos
                break;
            case 'L':
                current = base + point();
                path.lineTo(map(current));
                break;
            case 'H':
                current.setX((rel ? current.x() : 0) + number());
                path.lineTo(map(current));
                break;
            case 'V':
                current.setY((rel ? current.y() : 0) + number());
                path.lineTo(map(current));
                break;
            case 'C': {
                // The three points of a relative curve all count from the point where the curve
                // began; base is fixed before current moves.
                const QPointF c1 = base + point();
                const QPointF c2 = base + point();
                current = base + point();
                path.cubicTo(map(c1), map(c2), map(current));
                break;
            }
            case 'Z':
                path.closeSubpath();
                // A relative command after Z counts from the start of the closed subpath. Z takes
                // no numbers, so clearing the command keeps a number that follows from repeating
                // it forever; the default case ends the reading instead.
                current = start;
                command = 0;
                break;
            default:
                return path; // not a command of the outline: stop
            }
        }
        return path;
    }

private:
    // Turns y-up glyph units into y-down painter units. The first curve ends at y = 52.851 -
    // 116.851 = -64, which maps to 1024, the bottom of the box that paint() scales from.
    static QPointF map(const QPointF& p) { return {p.x(), 960.0 - p.y()}; }

    void skipSeparators()
    {
        // The terminating zero ends this loop, so it needs no test against m_end.
        while (*m_p == ' ' || *m_p == ',' || *m_p == '\n')
            ++m_p;
    }

    // from_chars, not strtod: the C library's number format follows the
    // process locale, which Qt sets from the environment, and a locale with a
    // decimal comma would read "570.214" as 570.
    qreal number()
    {
        skipSeparators();
        double v = 0;
        // Parsing stops at the first character that cannot continue the number, so "16.35-36.245"
        // gives 16.35 and then -36.245 with no separator. On failure the value is 0, the position
        // stays and m_failed ends read() before its next command.
        const auto [end, error] = std::from_chars(m_p, m_end, v);
        if (error != std::errc())
            m_failed = true;
        else
            m_p = end;
        return v;
    }

    QPointF point()
    {
        // Read in a statement of its own, so that x is taken from the text before y.
        const qreal x = number();
        return {x, number()};
    }

    const char* m_p;
    const char* m_end;
    bool m_failed = false;
};

} // namespace

T1SarSymbol::T1SarSymbol(qreal size, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    updateAccessibleName();
}

void T1SarSymbol::setSymbolSize(qreal size)
{
    if (size == m_size)
        return;
    m_size = size;
    // The size hint depends on the size, so the layout must ask again; a new colour needs only a
    // repaint.
    updateGeometry();
    update();
}

void T1SarSymbol::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize T1SarSymbol::sizeHint() const
{
    // Rounded up so that a fractional size does not lose its last partial pixel.
    return QSize(int(std::ceil(widthFor(m_size))), int(std::ceil(m_size)));
}

const QPainterPath& T1SarSymbol::outline()
{
    static const QPainterPath path = PathReader(kOutline).read();
    return path;
}

void T1SarSymbol::paint(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.translate(box.topLeft());
    // Each axis scales on its own, so a box not in the ratio 916 to 1024 stretches the sign. A
    // height of 32 scales by 1/32 and needs a width of about 28.6 to keep the shape.
    painter.scale(box.width() / 916.0, box.height() / 1024.0);
    painter.fillPath(outline(), color);
    painter.restore();
}

void T1SarSymbol::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, QRectF(0, 0, widthFor(m_size), m_size), m_color);
}

bool T1SarSymbol::event(QEvent* event)
{
    // The language is looked up through this widget, so a new parent can change it as well as a
    // new locale.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange)
        updateAccessibleName();
    return QWidget::event(event);
}

void T1SarSymbol::updateAccessibleName()
{
    setAccessibleName(t1Format(this).language() == QLatin1String("ar") ? QStringLiteral("ريال سعودي")
                                                                        : QStringLiteral("Saudi riyal"));
}

} // namespace t1ui
