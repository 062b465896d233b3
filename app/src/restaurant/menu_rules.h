#pragma once

#include "core/dec.h"
#include "restaurant/menu_options.h"

#include <QString>

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The menu rules: pure functions that check, price, pre-select, toggle and
// caption a guest's choices of modifiers and combo parts. None of them throws
// on ordinary data: ids that name no option are reported (checkPicks) or
// skipped (the pricing), and a refused tap answers none.
namespace pos {

class Catalog;
struct Product;

// Whether a restaurant order can hold the product. One kept by serial
// number, or sold by its size or colour, needs a choice no order line makes
// (which piece, which variant): the menu does not offer it and an order
// does not take it. A dish kept by batch is served (the batch that expires
// first is sold).
bool servedAtTables(const Product& product, const Catalog& catalog);

// The first rule the choices break, or none when they are valid: unknown or
// unavailable modifiers first, then each group's repeats and limits (a pick
// counts max(qty, 1) units), then each combo slot's count and options. Combo
// picks of no known slot are ignored. When two groups list the same option
// id, the later one owns it.
std::optional<PickProblem> checkPicks(const ProductOptions& options, const std::vector<ModifierPick>& modifiers,
                                      const std::vector<ComboPick>& combo);

// What the choices add to one unit's price, exact: per group, every unit of
// its picks (max(qty, 1) each) at its option's price, less the group's
// freeCount cheapest units; plus each combo pick's upcharge.
Dec optionsExtra(const ProductOptions& options, const std::vector<ModifierPick>& modifiers,
                 const std::vector<ComboPick>& combo);

// The unit price (base plus the options, 6 places), the line total (unit
// price × qty, 2 places) and the modifier maps of a line. Combo picks make no
// maps; the caller stores them.
PricedItem priceItem(const Dec& base, const std::vector<ComboPick>& combo, const ProductOptions& options,
                     const std::vector<ModifierPick>& modifiers, const Dec& qty);

struct DefaultPicks {
    std::vector<ComboPick> combo = {};
    std::vector<ModifierPick> modifiers = {};
};

// The choices a product starts with: each group's available default options
// up to its maxSelect, and each slot's first maxSelect default options.
DefaultPicks defaultPicks(const ProductOptions& options);

// The picks after tapping an option of the group, or none when the tap
// changes nothing (the option is unavailable or the group is full). A
// single-choice group replaces its choice; tapping the chosen option clears it
// only when the group is optional. Never changes `picks`.
std::optional<std::vector<ModifierPick>> togglePick(const ModifierGroup& group,
                                                    const std::vector<ModifierPick>& picks,
                                                    const ModifierOption& option);

// The group's rule caption, parts joined by " · ": "Optional", "up to 3",
// "Required · 1–3 · 1 free", ... in Arabic or English.
QString groupRule(const ModifierGroup& group, bool arabic);

// Looks up one caption part in the reader's language: its Arabic and English
// templates, and the values for their "{0}", "{1}" markers.
using RuleText = std::function<QString(const QString& arabic, const QString& english, const QStringList& values)>;
// The same caption with each part looked up through `text`, so a screen can
// show it in any of its languages.
QString groupRule(const ModifierGroup& group, const RuleText& text);

} // namespace pos
