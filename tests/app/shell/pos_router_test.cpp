/*
 * Checks redirectFor, which takes a path, its query and the device and session state, and gives
 * either the path to go to or nullopt to stay. Both tests reach it through decide(), which splits
 * a written location into path and query. The table test fixes the expected answer for chosen
 * states; the sweep test knows no expected targets and instead feeds each redirect back in to show
 * that it settles.
 */
#include "router/pos_router.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

using P = PosPhase;
using S = SessionStatus;

// One row of the redirect table. Rows are filled by position, so a change in the order of these
// fields must be made in the rows too.
struct Case {
    const char* name;
    const char* location;  // path with an optional query
    P phase;
    const char* mode;      // nullptr: no device record
    bool shift;
    S session;
    // Selects the cashier's home screen: /restaurant when true, /sell when false.
    bool restaurant;
    const char* expected;  // nullptr: stay
};

// Splits the location at the first question mark. For "/display?preview=1" the mark is at index 8,
// giving the path "/display" and the query "preview=1"; "/sell" has no mark, so the whole text is
// the path and the query is empty.
std::optional<QString> decide(const char* location, const RouteState& state)
{
    const QString text = QString::fromUtf8(location);
    const qsizetype q = text.indexOf(u'?');
    const QString path = q < 0 ? text : text.left(q);
    const QUrlQuery query(q < 0 ? QString() : text.mid(q + 1));
    return redirectFor(path, query, state);
}

