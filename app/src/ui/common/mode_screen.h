#pragma once

#include <QWidget>

namespace pos {

class AuthLayout;

// Shown for a paired device whose mode this build does not run: names the
// mode and offers to unpair ("mode-unpair"), which a staff member with the
// device permission confirms.
class ModeScreen : public QWidget {
    Q_OBJECT
public:
    explicit ModeScreen(QWidget* parent);

    // The mode's name in the UI language (unknown modes as they are).
    static QString modeName(const QWidget* context, const QString& mode);

private:
    void unpair();
    bool m_busy = false;
};

} // namespace pos
