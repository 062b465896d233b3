#include "sell/catalog_build.h"

#include "core/json_read.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace pos {

namespace {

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

Field fieldOf(const std::string& key)
{
    for (const auto& [name, field] : kFields) {
        if (name.size() == key.size() && std::memcmp(name.data(), key.data(), key.size()) == 0)
            return field;
    }
    return Field::other;
}

// A member's value as the row readers see it: a text, another scalar held as
// JSON (null, a boolean or a number, none of which allocates), or an object
// or list that was stepped over. Missing reads as null.
struct Scalar {
    bool isText = false;
    bool structured = false;
    QString text;
    Json json;

    void setText(const std::string& value)
    {
        *this = {};
        isText = true;
        text = qstr(value);
    }
    void setJson(Json value)
    {
        *this = {};
        json = std::move(value);
    }
    void setStructured()
    {
        *this = {};
        structured = true;
    }

    bool isNull() const { return !isText && !structured && json.is_null(); }
    bool isTrue() const { return !isText && rows::isTrue(json); }
    bool isFalse() const { return !isText && rows::isFalse(json); }
    // rows::text; never asked of a structured value.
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
// reads, through the same parser (so the same texts are accepted), without
// building the row. Whatever this reader does not take exactly as the row
// readers would (an object where a text is read, nesting past the limit, a
// text that is not a JSON object) makes it give up: the caller then goes the
// long way, which gives the same product or the same error.
class ProductReader {
public:
    explicit ProductReader(const std::optional<QString>& branchId)
        : m_branchKey(branchId ? std::optional<std::string>(utf8(*branchId).c_str()) : std::nullopt)
    {
    }

    // True when the whole text was read; false to go the long way.
    bool read(std::string_view text)
    {
        const bool ok = Json::sax_parse(text.begin(), text.end(), this);
        return ok && !m_giveUp && m_sawObject;
    }

    // The same through PlainJson: true when the whole text was read, false
    // to go the long way; none when PlainJson leaves the text to the full
    // parser (this reader has then seen part of it and is not used again).
    std::optional<bool> readPlain(std::string_view text);

    std::optional<Product> product(const std::optional<QString>& branchId) const;

