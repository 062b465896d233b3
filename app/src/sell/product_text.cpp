#include "sell/catalog_build.h"

#include "core/errors.h"
#include "core/json_read.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace pos {

namespace {

namespace od = simdjson::ondemand;

// The members of a product row that Product::fromRow reads.
enum class Field {
    other,
    archivedAt,
    sellable,
    availableBranches,
    branchPrices,
    salePrice,
    id,
    sku,
    nameAr,
    nameEn,
    type,
    tracking,
    isWeighted,
    baseUnitId,
    categoryId,
    minSalePrice,
    taxCategory,
    taxRate,
    exemptionCode,
    barcodes,
    units,
    calories,
    caffeineMg,
    allergens,
    highSalt,
    prepTimeMin,
    count,
};

constexpr std::pair<std::string_view, Field> kFields[] = {
    {"archived_at", Field::archivedAt},
    {"sellable", Field::sellable},
    {"available_branches", Field::availableBranches},
    {"branch_prices", Field::branchPrices},
    {"sale_price", Field::salePrice},
    {"id", Field::id},
    {"sku", Field::sku},
    {"name_ar", Field::nameAr},
    {"name_en", Field::nameEn},
    {"type", Field::type},
    {"tracking", Field::tracking},
    {"is_weighted", Field::isWeighted},
    {"base_unit_id", Field::baseUnitId},
    {"category_id", Field::categoryId},
    {"min_sale_price", Field::minSalePrice},
    {"tax_category", Field::taxCategory},
    {"tax_rate", Field::taxRate},
    {"exemption_code", Field::exemptionCode},
    {"barcodes", Field::barcodes},
    {"units", Field::units},
    {"calories", Field::calories},
    {"caffeine_mg", Field::caffeineMg},
    {"allergens", Field::allergens},
    {"high_salt", Field::highSalt},
    {"prep_time_min", Field::prepTimeMin},
};

Field fieldOf(std::string_view key)
{
    for (const auto& [name, field] : kFields) {
        if (name == key)
            return field;
    }
    return Field::other;
}

// Why a text is not a JSON value: the parser's own words, or the nesting
// limit.
struct Unreadable {
    QString reason;
};

[[noreturn]] void unreadable(simdjson::error_code error)
{
    throw Unreadable{QString::fromUtf8(simdjson::error_message(error))};
}

template <typename T>
T take(simdjson::simdjson_result<T>&& result)
{
    T value{};
    if (const simdjson::error_code error = std::move(result).get(value))
        unreadable(error);
    return value;
}

// A container opened at this level: the row itself is level 1.
void enter(int level)
{
    if (level > kJsonMaxDepth)
        throw Unreadable{QStringLiteral("nested deeper than %1 levels").arg(kJsonMaxDepth)};
}

QString textOf(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The token without the blanks after it (the parser's raw token runs on to
// the next one).
std::string_view trimmed(std::string_view token)
{
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
        token.remove_suffix(1);
    return token;
}

// Whether the text is one JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view t)
{
    std::size_t i = 0;
    const auto digits = [&t, &i] {
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < t.size() && t[i] == '-')
        ++i;
    if (i < t.size() && t[i] == '0')
        ++i;
    else if (digits() == 0)
        return false;
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == t.size();
}

// Whether a number too large or too small for a double is too large: its
// first digit's place, read from the text, is above the units.
bool pastTheLargest(std::string_view t)
{
    std::size_t i = t.front() == '-' ? 1 : 0;
    long long place = 0; // of the first non-zero digit, 0 for the units
    bool found = false;
    long long intDigits = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        if (!found && t[i] != '0') {
            found = true;
            place = -intDigits;
        }
        ++intDigits;
    }
    if (found)
        place += intDigits - 1;
    if (i < t.size() && t[i] == '.') {
        long long at = 0;
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
            ++at;
            if (!found && t[i] != '0') {
                found = true;
                place = -at;
            }
        }
    }
    long long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        const bool negative = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        for (; i < t.size(); ++i)
            exponent = std::min(exponent * 10 + (t[i] - '0'), 1000000000LL);
        if (negative)
            exponent = -exponent;
    }
    return found && place + exponent > 0;
}

