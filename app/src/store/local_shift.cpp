/*
 * Converts a shift between its struct and the JSON the store keeps. fromJson() checks each field
 * as it reads and fills in defaults for some absent ones, while toJson() writes every field, using
 * null for those without a value. copyWith() joins the two: it writes the shift out, lays the
 * changes over the JSON and reads the result back, so a copy passes the same checks as a stored
 * shift.
 */
#include "store/local_shift.h"

#include "core/errors.h"
#include "core/json_read.h"

#include <cmath>
#include <limits>

namespace pos {
namespace {

const QString kWhat = QStringLiteral("stored shift");

CashCount readCount(const Json& value, const char* key)
{
    if (!value.is_object())
        throw TypeError(QStringLiteral("%1: \"%2\" must be an object").arg(kWhat, QString::fromUtf8(key)));
    CashCount count;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const Json& n = it.value();
        qint64 pieces = 0;
        // A count outside the 64-bit range is damaged data, not a count.
        if (n.is_number_unsigned() && n.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            throw TypeError(QStringLiteral("%1: the count of \"%2\" in \"%3\" is out of range")
                                .arg(kWhat, qstr(it.key()), QString::fromUtf8(key)));
        // This test is true for unsigned numbers as well, so the range check above has to come
        // first; without it 9223372036854775808 would turn into a negative count.
        if (n.is_number_integer()) {
            pieces = n.get<qint64>();
        } else if (n.is_number_float()) {
            const double whole = std::trunc(n.get<double>());
            // Written as a negated range so that NaN, which fails both comparisons, is refused
            // along with the infinities. The limits lie just inside the 64-bit range because
            // converting a double beyond it is undefined. A value of 3.7 has already become 3, and
            // -3.7 has become -3.
            if (!(whole >= -9.2e18 && whole <= 9.2e18))
                throw TypeError(QStringLiteral("%1: the count of \"%2\" in \"%3\" is out of range")
                                    .arg(kWhat, qstr(it.key()), QString::fromUtf8(key)));
            pieces = qint64(whole);
        } else
            throw TypeError(QStringLiteral("%1: the count of \"%2\" in \"%3\" must be a number")
                                .arg(kWhat, qstr(it.key()), QString::fromUtf8(key)));
        count.emplace_back(qstr(it.key()), pieces);
    }
    return count;
}

Json writeCount(const CashCount& count)
{
    Json out = Json::object();
    // A denomination listed twice ends up as one key holding the later count.
    for (const auto& [denomination, pieces] : count)
        out[utf8(denomination)] = pieces;
    return out;
}

} // namespace

LocalShift LocalShift::fromJson(const Json& json)
{
    if (!json.is_object())
        throw TypeError(QStringLiteral("%1 is not a JSON object").arg(kWhat));
    LocalShift shift;
    shift.localId = stored::text(json, "localId", kWhat);
    shift.userId = stored::text(json, "userId", kWhat);
    shift.userName = stored::optionalText(json, "userName", kWhat).value_or(QString());
    shift.openedAt = stored::text(json, "openedAt", kWhat);
    if (const auto it = json.find("openingCount"); it != json.end() && !it->is_null())
        shift.openingCount = readCount(*it, "openingCount");
    // The fallbacks "0.00" and "open" repeat the initialisers in the struct, so a change to one
    // place needs the same change in the other.
    shift.openingFloat = stored::optionalText(json, "openingFloat", kWhat).value_or(QStringLiteral("0.00"));
    shift.status = stored::optionalText(json, "status", kWhat).value_or(QStringLiteral("open"));
    shift.serverId = stored::optionalText(json, "serverId", kWhat);
    shift.number = stored::optionalText(json, "number", kWhat);
    shift.closedAt = stored::optionalText(json, "closedAt", kWhat);
    // Missing and null both leave closingCount without a value, while an empty object gives a
    // count with no entries. toJson() keeps that difference by writing null or {}.
    if (const auto it = json.find("closingCount"); it != json.end() && !it->is_null())
        shift.closingCount = readCount(*it, "closingCount");
    shift.counted = stored::optionalText(json, "counted", kWhat);
    if (const auto it = json.find("z"); it != json.end() && !it->is_null()) {
        if (!it->is_object())
            throw TypeError(QStringLiteral("%1: \"z\" must be an object").arg(kWhat));
        shift.z = *it;
    }
    return shift;
}

Json LocalShift::toJson() const
{
    Json out = Json::object();
    out["localId"] = utf8(localId);
    out["userId"] = utf8(userId);
    out["userName"] = utf8(userName);
    out["openedAt"] = utf8(openedAt);
    out["openingCount"] = writeCount(openingCount);
    out["openingFloat"] = utf8(openingFloat);
    out["status"] = utf8(status);
    out["serverId"] = textOrNull(serverId);
    out["number"] = textOrNull(number);
    out["closedAt"] = textOrNull(closedAt);
    out["closingCount"] = closingCount ? writeCount(*closingCount) : Json(nullptr);
    out["counted"] = textOrNull(counted);
    out["z"] = z ? *z : Json(nullptr);
    return out;
}

LocalShift LocalShift::copyWith(const Changes& changes) const
{
    // Through the stored form, so a copy reads exactly as a stored shift would.
    Json json = toJson();
    if (changes.closedAt)
        json["closedAt"] = utf8(*changes.closedAt);
    if (changes.closingCount)
        json["closingCount"] = writeCount(*changes.closingCount);
    if (changes.counted)
        json["counted"] = utf8(*changes.counted);
    if (changes.number)
        json["number"] = utf8(*changes.number);
    if (changes.serverId)
        json["serverId"] = utf8(*changes.serverId);
    if (changes.status)
        json["status"] = utf8(*changes.status);
    // A JSON null inside the optional counts as no change; writing it would make fromJson() drop
    // the z the shift already has.
    if (changes.z && !changes.z->is_null())
        json["z"] = *changes.z;
    // Reading back can throw TypeError, for instance when the new z is a text. This shift is
    // unaffected, as the changes went into a local JSON value.
    return fromJson(json);
}

} // namespace pos
