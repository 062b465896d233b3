#pragma once

#include "account/session.h"
#include "pos_controller/pos_phase.h"

#include <QString>
#include <QUrlQuery>

#include <optional>

namespace pos {

// The paths the program routes to.
namespace routes {
inline constexpr char16_t splash[] = u"/splash";
inline constexpr char16_t pair[] = u"/pair";
inline constexpr char16_t mode[] = u"/mode";
inline constexpr char16_t pin[] = u"/pin";
inline constexpr char16_t sell[] = u"/sell";
inline constexpr char16_t refund[] = u"/refund";
inline constexpr char16_t close[] = u"/close";
inline constexpr char16_t status[] = u"/status";
inline constexpr char16_t display[] = u"/display";
inline constexpr char16_t settings[] = u"/settings";
inline constexpr char16_t restaurant[] = u"/restaurant";
inline constexpr char16_t tables[] = u"/tables";
inline constexpr char16_t waiter[] = u"/waiter";
inline constexpr char16_t kitchen[] = u"/kitchen";
inline constexpr char16_t kiosk[] = u"/kiosk";
inline constexpr char16_t board[] = u"/board";
inline constexpr char16_t lan[] = u"/lan";
inline constexpr char16_t bookings[] = u"/bookings";
inline constexpr char16_t account[] = u"/account";
inline constexpr char16_t accountVerify[] = u"/account/verify";
inline constexpr char16_t accountPin[] = u"/account/pin";
inline constexpr char16_t accountPair[] = u"/account/pair";
} // namespace routes

// Everything the redirect decides from; it keeps no state of its own.
struct RouteState {
    PosPhase phase = PosPhase::loading;
    // The paired device's mode; none counts as "cashier".
    std::optional<QString> deviceMode;
    bool shiftOpen = false;
    SessionStatus session = SessionStatus::restoring;
    bool cashierRestaurant = false;
};

// Where a navigation to `path` (without its query) must go instead; none to
// stay. Evaluated on every navigation and whenever the till, the account
// session or the restaurant settings change.
std::optional<QString> redirectFor(const QString& path, const QUrlQuery& query, const RouteState& state);

} // namespace pos
