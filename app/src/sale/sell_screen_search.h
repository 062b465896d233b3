#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace t1ui {
class T1InputBox;
}

namespace pos {

// The sale screen's one search field: a framed input ("sell-search") with
// the search glyph and, while it holds text, a clear button. Every change of
// the text is reported whole; Enter reports the text as submitted.
class SellSearchField : public QWidget {
    Q_OBJECT
public:
    SellSearchField(std::function<void(const QString&)> onChanged, std::function<void(const QString&)> onSubmit,
                    QWidget* parent);

    QLineEdit* input() const { return m_input; }
    QString text() const;
    // Replaces the text (reported like typing).
    void setText(const QString& text);
    // The placeholder; empty gives the screen's default.
    void setHint(const QString& hint);

protected:
    void changeEvent(QEvent* event) override;

private:
    void syncClear();
    QString defaultHint() const;

    std::function<void(const QString&)> m_onChanged;
    std::function<void(const QString&)> m_onSubmit;
    QLineEdit* m_input;
    t1ui::T1InputBox* m_box;
    QString m_hint;
};

} // namespace pos
