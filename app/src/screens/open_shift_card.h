#pragma once

#include "core/cash_count.h"

#include <QWidget>

#include <functional>

namespace t1ui {
class T1Button;
}

namespace pos {

class DenominationCounter;
class Money;

// The opening float count shown to a signed-in cashier without an open
// shift (key "open-shift-card"): the denomination counter, the total, the
// "Open shift" button (key "open-shift") and "Switch user".
class OpenShiftCard : public QWidget {
    Q_OBJECT
public:
    OpenShiftCard(CashCount counts, std::function<void(const CashCount&)> onChanged, std::function<void()> onOpen,
                  std::function<void()> onSwitch, QWidget* parent);

    // busy: opening runs; clockBlocked: the device clock is not trusted.
    void refresh(const CashCount& counts, bool busy, bool clockBlocked);
    DenominationCounter* counter() const { return m_counter; }

private:
    std::function<void()> m_onOpen;
    DenominationCounter* m_counter;
    Money* m_total;
    t1ui::T1Button* m_open;
};

} // namespace pos
