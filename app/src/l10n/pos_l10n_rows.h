#pragma once

#include <cstddef>

namespace pos {

// Rows of the translation tables kept beside the core table, one file per
// part of the app (l10n/rows_*.cpp), so each part adds its texts in its own
// file. A row is keyed by the English text as written at its call site and
// gives its Urdu, Hindi, Bengali and Filipino forms; "{n}" markers are kept.
struct L10nRow {
    const char16_t* english;
    const char16_t* ur;
    const char16_t* hi;
    const char16_t* bn;
    const char16_t* fil;
};

struct L10nRows {
    const L10nRow* rows = nullptr;
    std::size_t count = 0;
};

template <std::size_t N>
constexpr L10nRows rowsOf(const L10nRow (&rows)[N])
{
    return L10nRows{rows, N};
}

// The sale screen with its banners and line menu.
L10nRows saleScreenRows();
// The photo, compact and classic layouts of the sale screen.
L10nRows saleLayoutRows();
// The payment dialog, its done view and the card charge flow.
L10nRows paymentRows();
// The number, code and price prompts, supervisor approval and discounts.
L10nRows promptRows();
// The customer, held orders and receipts sheets.
L10nRows sheetRows();
// The sale screen's status bands.
L10nRows bannerRows();
// The add-to-cart pipeline and the cart line dialogs.
L10nRows retailRows();
// The card charge flow and the gift card and approval code prompts.
L10nRows cardRows();
// The status page and the printer settings.
L10nRows statusRows();
// The quick product, sale options, receipt sending and attendance dialogs.
L10nRows dialogRows();
// The customer display.
L10nRows displayRows();
// The sync and e-invoicing card, the settings card and the language page.
L10nRows settingsRows();
// Till actions whose screens come later.
L10nRows pendingRows();
// The drawer dialog and the prepaid dialog.
L10nRows cashRows();
// The bookings screen and the refusals of its controller.
L10nRows bookingRows();
// Texts with values of the shared components, counts of one, scale protocols.
L10nRows componentRows();
// The shift close page.
L10nRows closeShiftRows();
// The refund screen.
L10nRows refundRows();
// The restaurant's order types and modifier rule captions.
L10nRows restaurantRows();
// The branch network screen.
L10nRows lanRows();
// The restaurant's menu picker.
L10nRows menuPickerRows();
// The ready board.
L10nRows boardRows();
// The kiosk.
L10nRows kioskRows();
// The queue of waiting delivery-app orders and the online tab.
L10nRows onlineQueueRows();
// The restaurant's order steps and the split-bill dialog.
L10nRows orderStepRows();

// The tables screen.
L10nRows tableRows();
// The kitchen display.
L10nRows kitchenRows();
// The restaurant cashier screen.
L10nRows cashierRows();
// The waiter's handheld screen.
L10nRows waiterRows();

} // namespace pos