    // The parser's events.
    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool value) { return scalar(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return scalar(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return scalar(Json(value)); }
    bool number_float(Json::number_float_t value, const std::string&) { return scalar(Json(value)); }
    bool binary(Json::binary_t&) { return giveUp(); }
    bool string(std::string& value);
    bool key(std::string& value);
    bool start_object(std::size_t);
    bool end_object();
    bool start_array(std::size_t);
    bool end_array();
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // Where the parser is: in the row object, in the list of a list member,
    // in an object element of "barcodes" or "units", in "branch_prices".
    enum class Place { top, row, list, element, prices };

    bool giveUp()
    {
        m_giveUp = true;
        return false;
    }
    bool scalar(Json value);
    // Steps over an object or list just opened.
    bool skip()
    {
        m_skipDepth = 1;
        return true;
    }
    bool open();
    bool close();

    Scalar& member(Field field) { return m_scalars[std::size_t(field)]; }

    std::optional<std::string> m_branchKey;
    Place m_place = Place::top;
    int m_depth = 0;
    int m_skipDepth = 0;
    bool m_giveUp = false;
    bool m_sawObject = false;

    Field m_field = Field::other;
    // The member of the current element (0..2) or -1 for one not read.
    int m_elementMember = -1;
    // The current key of "branch_prices" is the branch's.
    bool m_branchMember = false;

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

// Reads the JSON text of a row the way the full parser does, event for
// event, for the texts back offices send: strings without escapes or control
// characters, in well-formed UTF-8, integers of at most 18 digits, true,
// false, null, objects and lists, spaces between. For anything else (an
// escape, a fraction or an exponent, a longer number, a byte out of place, a
// text that is not one object) it stops and leaves the whole text to the full
// parser, which accepts or refuses it as always: on the texts it reads it
// gives exactly the full parser's events, a good deal faster, and without
// allocating for each row.
class PlainJson {
public:
    enum class Outcome {
        // The whole text was read and every event taken.
        read,
        // An event was refused, where the full parser stops too.
        refused,
        // Something PlainJson does not read: the full parser must.
        unsupported,
    };

    PlainJson(std::string_view text, ProductReader& sax)
        : m_at(text.data())
        , m_end(text.data() + text.size())
        , m_sax(sax)
    {
    }

    Outcome run()
    {
        skipSpace();
        if (m_at == m_end || *m_at != '{')
            return Outcome::unsupported;
        const Outcome outcome = value();
        if (outcome != Outcome::read)
            return outcome;
        skipSpace();
        return m_at == m_end ? Outcome::read : Outcome::unsupported;
    }

private:
    static constexpr std::size_t kUnknownSize = std::size_t(-1);

    static Outcome taken(bool ok) { return ok ? Outcome::read : Outcome::refused; }

    void skipSpace()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    // At a value's first byte (m_at < m_end).
    Outcome value()
    {
        switch (*m_at) {
        case '{':
            return object();
        case '[':
            return list();
        case '"':
            if (!text())
                return Outcome::unsupported;
            return taken(m_sax.string(m_text));
        case 't':
            return word("true") ? taken(m_sax.boolean(true)) : Outcome::unsupported;
        case 'f':
            return word("false") ? taken(m_sax.boolean(false)) : Outcome::unsupported;
        case 'n':
            return word("null") ? taken(m_sax.null()) : Outcome::unsupported;
        default:
            return number();
        }
    }

    Outcome object()
    {
        ++m_at;
        if (!m_sax.start_object(kUnknownSize))
            return Outcome::refused;
        skipSpace();
        if (m_at != m_end && *m_at == '}') {
            ++m_at;
            return taken(m_sax.end_object());
        }
        for (;;) {
            if (m_at == m_end || *m_at != '"' || !text())
                return Outcome::unsupported;
            if (!m_sax.key(m_text))
                return Outcome::refused;
            skipSpace();
            if (m_at == m_end || *m_at != ':')
                return Outcome::unsupported;
            ++m_at;
            skipSpace();
            if (m_at == m_end)
                return Outcome::unsupported;
            if (const Outcome member = value(); member != Outcome::read)
                return member;
            skipSpace();
            if (m_at == m_end)
                return Outcome::unsupported;
            if (*m_at == '}') {
                ++m_at;
                return taken(m_sax.end_object());
            }
            if (*m_at != ',')
                return Outcome::unsupported;
            ++m_at;
            skipSpace();
        }
    }

    Outcome list()
    {
        ++m_at;
        if (!m_sax.start_array(kUnknownSize))
            return Outcome::refused;
        skipSpace();
        if (m_at != m_end && *m_at == ']') {
            ++m_at;
            return taken(m_sax.end_array());
        }
        for (;;) {
            if (m_at == m_end)
                return Outcome::unsupported;
            if (const Outcome element = value(); element != Outcome::read)
                return element;
            skipSpace();
            if (m_at == m_end)
                return Outcome::unsupported;
            if (*m_at == ']') {
                ++m_at;
                return taken(m_sax.end_array());
            }
            if (*m_at != ',')
                return Outcome::unsupported;
            ++m_at;
            skipSpace();
        }
    }

    bool word(std::string_view expected)
    {
        if (size_t(m_end - m_at) < expected.size() || std::string_view(m_at, expected.size()) != expected)
            return false;
        m_at += expected.size();
        return true;
    }

    static bool continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF)
    {
        return byte >= low && byte <= high;
    }

    // A string at its opening quote into m_text; false for one with an
    // escape, a control character or bytes that are not well-formed UTF-8
    // (the ranges the full parser accepts, RFC 3629).
    bool text()
    {
        const char* begin = ++m_at;
        while (m_at != m_end) {
            const auto byte = static_cast<unsigned char>(*m_at);
            if (byte == '"') {
                m_text.assign(begin, size_t(m_at - begin));
                ++m_at;
                return true;
            }
            if (byte == '\\' || byte < 0x20)
                return false;
            if (byte < 0x80) {
                ++m_at;
                continue;
            }
            const size_t left = size_t(m_end - m_at);
            const auto at = [this](size_t i) { return static_cast<unsigned char>(m_at[i]); };
            size_t length = 0;
            if (byte >= 0xC2 && byte <= 0xDF)
                length = left >= 2 && continuation(at(1)) ? 2 : 0;
            else if (byte == 0xE0)
                length = left >= 3 && continuation(at(1), 0xA0) && continuation(at(2)) ? 3 : 0;
            else if ((byte >= 0xE1 && byte <= 0xEC) || byte == 0xEE || byte == 0xEF)
                length = left >= 3 && continuation(at(1)) && continuation(at(2)) ? 3 : 0;
            else if (byte == 0xED)
                length = left >= 3 && continuation(at(1), 0x80, 0x9F) && continuation(at(2)) ? 3 : 0;
            else if (byte == 0xF0)
                length = left >= 4 && continuation(at(1), 0x90) && continuation(at(2)) && continuation(at(3)) ? 4 : 0;
            else if (byte >= 0xF1 && byte <= 0xF3)
                length = left >= 4 && continuation(at(1)) && continuation(at(2)) && continuation(at(3)) ? 4 : 0;
            else if (byte == 0xF4)
                length = left >= 4 && continuation(at(1), 0x80, 0x8F) && continuation(at(2)) && continuation(at(3)) ? 4
                                                                                                                   : 0;
            if (length == 0)
                return false;
            m_at += length;
        }
        return false;
    }

    // An integer of at most 18 digits, which fits either kind the full
    // parser reports: unsigned without a sign, signed with one.
    Outcome number()
    {
        const bool negative = *m_at == '-';
        if (negative)
            ++m_at;
        const char* digits = m_at;
        if (m_at == m_end || *m_at < '0' || *m_at > '9')
            return Outcome::unsupported;
        if (*m_at == '0') {
            ++m_at;
        } else {
            while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
                ++m_at;
        }
        if (m_at - digits > 18)
            return Outcome::unsupported;
        if (m_at != m_end && (*m_at == '.' || *m_at == 'e' || *m_at == 'E'))
            return Outcome::unsupported;
        std::uint64_t number = 0;
        for (const char* d = digits; d != m_at; ++d)
            number = number * 10 + std::uint64_t(*d - '0');
        if (negative)
            return taken(m_sax.number_integer(-static_cast<Json::number_integer_t>(number)));
        return taken(m_sax.number_unsigned(number));
    }

    const char* m_at;
    const char* m_end;
    ProductReader& m_sax;
    // One buffer for every string of the rows read on this thread.
    static thread_local std::string m_text;
};

thread_local std::string PlainJson::m_text;

std::optional<bool> ProductReader::readPlain(std::string_view text)
{
    switch (PlainJson(text, *this).run()) {
    case PlainJson::Outcome::read:
        return !m_giveUp && m_sawObject;
    case PlainJson::Outcome::refused:
        return false;
    case PlainJson::Outcome::unsupported:
        break;
    }
    return std::nullopt;
}

bool ProductReader::open()
{
    ++m_depth;
    return m_depth <= kJsonMaxDepth || giveUp();
}

bool ProductReader::close()
{
    --m_depth;
    return true;
}

bool ProductReader::key(std::string& value)
{
    if (m_skipDepth > 0)
        return true;
    switch (m_place) {
    case Place::row:
        m_field = fieldOf(value);
        // A later member of the same name replaces an earlier one.
        switch (m_field) {
        case Field::barcodes:
            m_barcodesList = false;
            m_barcodes.clear();
            break;
        case Field::units:
            m_unitsList = false;
            m_units.clear();
            break;
        case Field::allergens:
            m_allergensList = false;
            m_allergens.clear();
            break;
        case Field::availableBranches:
            m_branchesList = false;
            m_branches.clear();
            break;
        case Field::branchPrices:
            m_pricesObject = false;
            m_branchPrice = {};
            break;
        default:
            break;
        }
        if (m_field != Field::other)
            member(m_field) = {};
        return true;
    case Place::element: {
        static constexpr std::string_view kBarcode[] = {"code", "unitId", "variantId"};
        static constexpr std::string_view kUnit[] = {"unitId", "factor", "salePrice"};
        const auto& names = m_field == Field::barcodes ? kBarcode : kUnit;
        m_elementMember = -1;
        for (int i = 0; i < 3; ++i) {
            if (names[i] == value)
                m_elementMember = i;
        }
        return true;
    }
    case Place::prices:
        m_branchMember = m_branchKey && value == *m_branchKey;
        return true;
    default:
        return giveUp();
    }
}

bool ProductReader::scalar(Json value)
{
    if (m_skipDepth > 0)
        return true;
    switch (m_place) {
    case Place::top:
        // A row that is not an object: the long way reports it.
        return giveUp();
    case Place::row:
        if (m_field != Field::other)
            member(m_field).setJson(std::move(value));
        return true;
    case Place::list:
        if (m_field == Field::allergens)
            m_allergens.append(rows::text(value));
        else if (m_field == Field::availableBranches)
            m_branches.append(rows::text(value));
        // Elements of "barcodes" and "units" that are not objects are left out.
        return true;
    case Place::element:
        if (m_elementMember >= 0)
            (m_field == Field::barcodes ? m_barcodes : m_units).last().members[std::size_t(m_elementMember)].setJson(
                std::move(value));
        return true;
    case Place::prices:
        if (m_branchMember)
            m_branchPrice.setJson(std::move(value));
        return true;
    }
    return giveUp();
}

bool ProductReader::string(std::string& value)
{
    if (m_skipDepth > 0)
        return true;
    switch (m_place) {
    case Place::top:
        return giveUp();
    case Place::row:
        if (m_field != Field::other)
            member(m_field).setText(value);
        return true;
    case Place::list:
        if (m_field == Field::allergens)
            m_allergens.append(qstr(value));
        else if (m_field == Field::availableBranches)
            m_branches.append(qstr(value));
        return true;
    case Place::element:
        if (m_elementMember >= 0)
            (m_field == Field::barcodes ? m_barcodes : m_units).last().members[std::size_t(m_elementMember)].setText(
                value);
        return true;
    case Place::prices:
        if (m_branchMember)
            m_branchPrice.setText(value);
        return true;
    }
    return giveUp();
}

bool ProductReader::start_object(std::size_t)
{
    if (!open())
        return false;
    if (m_skipDepth > 0) {
        ++m_skipDepth;
        return true;
    }
    switch (m_place) {
    case Place::top:
        m_place = Place::row;
        m_sawObject = true;
        return true;
    case Place::row:
        switch (m_field) {
        case Field::other:
            return skip();
        case Field::branchPrices:
            m_pricesObject = true;
            m_place = Place::prices;
            return true;
        // Members read only as null, a flag or a list: an object is neither.
        case Field::archivedAt:
        case Field::sellable:
        case Field::isWeighted:
        case Field::highSalt:
        case Field::barcodes:
        case Field::units:
        case Field::allergens:
        case Field::availableBranches:
            member(m_field).setStructured();
            return skip();
        default:
            return giveUp();
        }
    case Place::list:
        if (m_field == Field::barcodes || m_field == Field::units) {
            (m_field == Field::barcodes ? m_barcodes : m_units).append(Element{});
            m_place = Place::element;
            m_elementMember = -1;
            return true;
        }
        return giveUp();
    case Place::element:
        return m_elementMember < 0 ? skip() : giveUp();
    case Place::prices:
        return m_branchMember ? giveUp() : skip();
    }
    return giveUp();
}

bool ProductReader::end_object()
{
    close();
    if (m_skipDepth > 0) {
        --m_skipDepth;
        return true;
    }
    switch (m_place) {
    case Place::row:
        m_place = Place::top;
        return true;
    case Place::element:
        m_place = Place::list;
        return true;
    case Place::prices:
        m_place = Place::row;
        return true;
    default:
        return giveUp();
    }
}

bool ProductReader::start_array(std::size_t)
{
    if (!open())
        return false;
    if (m_skipDepth > 0) {
        ++m_skipDepth;
        return true;
    }
    switch (m_place) {
    case Place::top:
        return giveUp();
    case Place::row:
        switch (m_field) {
        case Field::other:
            return skip();
        case Field::barcodes:
            m_barcodesList = true;
            m_place = Place::list;
            return true;
        case Field::units:
            m_unitsList = true;
            m_place = Place::list;
            return true;
        case Field::allergens:
            m_allergensList = true;
            m_place = Place::list;
            return true;
        case Field::availableBranches:
            m_branchesList = true;
            m_place = Place::list;
            return true;
        case Field::archivedAt:
        case Field::sellable:
        case Field::isWeighted:
        case Field::highSalt:
        case Field::branchPrices:
            member(m_field).setStructured();
            return skip();
        default:
            return giveUp();
        }
    case Place::list:
        // A list inside "barcodes" or "units" is not an object: left out.
        if (m_field == Field::barcodes || m_field == Field::units)
            return skip();
        return giveUp();
    case Place::element:
        return m_elementMember < 0 ? skip() : giveUp();
    case Place::prices:
        return m_branchMember ? giveUp() : skip();
    }
    return giveUp();
}

bool ProductReader::end_array()
{
    close();
    if (m_skipDepth > 0) {
        --m_skipDepth;
        return true;
    }
    if (m_place != Place::list)
        return giveUp();
    m_place = Place::row;
    return true;
}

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

} // namespace

std::optional<Product> catalog_build::productFromText(std::string_view text, const std::optional<QString>& branchId,
                                                      const QString& what)
{
    ProductReader reader(branchId);
    if (const std::optional<bool> plain = reader.readPlain(text)) {
        if (*plain)
            return reader.product(branchId);
    } else if (ProductReader full(branchId); full.read(text)) {
        return full.product(branchId);
    }
    return Product::fromRow(parseJsonObject(text, what), branchId);
}

} // namespace pos
