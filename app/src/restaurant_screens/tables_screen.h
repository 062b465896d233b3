#pragma once

#include "restaurant/dining_table.h"
#include "restaurant/rest_order.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace pos {

class PosController;
class PosMenu;
class PosTopBar;
class PrintService;
class RestaurantController;
class TableTile;

// The dining room ("/tables"): the branch's floors as grids of table tiles in
// their states' colours, and a panel with the selected table's order and its
// actions: open (a new order after asking the guests, or the order on the
// table), move to a free table, merge another table's order in, print the
// bill before payment and split it.
//
// In waiter mode (the handheld's table list) there is no back button, Split
// is off, and opening a table leads to the waiter's order view rather than
// the restaurant cashier. The screen keeps only its selection; every change
// goes through the restaurant controller, and the body is rebuilt on every
// change of either controller.
class TablesScreen : public QWidget {
    Q_OBJECT
public:
    TablesScreen(PrintService& print, bool waiterMode, QWidget* parent);
    ~TablesScreen() override;

    // The plan and the panel stand side by side from this width on.
    static constexpr int kSideBySideFrom = 900;
    static constexpr int kPanelWidth = 380;
    static constexpr int kPanelHeight = 320;

    // How the bill is split (the split dialog unless tests set another).
    using SplitStep = std::function<QCoro::Task<std::optional<std::vector<RestOrder>>>(QWidget*, RestOrder)>;
    void setSplitStep(SplitStep step);

    bool waiterMode() const { return m_waiter; }
    const QString& selectedFloorId() const { return m_floorId; }
    const QString& selectedTableId() const { return m_tableId; }
    // Rebuilds the body now (it rebuilds by itself after every change).
    void rebuildNow();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Body;

    void buildTopBar();
    // The language and direction the top bar was built for.
    QString barLanguage() const;
    // The first build: the content, filled.
    QWidget* build(QWidget* context, PosController& pos, RestaurantController& rest);
    // Brings the content up to date, replacing only the parts whose look changed.
    void fill(PosController& pos, RestaurantController& rest);
    void fillPlanArea(PosController& pos, RestaurantController& rest);
    void fillFloorPlan(PosController& pos, RestaurantController& rest);
    // The loading, error or empty state of the plan area; none with a plan.
    QWidget* planState(PosController& pos, RestaurantController& rest);
    QWidget* buildPanel(QWidget* context, PosController& pos, RestaurantController& rest, bool sideBySide);
    // The language, direction and digits the texts are made in.
    QString looks() const;
    void selectFloor(const QString& floorId);
    void selectTable(const QString& tableId);
    void start(QCoro::Task<void> task, const QString& what);
    void goToOrder(const RestOrder& order);

    QCoro::Task<void> open(DiningTable table);
    QCoro::Task<std::optional<int>> askGuests(DiningTable table);
    QCoro::Task<std::optional<DiningTable>> pickTable(QString excludedId, bool freeOnly);
    QCoro::Task<void> move(RestOrder order);
    QCoro::Task<void> merge(RestOrder order);
    QCoro::Task<void> printBill(RestOrder order);
    QCoro::Task<void> split(RestOrder order);

    PrintService& m_print;
    bool m_waiter;
    SplitStep m_splitStep;
    QString m_floorId;
    QString m_tableId;
    // Orders whose split runs now: a second press waits for its end.
    QSet<QString> m_splitting;
    QVBoxLayout* m_page = nullptr;
    PosMenu* m_menu = nullptr;
    PosTopBar* m_topBar = nullptr;
    QString m_barLanguage;
    Body* m_body = nullptr;
    // The content: the plan area, then the panel (beside it, or under it
    // while a table is selected). Each part is replaced only when what it
    // shows changed, as its "shows" text tells.
    QWidget* m_content = nullptr;
    QBoxLayout* m_contentLayout = nullptr;
    QWidget* m_planArea = nullptr;
    QString m_planShows;
    QWidget* m_panel = nullptr;
    QString m_panelShows;
    // The floor plan, its chips bar and grid, and the tiles by table id.
    QWidget* m_floorPlan = nullptr;
    QWidget* m_bar = nullptr;
    QString m_barShows;
    QScrollArea* m_gridScroll = nullptr;
    QHash<QString, QPointer<TableTile>> m_tiles;
    bool m_sideBySide = false;
};

} // namespace pos