// A number as the JSON library holds it, read from its text as the library
// reads it (the parser's own conversion of long fractions is not to be
// trusted): an integer that fits 64 bits as such (unsigned unless it has a
// sign), any other as the nearest double; a number past a double (1e400)
// is refused, one too small for it is a zero of its sign.
Json numberOf(std::string_view token)
{
    const std::string_view raw = trimmed(token);
    if (!isJsonNumber(raw))
        unreadable(simdjson::NUMBER_ERROR);
    const char* const begin = raw.data();
    const char* const end = raw.data() + raw.size();
    if (raw.find_first_of(".eE") == std::string_view::npos) {
        if (raw.front() == '-') {
            int64_t n = 0;
            if (const auto [at, error] = std::from_chars(begin, end, n); error == std::errc() && at == end)
                return Json(n);
        } else {
            uint64_t n = 0;
            if (const auto [at, error] = std::from_chars(begin, end, n); error == std::errc() && at == end)
                return Json(n);
        }
    }
    double d = 0;
    const auto [at, error] = std::from_chars(begin, end, d);
    if (error == std::errc() && at == end && std::isfinite(d))
        return Json(d);
    if (error == std::errc::result_out_of_range && !pastTheLargest(raw))
        return Json(raw.front() == '-' ? -0.0 : 0.0);
    throw Unreadable{QStringLiteral("the number %1 is past what a double holds").arg(textOf(raw))};
}

Json numberOf(od::value& value)
{
    return numberOf(value.raw_json_token());
}

// The value as a JSON value, with what the JSON library makes of it: a later
// member of the same name replaces an earlier one in the place of the first.
Json jsonOf(od::value value, int level)
{
    switch (take(value.type())) {
    case od::json_type::object: {
        enter(level);
        Json out = Json::object();
        for (auto member : take(value.get_object())) {
            od::field field = take(std::move(member));
            const std::string_view key = take(field.unescaped_key());
            out[std::string(key)] = jsonOf(field.value(), level + 1);
        }
        return out;
    }
    case od::json_type::array: {
        enter(level);
        Json out = Json::array();
        for (auto element : take(value.get_array()))
            out.push_back(jsonOf(take(std::move(element)), level + 1));
        return out;
    }
    case od::json_type::string:
        return Json(std::string(take(value.get_string())));
    case od::json_type::number:
        return numberOf(value);
    case od::json_type::boolean:
        return Json(take(value.get_bool()));
    case od::json_type::null:
        if (!take(value.is_null()))
            unreadable(simdjson::N_ATOM_ERROR);
        return Json(nullptr);
    }
    unreadable(simdjson::INCORRECT_TYPE);
}

// Reads a value nobody uses through, so that a text is a row only when all
// of it is JSON.
void pass(od::value value, int level)
{
    switch (take(value.type())) {
    case od::json_type::object:
        enter(level);
        for (auto member : take(value.get_object())) {
            od::field field = take(std::move(member));
            take(field.unescaped_key());
            pass(field.value(), level + 1);
        }
        return;
    case od::json_type::array:
        enter(level);
        for (auto element : take(value.get_array()))
            pass(take(std::move(element)), level + 1);
        return;
    case od::json_type::string:
        take(value.get_string());
        return;
    case od::json_type::number:
        numberOf(value);
        return;
    case od::json_type::boolean:
        take(value.get_bool());
        return;
    case od::json_type::null:
        if (!take(value.is_null()))
            unreadable(simdjson::N_ATOM_ERROR);
        return;
    }
}

// A member's value as the row readers see it: a text, or anything else held
// as JSON (a scalar, or an object or list where a text or flag is read).
// Missing reads as null.
struct Scalar {
    bool isText = false;
    QString text;
    Json json;

    static Scalar of(od::value value, int level)
    {
        Scalar out;
        if (take(value.type()) == od::json_type::string) {
            out.isText = true;
            out.text = textOf(take(value.get_string()));
        } else {
            out.json = jsonOf(value, level);
        }
        return out;
    }

    bool isNull() const { return !isText && json.is_null(); }
    bool isTrue() const { return !isText && rows::isTrue(json); }
    bool isFalse() const { return !isText && rows::isFalse(json); }
    QString asText() const { return isText ? text : rows::text(json); }
    std::optional<QString> asOptText() const
    {
        if (isNull())
            return std::nullopt;
        return asText();
    }
    std::optional<qint64> asOptInt() const { return isText ? rows::optInt(Json(utf8(text))) : rows::optInt(json); }
};

