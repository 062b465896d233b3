#pragma once

#include "t1_ui/pos/t1_pos_pressable.h"

#include <QString>

namespace pos {

// One entry of a single-choice list: title, optional subtitle and a radio
// mark at the end; the selected entry on the selected fill with an accent
// border. Announced as a radio button with its selected state.
class ChoiceTile : public t1ui::T1PosPressable {
    Q_OBJECT
public:
    ChoiceTile(const QString& key, const QString& title, const QString& subtitle = QString(), QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setChosen(bool chosen);
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override;

private:
    QString m_title;
    QString m_subtitle;
};

} // namespace pos
