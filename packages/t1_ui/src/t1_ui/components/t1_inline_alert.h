#pragma once

#include "t1_ui/t1_enums.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace t1ui {

class T1Pressable;
class T1Text;

// A boxed message in a tone (soft background, tone border, icon and text in
// the tone's ink). With both an action label and an action it has a link
// (keys::AlertAction): beside the message when the alert is 420 wide or more,
// under it when narrower. Reported as a group named by the message; the bad
// tone is a live region. Stateless: rebuilt with setters.
class T1InlineAlert : public QWidget {
    Q_OBJECT
public:
    T1InlineAlert(T1ToneName tone, const QString& message, char16_t icon, QWidget* parent = nullptr);

    void setTone(T1ToneName tone);
    void setMessage(const QString& message);
    void setAction(const QString& label, std::function<void()> action);

    T1ToneName tone() const { return m_tone; }
    QString message() const;
    // The link, or null when there is none.
    T1Pressable* link() const;
    // The link stands under the message (narrow alert).
    bool linkBelow() const { return width() < 420; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void place(int width);
    QSize linkSize() const;

    T1ToneName m_tone;
    char16_t m_icon;
    T1Text* m_text;
    T1Pressable* m_link = nullptr;
    QString m_linkLabel;
};

} // namespace t1ui
