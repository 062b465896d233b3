#pragma once

namespace pos {

class PosController;

// Whether this cashier device shows the restaurant screens (the restaurant
// side's setting); false while the app has no restaurant side that says so.
bool cashierRestaurant(PosController& controller);

// The route a signed-in cashier works on: the restaurant screen where this
// device shows the restaurant screens, the sale screen otherwise.
const char16_t* cashierHome(PosController& controller);

} // namespace pos
