#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace t1ui {

class T1Button;
class T1Text;

struct T1EmptyStateArgs {
    char16_t icon = 0;
    QString title;
    QString description; // empty: none
    QString actionLabel;
    char16_t actionIcon = 0;
    std::function<void()> onAction;
    bool compact = false;
    bool framed = false;
};

// "Nothing to show yet": an icon in a sunken circle, a title (heading), an
// optional description and an optional action button (keys::EmptyAction),
// which exists only with both an action label and an action: primary md in
// the full (centred column) layout, secondary sm in the compact row. Framed
// draws a surface box (full) or a surfaceHover box (compact). Stateless.
class T1EmptyState : public QWidget {
    Q_OBJECT
public:
    explicit T1EmptyState(const T1EmptyStateArgs& args, QWidget* parent = nullptr);

    const T1EmptyStateArgs& args() const { return m_args; }
    // The action button, or null when there is none.
    T1Button* actionButton() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    T1EmptyStateArgs m_args;
    T1Button* m_button = nullptr;
    QWidget* m_box = nullptr;
};

} // namespace t1ui
