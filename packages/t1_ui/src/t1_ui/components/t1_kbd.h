#pragma once

#include <QString>
#include <QWidget>

namespace t1ui {

// A keyboard-key chip ("F2", "Ctrl K"): muted caption in tabular figures on a
// sunken chip, always left to right. Read as the key text. Stateless.
class T1Kbd : public QWidget {
    Q_OBJECT
public:
    explicit T1Kbd(const QString& keyText, QWidget* parent = nullptr);
    QString keyText() const { return m_key; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font() const;
    QString m_key;
};

} // namespace t1ui
