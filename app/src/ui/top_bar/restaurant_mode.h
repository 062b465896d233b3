#pragma once

namespace pos {

class PosController;

// Whether this cashier device shows the restaurant screens (the restaurant
// side's setting); false while the app has no restaurant side that says so.
bool cashierRestaurant(PosController& controller);

} // namespace pos
