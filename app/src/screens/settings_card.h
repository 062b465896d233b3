#pragma once

#include "ui/common/pos_card.h"

#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace pos {

class PosController;

// The settings card of the status page (key "settings-card"): interface
// language (Arabic or English), theme, digit shapes and the sale screen's
// layout, one labelled segmented row each (key "setting-" + id), and
// "Unpair device" (key "unpair") under a confirmation. Rebuilt when the till
// or the UI settings change, on the next turn of the loop.
class SettingsCard : public PosCard {
    Q_OBJECT
public:
    explicit SettingsCard(QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;

private:
    PosController& controller() const;
    void scheduleRebuild();
    void rebuild();
    QWidget* build();

    QCoro::Task<void> unpair();

    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    bool m_rebuildPending = false;
};

} // namespace pos
