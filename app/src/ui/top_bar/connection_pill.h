#pragma once

#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_enums.h"

#include <QString>

namespace pos {

class PosController;

// The till's connection at a glance (key "connection-pill"): clock problem,
// syncing, rejected documents, online, or offline with the pending count. A
// tap opens the device status. Follows the controller; a live region.
class ConnectionPill : public t1ui::T1PosPressable {
    Q_OBJECT
public:
    explicit ConnectionPill(QWidget* parent);

    struct Look {
        QString text;
        char16_t icon = 0;
        // None: the offline look (inverse surface).
        std::optional<t1ui::T1ToneName> tone;
    };
    // What the pill shows for the controller's state now.
    static Look lookFor(const QWidget* context, const PosController& controller);

    QString text() const { return m_look.text; }
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override;

private:
    void sync();
    Look m_look;
};

} // namespace pos
