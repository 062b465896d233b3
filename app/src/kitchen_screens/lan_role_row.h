#pragma once

#include "t1_ui/pos/t1_pos_pressable.h"

#include <QString>

namespace pos {

// One role of the branch network screen as a card: the role's icon, its
// title and a radio mark at the end; the chosen card on the selected fill
// with an accent border. Announced as a radio button with its selected
// state; a tap runs the action the screen sets.
class LanRoleRow : public t1ui::T1PosPressable {
    Q_OBJECT
public:
    LanRoleRow(const QString& key, char16_t icon, const QString& title, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setChosen(bool chosen);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override;

private:
    char16_t m_icon;
    QString m_title;
};

} // namespace pos
