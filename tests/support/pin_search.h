#pragma once

// Where a PIN shows in a JSON document: a member named "pin", or a value
// that is the PIN itself (as text or as a number). A search for its digits
// in the dumped text would also find them inside a random id or a hash
// that merely happens to hold them.
#include "core/json.h"

#include <QString>
#include <QStringList>

#include <string>

namespace pos::test {

namespace detail {
inline void findPin(const Json& value, const std::string& pin, const QString& path, QStringList& found)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            const QString at = path + QLatin1Char('/') + QString::fromStdString(it.key());
            if (it.key() == "pin")
                found << at;
            findPin(it.value(), pin, at, found);
        }
    } else if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i)
            findPin(value[i], pin, path + QLatin1Char('/') + QString::number(i), found);
    } else if ((value.is_string() && value.get<std::string>() == pin) || (value.is_number() && value.dump() == pin)) {
        found << path;
    }
}
} // namespace detail

// The paths at which the PIN shows; empty when it shows nowhere.
inline QStringList pinPlaces(const Json& document, const QString& pin)
{
    QStringList found;
    detail::findPin(document, pin.toStdString(), QString(), found);
    return found;
}

} // namespace pos::test
