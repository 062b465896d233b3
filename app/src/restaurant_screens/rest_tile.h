#pragma once

#include "t1_ui/pos/t1_pos_pressable.h"

#include <QString>

namespace pos {

// A choice tile of the restaurant sheets (an option, a combo part, a seat
// or a course): its label and, when set, a price line. A selected tile is
// highlighted with a semi-bold label; a struck tile is crossed out. Tappable
// only with an action; read as a button with its selected state.
class RestTile : public t1ui::T1PosPressable {
    Q_OBJECT
public:
    RestTile(const QString& key, const QString& label, const QString& price, int minHeight, bool large,
             QWidget* parent = nullptr);

    void setStruck(bool struck);
    // Another label in place (a language change).
    void setText(const QString& label);
    QString text() const { return m_label; }
    QString price() const { return m_price; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override;

private:
    QString m_label;
    QString m_price;
    int m_minHeight;
    bool m_large;
    bool m_struck = false;
};

} // namespace pos
