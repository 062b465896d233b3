#pragma once

#include "restaurant/rest_item.h"
#include "restaurant/rest_order.h"

#include "t1_ui/pos/t1_order_line.h"
#include "t1_ui/pos/t1_pos_pressable.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace t1ui {
class T1Amount;
class T1Button;
class T1OrderLine;
class T1OrderPanel;
class T1Text;
}

namespace pos {

class PosController;
class RestaurantController;

// What the order panel of the cashier screen asks its screen to do.
struct CashierPanelActions {
    // Sends the order's new items, fired or held.
    std::function<void(bool fire)> send;
    // Fires the course of the first held item.
    std::function<void()> fireHeld;
    std::function<void()> pay;
    std::function<void()> split;
    std::function<void()> cancel;
    std::function<void()> customer;
    std::function<void()> newOrder;
    std::function<void()> tables;
    // A tap on a line: the line's menu.
    std::function<void(const RestItem& item)> line;
};

// A tile of the panel's action row ("r-hold", "r-split", …): 56 high, the
// icon above the label; dimmed without an action. Read as a button.
class CashierAct : public t1ui::T1PosPressable {
    Q_OBJECT
public:
    CashierAct(const QString& key, char16_t icon, const QString& label, QWidget* parent = nullptr);
    void setText(const QString& label);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override;

private:
    char16_t m_icon;
    QString m_text;
};

// The order column of the cashier screen: the order panel with the order's
// lines and totals, the service charge and the delivery fee, the row of actions, the fire button
// and, without an open shift, the note that payments need one. Shown beside
// the menu on a wide screen and in the order sheet on a narrow one; both
// follow the order on screen through refresh().
class CashierPanel : public QWidget {
    Q_OBJECT
public:
    CashierPanel(CashierPanelActions actions, QWidget* parent = nullptr);

    // Shows the order (none: a new order) as the controllers have it now.
    void refresh(PosController& pos, RestaurantController& rest, const std::optional<RestOrder>& order);

    t1ui::T1OrderPanel* orderPanel() const { return m_panel; }

private:
    CashierPanelActions m_actions;
    t1ui::T1OrderPanel* m_panel;
    QWidget* m_serviceRow;
    t1ui::T1Text* m_serviceLabel;
    t1ui::T1Amount* m_serviceAmount;
    QWidget* m_deliveryRow;
    t1ui::T1Text* m_deliveryLabel;
    t1ui::T1Amount* m_deliveryAmount;
    CashierAct* m_hold;
    CashierAct* m_split;
    CashierAct* m_new;
    CashierAct* m_cancel;
    t1ui::T1Button* m_fire;
    t1ui::T1Text* m_shiftNote;
    // The panel's lines by item key, and what each shows.
    QHash<QString, QPointer<t1ui::T1OrderLine>> m_lines;
    QHash<QString, QString> m_lineTexts;
};

} // namespace pos
