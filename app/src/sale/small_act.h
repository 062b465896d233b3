#pragma once

#include "t1_ui/pos/t1_pos_pressable.h"

#include <QString>

#include <functional>

namespace pos {

// A small action tile of the sale screen: an icon above a one-line label,
// muted while it has no action. Key "act-" + id. Assistive tools see one
// button named by the label, enabled exactly while it has an action.
class SmallAct : public t1ui::T1PosPressable {
    Q_OBJECT
public:
    SmallAct(const QString& id, char16_t icon, const QString& label, std::function<void()> onTap,
             QWidget* parent = nullptr);

    const QString& id() const { return m_id; }
    const QString& text() const { return m_text; }
    char16_t icon() const { return m_icon; }
    // Changes what a tile shows and does (a refresh keeps the tile).
    void setAct(char16_t icon, const QString& label, std::function<void()> onTap);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override;

private:
    QString m_id;
    char16_t m_icon;
    QString m_text;
};

} // namespace pos
