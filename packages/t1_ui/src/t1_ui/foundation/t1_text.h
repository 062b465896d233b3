#pragma once

#include "t1_ui/foundation/t1_typography.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace t1ui {

// A run of text drawn in a style of the type scale and a palette colour that
// are looked up on every paint, so a change of theme needs no rebuild. Wraps
// up to maxLines lines (1: one line) and cuts the last with an ellipsis; the
// line height is the style's, with the extra leading split above and below.
// Follows the widget's layout direction unless forced left to right.
class T1Text : public QWidget {
    Q_OBJECT
public:
    using StyleFn = std::function<T1TextStyle(const QWidget*)>;
    using ColorFn = std::function<QColor(const QWidget*)>;

    T1Text(const QString& text, StyleFn style, ColorFn color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setStyleFn(StyleFn style);
    void setColorFn(ColorFn color);
    void setMaxLines(int lines);
    void setAlignment(Qt::Alignment alignment);
    void setForceLeftToRight(bool ltr);
    void setUnderline(bool underline);
    // Never wider than this (0: no limit).
    void setMaxTextWidth(int width);
    // Reported to assistive tools as a heading.
    void setHeading(bool heading);

    T1TextStyle style() const;
    QColor color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines != 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int lineCount(qreal width) const;
    // Forgets the measures when what they were taken of may have changed.
    void forgetMeasures();

    // Measures of the text in the font it was last measured in: a layout
    // asks a wrapped text its height for the same few widths many times in
    // one pass, and again on every pass, while the text stays the same.
    struct Measures {
        QFont font;
        std::optional<qreal> advance;
        // (width, lines) pairs, newest last.
        QList<std::pair<qreal, int>> lines;
    };
    // The measures for font, emptied first when they were taken in another.
    Measures& measuresFor(const QFont& font) const;
    mutable std::optional<Measures> m_measures;

    QString m_text;
    StyleFn m_style;
    ColorFn m_color;
    int m_maxLines = 1;
    Qt::Alignment m_alignment = Qt::AlignLeading | Qt::AlignTop;
    bool m_ltr = false;
    bool m_underline = false;
    int m_maxWidth = 0;
};

} // namespace t1ui
