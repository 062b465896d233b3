#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace pos {

class PrintService;

// Till actions whose dialogs are not in this version yet. Each keeps the
// signature its dialog will have and, until then, tells the cashier the
// action is not available (a notice on the calling screen).

enum class PrepaidKind { giftCard, walletTopup };

// Drawer operations (cash in and out, drops, pay-outs, no sale).
QCoro::Task<void> drawerDialog(QWidget* context);
// Sells gift cards or tops up a wallet.
QCoro::Task<void> prepaidDialog(QWidget* context, PrepaidKind kind, PrintService& printer);

} // namespace pos
