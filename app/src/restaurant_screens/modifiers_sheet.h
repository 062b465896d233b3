#pragma once

#include "core/dec.h"
#include "restaurant/menu_options.h"
#include "restaurant/rest_order.h"
#include "sell/product.h"

#include "t1_ui/overlay/t1_dialog.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace t1ui {
class T1Button;
class T1Text;
}

namespace pos {

class RestaurantController;
class RestTile;
class TextInput;

// What the modifiers sheet hands back: the modifiers and combo parts
// chosen, the portions (1 to 99), the trimmed note (none when empty), the
// seat (none: no seat) and the course.
struct ItemChoice {
    std::vector<ModifierPick> picks = {};
    std::vector<ComboPick> combo = {};
    Dec qty = Dec::one();
    std::optional<QString> notes = {};
    std::optional<int> seat = {};
    int course = 1;

    bool operator==(const ItemChoice&) const = default;
};

// "Starters", "Mains", "Desserts", else "Course <n>".
QString courseLabel(const QWidget* context, int course);

// The line total a choice makes: the same pricing the order applies when it
// adds the line (the order's price list with its quantity tiers, paid
// options beyond the free ones, combo upcharges), for the quantity chosen.
using LineTotal =
    std::function<Dec(const std::vector<ModifierPick>& picks, const std::vector<ComboPick>& combo, const Dec& qty)>;

// The pricing of RestaurantController::addItem for this product on this
// order (none: the price before any order), so that the sheet shows
// exactly what the order gets.
LineTotal orderLineTotal(RestaurantController& rest, const Product& product, const std::optional<RestOrder>& order);

struct ModifiersInput {
    Product product;
    // The unit price for this order, 2 decimals, before options.
    QString basePrice;
    ProductOptions options;
    // The catalog's products by id, to name combo parts.
    std::map<QString, Product> products;
    bool askSeatCourse = false;
    // Seat chips offered; below 1 means 4.
    int seats = 0;
    std::optional<int> seat;
    int course = 1;
    // The kiosk's large form.
    bool large = false;
    // None: the base price plus the options, times the quantity.
    LineTotal lineTotal;
};

// The dialog in which one menu item is configured ("modifiers-sheet").
class ModifiersSheet : public t1ui::T1Dialog {
    Q_OBJECT
public:
    ModifiersSheet(ModifiersInput input, QWidget* parent);

    // The choice as it stands.
    ItemChoice choice() const;
    // The amount "Add to order" shows now.
    Dec shownAmount() const;

private:
    void build();
    void refresh();
    void tapOption(const ModifierGroup& group, const ModifierOption& option);
    void tapComponent(const ComboSlot& slot, const QString& productId);
    void setQty(int qty);
    QString nameOf(const QString& ar, const std::optional<QString>& en) const;

    ModifiersInput m_in;
    std::vector<ModifierPick> m_picks;
    std::vector<ComboPick> m_combo;
    int m_qty = 1;
    std::optional<int> m_seat;
    int m_course = 1;
    std::optional<QString> m_refusal;

    QMap<QString, RestTile*> m_optionTiles;
    QMap<QString, RestTile*> m_comboTiles;
    QMap<QString, RestTile*> m_seatTiles;
    QMap<int, RestTile*> m_courseTiles;
    TextInput* m_note = nullptr;
    t1ui::T1Text* m_problem = nullptr;
    t1ui::T1Text* m_qtyText = nullptr;
    t1ui::T1Button* m_plus = nullptr;
    t1ui::T1Button* m_minus = nullptr;
    t1ui::T1Button* m_add = nullptr;
    bool m_problemIsRefusal = false;
};

// Shows the sheet and waits: the choice when "Add to order" is pressed,
// none when it is closed any other way or its screen went away.
QCoro::Task<std::optional<ItemChoice>> modifiersSheet(QWidget* context, ModifiersInput input);

} // namespace pos
