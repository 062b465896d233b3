#pragma once

#include "t1_ui/overlay/t1_dialog.h"

#include <qcoro/qcorotask.h>

namespace t1ui {
class T1Button;
class T1Segmented;
class T1Text;
}

namespace pos {

class TextInput;

// The dialog that makes this device an e-invoicing unit (key
// "egs-onboard-dialog"): the environment ("simulation" at first, key
// "egs-environment"), the one-time code from the authority's portal (key
// "egs-otp", digits only, at most 6) and "Onboard" (key "egs-submit"), busy
// while the till onboards. A refusal stays on the dialog's error line (key
// "egs-error") for another try; success closes it (accepted).
class EgsOnboardDialog : public t1ui::T1Dialog {
    Q_OBJECT
public:
    explicit EgsOnboardDialog(QWidget* context);

    const QString& environment() const { return m_environment; }
    bool busy() const { return m_busy; }

private:
    void submit();
    QCoro::Task<void> run();

    QString m_environment = QStringLiteral("simulation");
    t1ui::T1Segmented* m_environments;
    TextInput* m_otp;
    t1ui::T1Text* m_error;
    t1ui::T1Button* m_submit;
    bool m_busy = false;
};

// Opens the dialog over the context and completes when it closes; the code
// typed is gone with it.
QCoro::Task<void> egsOnboardDialog(QWidget* context);

} // namespace pos