TEST(PosRouterTest, RedirectTable)
{
    // Some rows look alike but differ for a reason. A locked kitchen or board device goes straight
    // to its screen, while a locked waiter or cashier goes to /pin. /display stays for a cashier
    // with preview=1, not with preview=2. A cashier without an open shift is held on /pin but may
    // stay on /close. /account/pair follows the device rules once the device is paired, and
    // depends on the session while it is unpaired.
    const Case cases[] = {
        {"settings_unpaired_stays", "/settings", P::unpaired, nullptr, false, S::signedOut, false, nullptr},
        {"status_loading_stays", "/status", P::loading, nullptr, false, S::restoring, false, nullptr},
        {"lan_locked_kitchen_stays", "/lan", P::locked, "kitchen", false, S::signedOut, false, nullptr},
        {"sell_unpaired_to_pair", "/sell", P::unpaired, nullptr, false, S::signedOut, false, "/pair"},
        {"root_loading_to_splash", "/", P::loading, nullptr, false, S::restoring, false, "/splash"},
        {"splash_loading_stays", "/splash", P::loading, nullptr, false, S::restoring, false, nullptr},
        {"display_preview_stays", "/display?preview=1", P::selling, "cashier", true, S::signedOut, false, nullptr},
        {"display_without_preview_to_sell", "/display", P::selling, "cashier", true, S::signedOut, false, "/sell"},
        {"display_preview_2_to_sell", "/display?preview=2", P::selling, "cashier", true, S::signedOut, false, "/sell"},
        {"kitchen_locked", "/pin", P::locked, "kitchen", false, S::signedOut, false, "/kitchen"},
        {"customer_display_mode", "/sell", P::selling, "customer_display", true, S::signedOut, false, "/display"},
        {"board_mode", "/pin", P::locked, "ready_board", false, S::signedOut, false, "/board"},
        {"unknown_mode", "/sell", P::selling, "scale", true, S::signedOut, false, "/mode"},
        {"waiter_locked", "/waiter", P::locked, "waiter", false, S::signedOut, false, "/pin"},
        {"waiter_unlocked", "/pin", P::selling, "waiter", false, S::signedOut, false, "/waiter"},
        {"waiter_close_stays", "/close", P::selling, "waiter", false, S::signedOut, false, nullptr},
        {"waiter_sell_to_waiter", "/sell", P::selling, "waiter", true, S::signedOut, false, "/waiter"},
        {"cashier_no_shift_held_on_pin", "/sell", P::selling, "cashier", false, S::signedOut, false, "/pin"},
        {"cashier_no_shift_close_stays", "/close", P::selling, "cashier", false, S::signedOut, false, nullptr},
        {"cashier_shift_pin_to_sell", "/pin", P::selling, "cashier", true, S::signedOut, false, "/sell"},
        {"cashier_shift_pin_to_restaurant", "/pin", P::selling, "cashier", true, S::signedOut, true, "/restaurant"},
        {"no_device_record_is_cashier", "/pin", P::selling, nullptr, true, S::signedOut, false, "/sell"},
        {"empty_mode_is_cashier", "/splash", P::selling, "", true, S::signedOut, false, "/sell"},
        {"cashier_refund_stays", "/refund", P::selling, "cashier", true, S::signedOut, false, nullptr},
        {"cashier_tables_stays", "/tables", P::selling, "cashier", true, S::signedOut, false, nullptr},
        {"cashier_bookings_stays", "/bookings", P::selling, "cashier", true, S::signedOut, false, nullptr},
        {"kiosk_to_kiosk", "/sell", P::selling, "kiosk", true, S::signedOut, false, "/kiosk"},
        {"kiosk_no_shift_to_pin", "/kiosk", P::selling, "kiosk", false, S::signedOut, false, "/pin"},
        {"locked_cashier_to_pin", "/sell", P::locked, "cashier", true, S::signedOut, false, "/pin"},
        {"account_pair_selling_device_rules", "/account/pair", P::selling, "cashier", true, S::signedOut, false, nullptr},
        {"account_pair_locked_device_rules", "/account/pair", P::locked, "cashier", true, S::signedOut, false, "/pin"},
        {"account_pair_unpaired_signed_out", "/account/pair", P::unpaired, nullptr, false, S::signedOut, false, "/account"},
        {"account_pair_unpaired_signed_in_stays", "/account/pair", P::unpaired, nullptr, false, S::signedIn, false, nullptr},
        {"account_restoring", "/account/pin", P::locked, "cashier", false, S::restoring, false, "/account"},
        {"account_mfa", "/account", P::unpaired, nullptr, false, S::mfaRequired, false, "/account/verify"},
        {"account_signed_in_paired_to_set_pin", "/account", P::locked, "cashier", false, S::signedIn, false, "/account/pin"},
        {"account_signed_in_loading_to_set_pin", "/account/verify", P::loading, nullptr, false, S::signedIn, false, "/account/pin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so a device mode set by one row cannot leak into the next.
        RouteState state;
        state.phase = c.phase;
        // A null mode leaves deviceMode without a value, which is a different state from an empty
        // text. The table has a row for each, and both follow the cashier rules.
        if (c.mode)
            state.deviceMode = QString::fromUtf8(c.mode);
        state.shiftOpen = c.shift;
        state.session = c.session;
        state.cashierRestaurant = c.restaurant;
        const auto result = decide(c.location, state);
        // The comparison is between optionals, so an unexpected "stay" fails as a mismatch. In the
        // other branch the message shows where the redirect went.
        if (c.expected)
            EXPECT_EQ(result, QString::fromUtf8(c.expected));
        else
            EXPECT_EQ(result, std::nullopt) << result.value_or("").toStdString();
    }
}

// Over every combination: the redirect always lands on a route that the same
// state keeps (no loops, one step is enough), and the always-open screens
// stay.
TEST(PosRouterTest, EveryRedirectSettlesInOneStep)
{
    // These paths carry no query, so /display is tried here without its preview; the table above
    // covers that case. A new route has to be added to this list to be included in the sweep.
    const char* paths[] = {"/", "/splash", "/pair", "/mode", "/pin", "/sell", "/refund", "/close", "/status",
                           "/display", "/settings", "/restaurant", "/tables", "/waiter", "/kitchen", "/kiosk",
                           "/board", "/lan", "/bookings", "/account", "/account/verify", "/account/pin",
                           "/account/pair"};
    // nullptr stands for no device record, and "scale" for a mode the router does not know.
    const char* modes[] = {nullptr, "cashier", "waiter", "kiosk", "kitchen", "ready_board", "customer_display", "scale"};
    int combinations = 0;
    for (P phase : {P::loading, P::unpaired, P::locked, P::selling})
        for (const char* mode : modes)
            for (bool shift : {false, true})
                for (S session : {S::restoring, S::signedOut, S::mfaRequired, S::signedIn})
                    for (bool restaurant : {false, true})
                        for (const char* path : paths) {
                            // 4 phases, 8 modes, 2 shift values, 4 sessions, 2 restaurant values
                            // and 23 paths make 11,776 calls.
                            RouteState state{phase, mode ? std::optional<QString>(mode) : std::nullopt, shift,
                                             session, restaurant};
                            const auto first = decide(path, state);
                            if (!first)
                                continue;
                            // Counts redirects, not calls: combinations that stay were skipped
                            // above.
                            ++combinations;
                            // A redirect to the path it came from would never end.
                            EXPECT_NE(*first, QString::fromUtf8(path));
                            // The target is decided again under the unchanged state and must stay.
                            // For example, /sell on an unpaired, signed-out device leads to /pair,
                            // so /pair must then give nullopt.
                            EXPECT_EQ(decide(first->toUtf8().constData(), state), std::nullopt)
                                << path << " -> " << first->toStdString();
                        }
    // Keeps the sweep from passing emptily: if redirectFor answered "stay" everywhere, the checks
    // inside the loop would never run.
    EXPECT_GT(combinations, 1000);
    // Loading is the phase in which the table sends "/" to /splash, so it shows that these screens
    // are exempt from that wait. The other state fields keep their defaults.
    for (const char* open : {"/settings", "/status", "/lan"})
        EXPECT_EQ(decide(open, RouteState{P::loading}), std::nullopt);
}

} // namespace
} // namespace pos
