#pragma once

#include <QString>
#include <QWidget>

namespace pos {

// A round avatar with one letter: surfaceSunken with a border outline, the
// letter centred in the heading2 style at 0.42 x the diameter.
class LetterAvatar : public QWidget {
    Q_OBJECT
public:
    LetterAvatar(const QString& letter, int diameter, QWidget* parent = nullptr);

    QString letter() const { return m_letter; }
    void setLetter(const QString& letter);
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_letter;
    int m_diameter;
};

} // namespace pos
