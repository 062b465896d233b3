/*
 * Reads a back-office shift report from JSON into ShiftFigures. fromServer walks the sections and
 * leaves each value to small readers that treat a missing key as empty or zero but throw on most
 * wrong types. Figures are taken as reported, expectedCash included, and are not recomputed or
 * checked against each other.
 */
#include "core/shift_figures.h"

#include "core/dec_json.h"
#include "core/errors.h"

#include <limits>

namespace pos {
namespace {

const Json kEmptyObject = Json::object();
const Json kEmptyArray = Json::array();

// The member as an object; missing or null reads as empty.
const Json& objectAt(const Json& parent, const char* key)
{
    const auto it = parent.find(key);
    if (it == parent.end() || it->is_null())
        return kEmptyObject;
    if (!it->is_object())
        throw TypeError(QStringLiteral("shift report: \"%1\" is not an object").arg(QLatin1String(key)));
    return *it;
}

const Json& listAt(const Json& parent, const char* key)
{
    const auto it = parent.find(key);
    if (it == parent.end() || it->is_null())
        return kEmptyArray;
    if (!it->is_array())
        throw TypeError(QStringLiteral("shift report: \"%1\" is not a list").arg(QLatin1String(key)));
    return *it;
}

// JSON numbers are read through their shortest decimal text, so 12.5 is
// exactly 12.5.
Dec amountAt(const Json& parent, const char* key)
{
    const auto it = parent.find(key);
    // Only a missing key is zero here; a null goes on to decFromJson, unlike in objectAt and
    // countAt.
    if (it == parent.end())
        return Dec();
    if (it->is_number_float())
        return Dec::parse(it->dump());
    return decFromJson(*it);
}

// Missing and null read as 0; a number must fit qint64 and not be negative, and other types throw.
qint64 countAt(const Json& parent, const char* key)
{
    const auto it = parent.find(key);
    if (it == parent.end() || it->is_null())
        return 0;
    // A count no 64-bit integer holds is damaged, not a figure: an unsigned
    // 2^64 - 1 would otherwise read as -1.
    const auto outOfRange = [&] {
        return FormatError(QStringLiteral("shift report: count \"%1\" is out of range").arg(QLatin1String(key)),
                           qstr(it->dump()));
    };
    // This must come before the integer branch, because is_number_integer is also true for
    // unsigned values and would convert them to qint64.
    if (it->is_number_unsigned() && it->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        throw outOfRange();
    // A count below zero is damaged too: no shift sells a negative number of
    // times.
    const auto counted = [&](qint64 value) {
        if (value < 0)
            throw outOfRange();
        return value;
    };
    if (it->is_number_integer())
        return counted(it->get<qint64>());
    // A count may arrive written as 12.0, which reads as 12.
    if (it->is_number_float()) {
        qint64 value = 0;
        try {
            value = Dec::parse(it->dump()).toIntTruncated();
        } catch (const RangeError&) {
            throw outOfRange();
        }
        return counted(value);
    }
    throw TypeError(QStringLiteral("shift report: count \"%1\" is not a number").arg(QLatin1String(key)));
}

// More lenient than objectAt: a value that is not an object gives zero figures instead of
// throwing.
PrepaidTotal prepaidAt(const Json& parent, const char* key)
{
    const auto it = parent.find(key);
    if (it == parent.end() || !it->is_object())
        return PrepaidTotal{};
    return PrepaidTotal{countAt(*it, "count"), amountAt(*it, "total")};
}

// Text is used as it is, while other JSON values become their JSON form, so 7 gives "7" and null
// gives "null".
QString textOf(const Json& value)
{
    return value.is_string() ? qstr(value.get<std::string>()) : qstr(value.dump());
}

} // namespace

ShiftFigures ShiftFigures::fromServer(const Json& report)
{
    if (!report.is_object())
        throw TypeError(QStringLiteral("shift report is not an object"));
    ShiftFigures f;
    f.openingFloat = amountAt(report, "openingFloat");

    const Json& sales = objectAt(report, "sales");
    f.salesCount = countAt(sales, "count");
    f.salesTotal = amountAt(sales, "total");
    f.salesVat = amountAt(sales, "vat");
    f.discounts = amountAt(sales, "discounts");

    const Json& refunds = objectAt(report, "refunds");
    f.refundsTotal = amountAt(refunds, "total");
    f.refundsVat = amountAt(refunds, "vat");

    // Entries keep the report's order, and two with the same method stay separate.
    for (const Json& m : listAt(report, "methods")) {
        if (!m.is_object())
            throw TypeError(QStringLiteral("shift report: a method entry is not an object"));
        const auto method = m.find("method");
        // A missing method is named "null", the same text textOf gives for an explicit null.
        f.methods.append(MethodTotal{method == m.end() ? QStringLiteral("null") : textOf(*method), amountAt(m, "sales"),
            amountAt(m, "refunds"), amountAt(m, "prepaid")});
    }

    const Json& drawer = objectAt(report, "drawer");
    f.cashIn = amountAt(drawer, "cashIn");
    f.cashOut = amountAt(drawer, "cashOut");
    f.payOut = amountAt(drawer, "payOut");
    f.drops = amountAt(drawer, "drops");

    f.expectedCash = amountAt(report, "expectedCash");

    const Json& prepaid = objectAt(report, "prepaid");
    f.giftCards = prepaidAt(prepaid, "giftCards");
    f.walletTopups = prepaidAt(prepaid, "walletTopups");
    return f;
}

// With 500 counted and 520 expected the result is -20, a shortage.
Dec ShiftFigures::variance(const Dec& counted) const
{
    return counted - expectedCash;
}

} // namespace pos
