#pragma once

#include "sell/product.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace pos {

// Whether the product carries any nutrition or allergen data (a value of 0
// counts as set).
bool hasNutrition(const Product& product);

// The label of an allergen code (looked up trimmed and lower-cased); a code
// the table does not know comes back exactly as passed.
QString allergenLabel(const QString& code, bool ar);

// The one-line summary in the UI language of context: energy, caffeine,
// high salt, preparation time and, with allergens, "Contains: ...". None
// when the product has no data; the empty text when its only data is the
// allergen list and allergens is false.
std::optional<QString> nutritionLine(const QWidget* context, const Product& product, bool allergens = true);

// A wrapping row of the product's facts (energy, caffeine, preparation,
// the high-salt badge, allergens), or a box of zero size without data.
// Assistive tools read the row as one label: the product's nutrition line.
class NutritionFacts : public QWidget {
    Q_OBJECT
public:
    NutritionFacts(const Product& product, bool large, QWidget* parent = nullptr);

private:
    void build();

    Product m_product;
    bool m_large;
};

} // namespace pos
