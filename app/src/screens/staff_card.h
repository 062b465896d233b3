#pragma once

#include "core/staff_member.h"

#include "t1_ui/pos/t1_pos_pressable.h"

#include <functional>

namespace pos {

// A staff member on the PIN screen (key "staff-" + id): letter avatar, name
// and role. A member without a PIN is shown dimmed with the way to get one
// and cannot be chosen.
class StaffCard : public t1ui::T1PosPressable {
    Q_OBJECT
public:
    StaffCard(const StaffMember& member, bool selected, QWidget* parent);

    void setOnSelect(std::function<void()> onSelect);
    QSize sizeHint() const override { return {200, 76}; }

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override;

private:
    StaffMember m_member;
};

} // namespace pos
