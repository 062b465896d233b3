#pragma once

#include "t1_ui/foundation/t1_text.h"

class QTimer;

namespace pos {

// The time of day in the top bar, refreshed every 20 seconds while shown.
class LiveClock : public t1ui::T1Text {
    Q_OBJECT
public:
    explicit LiveClock(QWidget* parent);
    bool ticking() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    QTimer* m_timer;
};

} // namespace pos
