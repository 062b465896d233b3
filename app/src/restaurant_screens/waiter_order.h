#pragma once

#include "restaurant/rest_order.h"
#include "restaurant_screens/rest_common.h"
#include "sell/product.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QHBoxLayout;
class QStackedLayout;
class QVBoxLayout;

namespace t1ui {
class T1Amount;
class T1Button;
class T1PosPressable;
class T1Text;
} // namespace t1ui

namespace pos {

class MenuPicker;
class PrintService;

// The waiter's view of one order: seat and course bars, the items of the
// chosen seat and course, Hold / Send to kitchen and Pay, the add page over
// it (the menu picker) and the More sheet (fire a held course, print the
// bill, split, pay here, tables). View state: the seat filter (none = all
// seats) and the current course (1 at start). Every change of the order
// goes through the restaurant controller or the order steps.
//
// Send, Pay, Split and firing a course hold the order (OrderStepHold) from
// the press until their step ends: a second press meanwhile does nothing.
class WaiterOrder : public RestaurantView {
    Q_OBJECT
public:
    WaiterOrder(PrintService& print, QString orderLocalId, QWidget* parent);
    ~WaiterOrder() override;

    // The seat pills offered: the table's seats when its table is known,
    // else the guest count, else 4; held between 1 and 12.
    static int seatPills(const RestaurantController& rest, const RestOrder& order);
    // The seats the modifiers sheet offers: the table's seats, else the
    // guest count, else 0 (not held).
    static int seatsForSheet(const RestaurantController& rest, const RestOrder& order);

    const std::optional<int>& seatFilter() const { return m_seat; }
    int course() const { return m_course; }
    bool addPageShown() const;

protected:
    void rebuild() override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeOrderPage();
    QWidget* makeAddPage();
    void refreshBars(const RestOrder& order);
    void refreshLines(const RestOrder& order);
    void refreshPanel(const RestOrder& order);
    QString addTitle() const;

    void setSeat(std::optional<int> seat);
    void setCourse(int course);
    void openAddPage();
    void closeAddPage();
    void goTables();

    QCoro::Task<void> add(Product product);
    QCoro::Task<void> send(bool fire);
    QCoro::Task<void> menu();
    QCoro::Task<void> fireCourse(int course);
    QCoro::Task<void> printBill();
    QCoro::Task<void> split();
    QCoro::Task<void> pay();
    QCoro::Task<void> line(RestItem item);

    PrintService& m_print;
    QString m_orderId;
    std::optional<int> m_seat;
    int m_course = 1;
    bool m_started = false;

    QStackedLayout* m_pages = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_orderPage = nullptr;
    QPointer<QWidget> m_addPage;
    t1ui::T1Text* m_addTitle = nullptr;
    MenuPicker* m_picker = nullptr;

    t1ui::T1Text* m_title = nullptr;
    t1ui::T1Text* m_subtitle = nullptr;
    QHBoxLayout* m_seatRow = nullptr;
    QHBoxLayout* m_courseRow = nullptr;
    QVBoxLayout* m_lines = nullptr;
    // The pills and rows on screen, kept across refreshes.
    std::vector<t1ui::T1PosPressable*> m_seatPills;
    std::vector<t1ui::T1PosPressable*> m_coursePills;
    QHash<QString, t1ui::T1PosPressable*> m_lineRows;
    QPointer<QWidget> m_empty;
    t1ui::T1Amount* m_total = nullptr;
    t1ui::T1Text* m_totalLabel = nullptr;
    t1ui::T1Button* m_hold = nullptr;
    t1ui::T1Button* m_fire = nullptr;
    t1ui::T1Button* m_pay = nullptr;
};

} // namespace pos
