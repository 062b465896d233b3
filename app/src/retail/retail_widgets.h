#pragma once

#include <QColor>
#include <QString>
#include <QValidator>
#include <QWidget>

#include <functional>

namespace pos {

// Small pieces the retail dialogs share.

// Keeps only the allowed characters of what is typed or pasted (the rest is
// dropped, not refused) and at most `maxLength` of them.
class FilterValidator : public QValidator {
public:
    FilterValidator(std::function<bool(QChar)> allowed, int maxLength, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

private:
    std::function<bool(QChar)> m_allowed;
    int m_maxLength;
};

// One glyph of the icon font in a colour looked up on every paint.
class GlyphIcon : public QWidget {
public:
    using ColorFn = std::function<QColor(const QWidget*)>;
    GlyphIcon(char16_t glyph, ColorFn color, int size = 22, QWidget* parent = nullptr);

    char16_t glyph() const { return m_glyph; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char16_t m_glyph;
    ColorFn m_color;
    int m_size;
};

} // namespace pos