// An element of "barcodes" or "units": its three members of interest, in
// the order of BarcodeEntry and ProductUnit.
struct Element {
    std::array<Scalar, 3> members;
};

// Reads a product row's JSON text straight into the values Product::fromRow
// reads, without building the row as a JSON value: the same members by the
// same rules, so a row gives the same product as the row readers give for
// it parsed.
class ProductReader {
public:
    explicit ProductReader(const std::optional<QString>& branchId)
        : m_branchKey(branchId ? std::optional<std::string>(utf8(*branchId)) : std::nullopt)
    {
    }

    // The members of the row object.
    void read(od::object row)
    {
        for (auto member : row) {
            od::field field = take(std::move(member));
            const Field which = fieldOf(take(field.unescaped_key()));
            readMember(which, field.value());
        }
    }

    std::optional<Product> product(const std::optional<QString>& branchId) const;

private:
    Scalar& member(Field field) { return m_scalars[std::size_t(field)]; }

    // Member values sit at level 2, inside the row.
    void readMember(Field field, od::value value)
    {
        constexpr int kLevel = 2;
        // A later member of the same name replaces an earlier one.
        switch (field) {
        case Field::other:
            pass(value, kLevel);
            return;
        case Field::barcodes:
        case Field::units: {
            const bool codes = field == Field::barcodes;
            bool& isList = codes ? m_barcodesList : m_unitsList;
            QList<Element>& elements = codes ? m_barcodes : m_units;
            elements.clear();
            isList = take(value.type()) == od::json_type::array;
            if (!isList) {
                member(field) = Scalar::of(value, kLevel);
                return;
            }
            enter(kLevel);
            for (auto element : take(value.get_array()))
                readElement(codes, take(std::move(element)), kLevel + 1);
            return;
        }
        case Field::allergens:
        case Field::availableBranches: {
            const bool allergens = field == Field::allergens;
            bool& isList = allergens ? m_allergensList : m_branchesList;
            QStringList& texts = allergens ? m_allergens : m_branches;
            texts.clear();
            isList = take(value.type()) == od::json_type::array;
            if (!isList) {
                member(field) = Scalar::of(value, kLevel);
                return;
            }
            enter(kLevel);
            for (auto element : take(value.get_array()))
                texts.append(Scalar::of(take(std::move(element)), kLevel + 1).asText());
            return;
        }
        case Field::branchPrices:
            m_branchPrice = {};
            m_pricesObject = take(value.type()) == od::json_type::object;
            if (!m_pricesObject) {
                pass(value, kLevel);
                return;
            }
            enter(kLevel);
            for (auto price : take(value.get_object())) {
                od::field entry = take(std::move(price));
                const std::string_view branch = take(entry.unescaped_key());
                if (m_branchKey && branch == *m_branchKey)
                    m_branchPrice = Scalar::of(entry.value(), kLevel + 1);
                else
                    pass(entry.value(), kLevel + 1);
            }
            return;
        default:
            member(field) = Scalar::of(value, kLevel);
            return;
        }
    }

    // An element of "barcodes" or "units"; one that is not an object is
    // left out.
    void readElement(bool codes, od::value value, int level)
    {
        if (take(value.type()) != od::json_type::object) {
            pass(value, level);
            return;
        }
        static constexpr std::string_view kBarcode[] = {"code", "unitId", "variantId"};
        static constexpr std::string_view kUnit[] = {"unitId", "factor", "salePrice"};
        const auto& names = codes ? kBarcode : kUnit;
        enter(level);
        Element element;
        for (auto member : take(value.get_object())) {
            od::field field = take(std::move(member));
            const std::string_view key = take(field.unescaped_key());
            int at = -1;
            for (int i = 0; i < 3; ++i) {
                if (names[i] == key)
                    at = i;
            }
            if (at < 0)
                pass(field.value(), level + 1);
            else
                element.members[std::size_t(at)] = Scalar::of(field.value(), level + 1);
        }
        (codes ? m_barcodes : m_units).append(std::move(element));
    }

    std::optional<std::string> m_branchKey;
    std::array<Scalar, std::size_t(Field::count)> m_scalars;
    // "barcodes", "units", "allergens" and "available_branches" as lists.
    bool m_barcodesList = false;
    bool m_unitsList = false;
    bool m_allergensList = false;
    bool m_branchesList = false;
    QList<Element> m_barcodes;
    QList<Element> m_units;
    QStringList m_allergens;
    QStringList m_branches;
    // "branch_prices" is an object, and its member for the branch.
    bool m_pricesObject = false;
    Scalar m_branchPrice;
};

