#pragma once

#include "t1_ui/foundation/t1_typography.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

namespace pos {

// A text block of the printed page: wrapped to the width it gets, each line
// style.size x lineHeight high with the extra leading split above and below.
// A single-line text never wraps; with a maximum width it is scaled down
// (never up) to fit.
class PaperText : public QWidget {
    Q_OBJECT
public:
    PaperText(const QString& text, const t1ui::T1TextStyle& style, Qt::Alignment alignment = Qt::AlignLeading,
              Qt::LayoutDirection direction = Qt::RightToLeft, QWidget* parent = nullptr);

    void setSingleLine(qreal maxWidth);
    QString text() const { return m_text; }

    bool hasHeightForWidth() const override { return !m_singleLine; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal naturalWidth() const;
    qreal scale() const;
    qreal lineHeight() const { return m_style.lineHeightPx(); }

    QString m_text;
    t1ui::T1TextStyle m_style;
    Qt::Alignment m_alignment;
    Qt::LayoutDirection m_direction;
    bool m_singleLine = false;
    qreal m_maxWidth = 0;
    // Text shaping is the costly part of laying a page out; the layout asks
    // for the same sizes many times.
    mutable std::optional<qreal> m_natural;
    mutable std::optional<std::pair<int, int>> m_heightFor; // width, height
};

} // namespace pos
