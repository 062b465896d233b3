#include "ui/top_bar/restaurant_mode.h"

#include "pos_controller/pos_controller.h"
#include "router/pos_router.h"

namespace pos {

namespace {

// Asked only when the restaurant side can answer: making it has effects.
template <typename C>
bool ask(C& controller)
{
    if constexpr (requires(C& c) { c.restaurant()->cashierRestaurant(); }) {
        auto* link = controller.restaurant();
        return link && link->cashierRestaurant();
    } else {
        return false;
    }
}

} // namespace

bool cashierRestaurant(PosController& controller)
{
    return ask(controller);
}

const char16_t* cashierHome(PosController& controller)
{
    return cashierRestaurant(controller) ? routes::restaurant : routes::sell;
}

} // namespace pos
