/*
 * Turns a product's nutrition data into one line of text and into a row of icons with labels.
 * hasNutrition() decides for both whether there is anything to show: without data nutritionLine()
 * gives none and NutritionFacts shrinks to nothing. The texts come from the same helpers, which
 * fill an Arabic and an English template and let the context widget's language pick. The widget
 * hides its single facts from accessibility and offers the whole line as its own text instead.
 */
#include "restaurant_screens/nutrition_facts.h"

#include "restaurant_screens/rest_keys.h"
#include "restaurant_screens/rest_glyph.h"
#include "ui/common/pos_text.h"

#include "t1_ui/components/t1_status_badge.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_wrap_layout.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>

#include <array>

namespace pos {

namespace {

// One known allergen code with its two labels. The English label is read as Latin-1 and the Arabic
// one as UTF-16, so the pointers must lead to literals of those kinds.
struct Allergen {
    const char* code;
    const char* en;
    const char16_t* ar;
};

// Codes must be written in lower case, because allergenLabel() lowers only the code it is given.
// Singular and plural forms have rows of their own. The array's size is written out, so change it
// together with the rows.
const std::array<Allergen, 19> kAllergens{{
    {"gluten", "Gluten", u"جلوتين"},
    {"wheat", "Wheat", u"قمح"},
    {"dairy", "Dairy", u"ألبان"},
    {"milk", "Milk", u"حليب"},
    {"lactose", "Lactose", u"لاكتوز"},
    {"egg", "Egg", u"بيض"},
    {"eggs", "Eggs", u"بيض"},
    {"nuts", "Nuts", u"مكسرات"},
    {"tree_nuts", "Tree nuts", u"مكسرات"},
    {"peanut", "Peanut", u"فول سوداني"},
    {"peanuts", "Peanuts", u"فول سوداني"},
    {"soy", "Soy", u"صويا"},
    {"fish", "Fish", u"سمك"},
    {"shellfish", "Shellfish", u"قشريات"},
    {"crustaceans", "Crustaceans", u"قشريات"},
    {"sesame", "Sesame", u"سمسم"},
    {"mustard", "Mustard", u"خردل"},
    {"celery", "Celery", u"كرفس"},
    {"sulphites", "Sulphites", u"كبريتيت"},
}};

constexpr char16_t kEnergyIcon = 0xEF55; // local_fire_department
constexpr char16_t kCaffeineIcon = 0xE541; // local_cafe
constexpr char16_t kPrepIcon = 0xE425; // timer
constexpr char16_t kSaltIcon = 0xE002; // warning
constexpr char16_t kAllergenIcon = 0xE000; // error

// Shaped digits are those t1Format() gives for the context; otherwise the plain digits are
// returned.
QString number(const QWidget* context, qint64 n, bool shaped)
{
    const QString plain = QString::number(n);
    return shaped ? t1ui::t1Format(context).shape(plain) : plain;
}

// A text with one number: the Arabic template gets the shaped digits, the
// others the plain ones.
QString withNumber(const QWidget* context, const QString& ar, const QString& en, qint64 n)
{
    return t1ui::t1TrFill(context, ar, en, {number(context, n, true)}, {number(context, n, false)});
}

// Both lists are built whichever language is shown, each with its own comma. The codes gluten and
// milk read "Contains: Gluten, Milk" in English.
QString allergensText(const QWidget* context, const QStringList& codes)
{
    QStringList ar;
    QStringList en;
    for (const QString& code : codes) {
        ar.append(allergenLabel(code, true));
        en.append(allergenLabel(code, false));
    }
    return t1ui::t1TrFill(context, QStringLiteral("يحتوي: {0}"), QStringLiteral("Contains: {0}"),
                          {ar.join(QStringLiteral("، "))}, {en.join(QStringLiteral(", "))});
}

} // namespace

// One fact is enough. The numbers count when they are set, so a stored 0 calories is still shown;
// salt counts only when it is high.
bool hasNutrition(const Product& product)
{
    return product.calories || product.caffeineMg || !product.allergens.isEmpty() || product.highSalt ||
           product.prepTimeMin;
}

// Case and outer spaces do not matter: " Tree_Nuts " gives "Tree nuts". An unknown code is
// returned just as it came, so an allergen without a row here is still shown and not dropped.
QString allergenLabel(const QString& code, bool ar)
{
    const QString key = code.trimmed().toLower();
    for (const Allergen& a : kAllergens) {
        if (key == QLatin1String(a.code))
            return ar ? QString::fromUtf16(a.ar) : QString::fromLatin1(a.en);
    }
    return code;
}

// Facts follow a fixed order and missing ones leave no gap: 250 calories and 5 minutes read "250
// kcal · 5 min". A product whose only fact is its allergens gives an empty text, not none, when
// allergens is false.
std::optional<QString> nutritionLine(const QWidget* context, const Product& product, bool allergens)
{
    if (!hasNutrition(product))
        return std::nullopt;
    QStringList parts;
    if (product.calories)
        parts.append(withNumber(context, QStringLiteral("{0} سعرة"), QStringLiteral("{0} kcal"), *product.calories));
    if (product.caffeineMg)
        parts.append(withNumber(context, QStringLiteral("كافيين {0} ملغ"), QStringLiteral("Caffeine {0} mg"),
                                *product.caffeineMg));
    if (product.highSalt)
        parts.append(t1ui::t1Tr(context, QStringLiteral("ملح عالٍ"), QStringLiteral("High salt")));
    if (product.prepTimeMin)
        parts.append(withNumber(context, QStringLiteral("{0} د"), QStringLiteral("{0} min"), *product.prepTimeMin));
    if (allergens && !product.allergens.isEmpty())
        parts.append(allergensText(context, product.allergens));
    return parts.join(QStringLiteral(" · "));
}

NutritionFacts::NutritionFacts(const Product& product, bool large, QWidget* parent)
    : QWidget(parent)
    , m_product(product)
    , m_large(large)
{
    build();
}

void NutritionFacts::build()
{
    // With no facts the widget takes no room and gets neither a name nor a layout, so a caller may
    // add it without checking first.
    if (!hasNutrition(m_product)) {
        setFixedSize(0, 0);
        return;
    }
    setObjectName(rest_keys::nutriRow(m_product.id));
    auto* row = new t1ui::T1WrapLayout(this, m_large ? 14 : 10);
    row->setContentsMargins(0, 0, 0, 0);
    const int iconSize = m_large ? 22 : 16;
    const auto style = m_large ? &t1ui::T1Typography::body : &t1ui::T1Typography::bodySm;
    // Adds one icon with its label as a single box, so the wrapping layout moves the two to the
    // next row together. warn colours both the icon and the text.
    auto fact = [&](const QString& name, char16_t icon, const QString& text, bool warn) {
        auto* box = new QWidget(this);
        box->setObjectName(rest_keys::nutri(name, m_product.id));
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        line->addWidget(new RestGlyph(icon, iconSize, warn ? RestGlyph::Ink::warn : RestGlyph::Ink::muted, box));
        auto* label = posText(text, style, warn ? &t1ui::T1Palette::warnInk : &t1ui::T1Palette::textMuted, box);
        line->addWidget(label);
        // Box and label are marked decorative because the full line set at the end already carries
        // this fact; otherwise it could be read twice.
        t1ui::T1A11y::setDecorative(box);
        t1ui::T1A11y::setDecorative(label);
        row->addWidget(box);
    };
    if (m_product.calories)
        fact(QStringLiteral("kcal"), kEnergyIcon,
             withNumber(this, QStringLiteral("{0} سعرة"), QStringLiteral("{0} kcal"), *m_product.calories), false);
    if (m_product.caffeineMg)
        fact(QStringLiteral("caffeine"), kCaffeineIcon,
             withNumber(this, QStringLiteral("كافيين {0} ملغ"), QStringLiteral("Caffeine {0} mg"),
                        *m_product.caffeineMg),
             false);
    // The Arabic text spells the minutes out here, while nutritionLine() uses the short form to
    // save width.
    if (m_product.prepTimeMin)
        fact(QStringLiteral("prep"), kPrepIcon,
             withNumber(this, QStringLiteral("{0} دقيقة"), QStringLiteral("{0} min"), *m_product.prepTimeMin), false);
    if (m_product.highSalt) {
        auto* badge = new t1ui::T1StatusBadge(t1ui::T1ToneName::warn, kSaltIcon,
                                              t1ui::t1Tr(this, QStringLiteral("ملح عالٍ"), QStringLiteral("High salt")),
                                              !m_large, this);
        badge->setObjectName(QStringLiteral("nutri-salt-") + m_product.id);
        t1ui::T1A11y::setDecorative(badge);
        row->addWidget(badge);
    }
    if (!m_product.allergens.isEmpty())
        fact(QStringLiteral("allergens"), kAllergenIcon, allergensText(this, m_product.allergens), true);
    // Set on the widget itself, as the one text that stands for all the facts in the row.
    t1ui::T1A11y::set(this, QAccessible::StaticText, nutritionLine(this, m_product).value_or(QString()));
}

} // namespace pos
