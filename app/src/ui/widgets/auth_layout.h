#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace t1ui {
class T1Button;
class T1Text;
}

namespace pos {

// The frame of the account, pairing and device-mode screens: centred,
// scrollable, at most 440 wide; the word-mark, "Point of sale", then a card
// with the title, the subtitle and the body. With onSettings, a settings
// button (key "open-settings") in the top corner on the end side.
class AuthLayout : public QWidget {
    Q_OBJECT
public:
    AuthLayout(const QString& title, const QString& subtitle, QWidget* body,
               std::function<void()> onSettings = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    QString title() const;
    QString subtitle() const;
    QWidget* body() const { return m_body; }

private:
    t1ui::T1Text* m_title;
    t1ui::T1Text* m_subtitle;
    QWidget* m_body;
};

} // namespace pos
