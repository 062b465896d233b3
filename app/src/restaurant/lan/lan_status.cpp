/*
 * Maps each LanStatus to its text name and back through one shared table.
 */
#include "restaurant/lan/lan_status.h"

#include <array>
#include <utility>

namespace pos {

namespace {

constexpr std::array<std::pair<LanStatus, const char*>, 5> kNames{{
    {LanStatus::off, "off"},
    {LanStatus::connecting, "connecting"},
    {LanStatus::connected, "connected"},
    {LanStatus::lost, "lost"},
    {LanStatus::hub, "hub"},
}};

} // namespace

QString lanStatusName(LanStatus status)
{
    for (const auto& [value, name] : kNames) {
        if (value == status)
            return QString::fromLatin1(name);
    }
    return QStringLiteral("off");
}

std::optional<LanStatus> parseLanStatus(const QString& name)
{
    // The match is exact and case-sensitive: "hub" is found, "Hub" gives nullopt. The other
    // direction falls back to "off" for a value outside the table.
    for (const auto& [value, text] : kNames) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

} // namespace pos
