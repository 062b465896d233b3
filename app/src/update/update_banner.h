#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QProgressBar;

namespace t1ui {
class T1Button;
}

namespace pos {

class UpdateController;

// Offers an update: empty unless an update is available, downloading,
// installing or failed; the install button runs UpdateController::install
// and is enabled only when available or failed.
class UpdateBanner : public QFrame {
    Q_OBJECT
public:
    explicit UpdateBanner(UpdateController& updates, QWidget* parent = nullptr);

private:
    void rebuild();

    QPointer<UpdateController> m_updates;
    QLabel* m_title = nullptr;
    QLabel* m_notes = nullptr;
    QLabel* m_note = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_error = nullptr;
    t1ui::T1Button* m_install = nullptr;
};

} // namespace pos
