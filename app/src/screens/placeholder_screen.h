#pragma once

#include <QString>
#include <QWidget>

namespace t1ui {
class T1Button;
}

namespace pos {

// Stands for a screen this version does not have yet: says so in both
// languages and names the route, so a person who reaches it knows, and has
// a way back (key "placeholder-back"): to the route it was opened from, or
// else to the device's main screen, so nobody is stuck on it.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString& path, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void back();
    void retranslate();

    t1ui::T1Button* m_back;
};

} // namespace pos
