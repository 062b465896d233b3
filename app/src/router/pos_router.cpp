/*
 * Decides from the given state alone whether a navigation may stay where it is. The rules run from
 * general to specific and the first match wins: open paths, account pages, phase, device mode,
 * lock, shift, and last the cashier's own pages.
 */
#include "router/pos_router.h"

namespace pos {

namespace {

// A redirect to the path already shown becomes "stay"; otherwise "/pin" would redirect to "/pin"
// without end.
std::optional<QString> goTo(const QString& current, const QString& target)
{
    if (current == target)
        return std::nullopt;
    return target;
}

// Compares whole paths: "/close/x" does not match "/close".
bool isOneOf(const QString& path, std::initializer_list<const char16_t*> paths)
{
    for (const char16_t* p : paths) {
        if (path == QStringView(p))
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> redirectFor(const QString& path, const QUrlQuery& query, const RouteState& state)
{
    using namespace routes;
    // Reachable in every phase: device settings, status and the branch network.
    if (isOneOf(path, {settings, status, lan}))
        return std::nullopt;
    if (path == QStringView(display) && query.queryItemValue(QStringLiteral("preview")) == u"1")
        return std::nullopt;

    const bool paired = state.phase == PosPhase::locked || state.phase == PosPhase::selling;
    // The prefix covers the pages below /account too. A paired till on /account/pair skips this
    // block and is judged below: a locked cashier goes to /pin.
    if (path.startsWith(QStringView(account)) && !(path == QStringView(accountPair) && paired)) {
        switch (state.session) {
        case SessionStatus::restoring:
        case SessionStatus::signedOut:
            return goTo(path, QString::fromUtf16(account));
        case SessionStatus::mfaRequired:
            return goTo(path, QString::fromUtf16(accountVerify));
        case SessionStatus::signedIn:
            return goTo(path, QString::fromUtf16(state.phase == PosPhase::unpaired ? accountPair : accountPin));
        }
    }

    switch (state.phase) {
    case PosPhase::loading:
        return goTo(path, QString::fromUtf16(splash));
    case PosPhase::unpaired:
        return goTo(path, QString::fromUtf16(pair));
    case PosPhase::locked:
    case PosPhase::selling:
        break;
    }

    const QString mode = state.deviceMode && !state.deviceMode->isEmpty() ? *state.deviceMode : QStringLiteral("cashier");
    // These three screens come before the lock and shift tests, so they show on a locked till too.
    if (mode == u"customer_display")
        return goTo(path, QString::fromUtf16(display));
    if (mode == u"kitchen")
        return goTo(path, QString::fromUtf16(kitchen));
    if (mode == u"ready_board")
        return goTo(path, QString::fromUtf16(board));
    if (mode != u"cashier" && mode != u"waiter" && mode != u"kiosk")
        return goTo(path, QString::fromUtf16(routes::mode));
    if (state.phase == PosPhase::locked)
        return goTo(path, QString::fromUtf16(pin));
    // Placed before the shift test: a waiter needs no open shift.
    if (mode == u"waiter")
        return isOneOf(path, {waiter, close}) ? std::nullopt : goTo(path, QString::fromUtf16(waiter));
    if (!state.shiftOpen)
        return isOneOf(path, {close, pin}) ? std::nullopt : goTo(path, QString::fromUtf16(pin));
    if (mode == u"kiosk")
        return isOneOf(path, {kiosk, close}) ? std::nullopt : goTo(path, QString::fromUtf16(kiosk));
    const QString target = QString::fromUtf16(state.cashierRestaurant ? restaurant : sell);
    // Only pages of another phase or mode are left. With an open shift, /pin leads to /sell or
    // /restaurant, while /refund stays.
    if (isOneOf(path, {pin, splash, pair, routes::mode, display, kitchen, board, waiter, kiosk}))
        return goTo(path, target);
    return std::nullopt;
}

} // namespace pos
