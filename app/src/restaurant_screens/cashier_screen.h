#pragma once

#include "restaurant_screens/rest_common.h"

#include "restaurant/order_type.h"
#include "restaurant/rest_order.h"
#include "sell/product.h"

#include <QPointer>
#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <memory>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace t1ui {
class T1Amount;
class T1Text;
}

namespace pos {

class BottomSheet;
class CashierPanel;
class LoopTimer;
class MenuPicker;
class PosMenu;
class OnlineTab;
class PosTopBar;
class PriceListChip;
class RestTile;
class PrintService;

// The counter screen of a restaurant (route "/restaurant", query "order" =
// an order's local id): the order type bar, the menu, and the order on
// screen with its lines, totals and actions (hold, send to the kitchen or
// fire the held course, split, new, cancel, pay). Beside the menu on a
// screen 900 wide and more, else in a sheet opened from the phone bar.
// The online tab opens the delivery-app queue.
//
// The screen keeps only view state (the order on screen, the type for the
// next order, the flash timer); every change of an order goes through the
// restaurant controller. Sending, paying and splitting run once per order
// from the press until their step ends (OrderStepHold): a second press
// meanwhile does nothing. An order that never left the device and holds only new items is
// discarded without asking for a reason.
class RestaurantCashierScreen : public RestaurantView {
    Q_OBJECT
public:
    static constexpr int kNarrowBelow = 900;

    // flashTimer beats the online tab's repaints (tests give their own; a Qt
    // timer otherwise).
    RestaurantCashierScreen(PrintService& printer, std::optional<QString> orderId, QWidget* parent,
                  std::unique_ptr<LoopTimer> flashTimer = nullptr);
    ~RestaurantCashierScreen() override;

    const std::optional<QString>& orderId() const { return m_orderId; }
    OrderType type() const { return m_type; }
    bool narrow() const { return width() < kNarrowBelow; }
    // The side panel's width on a screen this wide: 28 %, held between 340 and 420.
    static int panelWidth(int screenWidth);

    // What the menu calls: a tap on a product (the add road) and a long
    // press (the sold-out toggle).
    QCoro::Task<void> pick(Product product);
    QCoro::Task<void> toggleSoldOut(Product product);

protected:
    void rebuild() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<RestOrder> current() const;
    bool allowed() const;
    void showDenied();
    void setTitle(const QString& title, bool denied);
    void refreshTypeBar(const std::optional<RestOrder>& order);
    // The online tab's count and flash phase, in place; made or removed as
    // the device and the signed-in staff member allow it.
    void refreshOnlineTab();
    void refreshPhoneBar(const std::optional<RestOrder>& order);
    void placeLayout();
    // The menu for the layout now: its categories stand beside it only on a
    // wide screen, so a change of the breakpoint makes it anew.
    void refreshMenu(const std::optional<RestOrder>& order);
    std::optional<QString> priceOf(const Product& product) const;

    void setType(OrderType type);
    void newOrder();
    // The local id of the live order on screen, creating one; throws PosError.
    QString ensureOrder();
    void openOrderSheet();

    QCoro::Task<void> send(bool fire);
    QCoro::Task<void> fireHeld();
    QCoro::Task<void> pay();
    QCoro::Task<void> split();
    QCoro::Task<void> cancel();
    QCoro::Task<void> customer();
    QCoro::Task<bool> choosePriceList();
    QCoro::Task<void> openOrder(QString localId);
    QCoro::Task<void> lineMenuOf(RestItem item);

    PrintService& m_printer;
    std::optional<QString> m_orderId;
    OrderType m_type = OrderType::takeaway;
    // The layout the last rebuild filled in.
    bool m_builtNarrow = true;

    QVBoxLayout* m_page;
    PosMenu* m_menu;
    PosMenu* m_deniedMenu;
    QPointer<PosTopBar> m_topBar;
    QString m_shownTitle;
    bool m_titleDenied = false;
    QWidget* m_denied = nullptr;
    QWidget* m_work;
    QWidget* m_typeRow;
    QHBoxLayout* m_typeLayout;
    std::array<RestTile*, 4> m_typeTabs{};
    QPointer<OnlineTab> m_onlineTab;
    QPointer<PriceListChip> m_priceChip;
    QWidget* m_menuSlot;
    QPointer<MenuPicker> m_picker;
    bool m_pickerSide = false;
    // What the menu's prices and counts were last given for.
    QString m_pricedFor;
    QHash<QString, int> m_counted;
    QWidget* m_phoneBar;
    t1ui::T1Text* m_phoneCount;
    t1ui::T1Amount* m_phoneTotal;
    QWidget* m_side;
    CashierPanel* m_sidePanel;
    QPointer<CashierPanel> m_sheetPanel;
};

} // namespace pos