// What Product::fromRow makes of the same row.
std::optional<Product> ProductReader::product(const std::optional<QString>& branchId) const
{
    const auto at = [this](Field field) -> const Scalar& { return m_scalars[std::size_t(field)]; };

    if (!at(Field::archivedAt).isNull())
        return std::nullopt;
    if (at(Field::sellable).isFalse())
        return std::nullopt;
    if (branchId && m_branchesList && !m_branches.isEmpty() && !m_branches.contains(*branchId))
        return std::nullopt;

    Product p;
    p.id = at(Field::id).asText();
    p.sku = at(Field::sku).asText();
    p.nameAr = at(Field::nameAr).asText();
    p.nameEn = at(Field::nameEn).asOptText();
    p.type = at(Field::type).asText();
    p.tracking = at(Field::tracking).asOptText().value_or(QStringLiteral("none"));
    p.isWeighted = at(Field::isWeighted).isTrue();
    p.baseUnitId = at(Field::baseUnitId).asOptText();
    p.categoryId = at(Field::categoryId).asOptText();

    std::optional<QString> price;
    if (branchId && m_pricesObject)
        price = m_branchPrice.asOptText();
    QString salePrice = price ? *price : at(Field::salePrice).asText();
    p.salePrice = salePrice.isEmpty() ? QStringLiteral("0") : salePrice;

    p.minSalePrice = at(Field::minSalePrice).asOptText();
    p.tax = TaxSpec::forProduct(at(Field::taxCategory).asOptText(), at(Field::taxRate).asOptText(),
                                at(Field::exemptionCode).asOptText());
    if (m_barcodesList) {
        p.barcodes.reserve(m_barcodes.size());
        for (const Element& e : m_barcodes)
            p.barcodes.append({e.members[0].asText(), e.members[1].asOptText(), e.members[2].asOptText()});
    }
    if (m_unitsList) {
        p.units.reserve(m_units.size());
        for (const Element& e : m_units)
            p.units.append({e.members[0].asText(), e.members[1].asText(), e.members[2].asOptText()});
    }
    p.calories = at(Field::calories).asOptInt();
    p.caffeineMg = at(Field::caffeineMg).asOptInt();
    if (m_allergensList)
        p.allergens = m_allergens;
    p.highSalt = at(Field::highSalt).isTrue();
    p.prepTimeMin = at(Field::prepTimeMin).asOptInt();
    return p;
}

// The parser and a padded copy of the row (the parser reads a few bytes past
// a text's end) for every row read on this thread.
struct RowParser {
    od::parser parser;
    std::string padded;

    od::document iterate(std::string_view text)
    {
        padded.assign(text);
        padded.resize(text.size() + simdjson::SIMDJSON_PADDING);
        return take(parser.iterate(padded.data(), text.size(), padded.size()));
    }
};

thread_local RowParser t_rowParser;

} // namespace

std::optional<Product> catalog_build::productFromText(std::string_view text, const std::optional<QString>& branchId,
                                                      const QString& what)
{
    bool isObject = false;
    ProductReader reader(branchId);
    try {
        od::document document = t_rowParser.iterate(text);
        switch (take(document.type())) {
        case od::json_type::object:
            isObject = true;
            enter(1);
            reader.read(take(document.get_object()));
            break;
        case od::json_type::array:
            pass(take(document.get_value()), 1);
            break;
        case od::json_type::string:
            take(document.get_string());
            break;
        case od::json_type::number:
            numberOf(take(document.raw_json_token()));
            take(document.get_double());
            break;
        case od::json_type::boolean:
            take(document.get_bool());
            break;
        case od::json_type::null:
            if (!take(document.is_null()))
                unreadable(simdjson::N_ATOM_ERROR);
            break;
        }
        // A location left after the value is text after it.
        if (const char* after = nullptr; document.current_location().get(after) == simdjson::SUCCESS)
            unreadable(simdjson::TRAILING_CONTENT);
    } catch (const Unreadable& e) {
        throw FormatError(QStringLiteral("%1 is not valid JSON: %2").arg(what, e.reason), textOf(text));
    }
    if (!isObject)
        throw TypeError(QStringLiteral("%1 is not a JSON object").arg(what));
    return reader.product(branchId);
}

} // namespace pos
