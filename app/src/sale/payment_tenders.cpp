// The tenders of the payment dialog that wait for someone else: a stored
// balance (gift card, wallet, points), a card charge on the terminal and
// the void confirmation of a tender the cashier removes.
#include "sale/payment_window.h"

#include "core/payment_labels.h"
#include "core/pos_error.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "ui/common/guard.h"

#include "t1_ui/t1_context.h"

namespace pos {

// Adds a tender for the smallest of the typed amount, what remains and what is left of the
// balance. With 100.00 typed, 80.00 remaining and a balance of 60.00 of which 20.00 is already in
// the list, the tender is 40.00.
QCoro::Task<void> PaymentDialog::runStored(QPointer<PaymentDialog> self, QString code, Dec amount)
{
    PosController& controller = self->m_controller;
    std::optional<QString> giftCode;
    if (code == QLatin1String("gift_card")) {
        self->setBusy(true);
        std::optional<QString> entered = co_await self->m_steps.giftCode(self);
        if (!self)
            co_return;
        // Idle again before the entered code is looked at, so that a cancelled or blank prompt
        // leaves a usable dialog, without a tender or an error.
        self->setBusy(false);
        if (!entered || entered->trimmed().isEmpty())
            co_return;
        giftCode = entered->trimmed();
    } else if (!controller.cart().customer()) {
        self->m_error = t1ui::t1Tr(self, QStringLiteral("اختر العميل أولًا."), QStringLiteral("Choose the customer first."));
        self->sync();
        co_return;
    }

    self->setBusy(true);
    // May be empty for a gift card, whose branch below does not read it. For the wallet and the
    // points it was checked above, with no wait in between.
    const std::optional<Customer> customer = controller.cart().customer();
    QCoro::Task<StoredBalance> asking = giftCode ? controller.giftCardBalance(*giftCode)
                                        : code == QLatin1String("wallet") ? controller.walletBalance(*customer)
                                                                          : controller.pointsBalance(*customer);
    const std::function<void()> idle = self->stepIdle();
    const std::function<void(const PosError&)> refused = self->stepRefused();
    const std::optional<StoredBalance> balance = co_await busyStep(self.data(), std::move(asking), idle, refused);
    if (!self || !balance)
        co_return;
    // The tenders in the list have not been issued yet, so what they already take from the same
    // source is subtracted from the balance.
    const Dec left = balance->amount - storedUsed(self->m_tenders, code, giftCode);
    if (!balance->usable || left <= Dec::zero()) {
        // A reason given in only one language is shown for both.
        if (balance->reasonAr || balance->reasonEn)
            self->m_error = t1ui::t1Tr(self, balance->reasonAr.value_or(balance->reasonEn.value_or(QString())),
                                       balance->reasonEn.value_or(balance->reasonAr.value_or(QString())));
        else
            self->m_error = t1ui::t1Tr(self, QStringLiteral("ما فيه رصيد كافٍ."), QStringLiteral("Not enough balance."));
        self->sync();
        co_return;
    }
    const bool arabic = t1ui::t1IsAr(self);
    // The remaining amount is asked for after the wait, since the cart may have changed during it.
    const Dec take = Dec::min(Dec::min(amount, self->amounts().remaining()), left);
    QString label;
    if (giftCode)
        label = balance->label.value_or(maskGiftCode(*giftCode));
    else
        label = methodLabel(code, arabic);
    // The tender carries the full gift code in ref, while the label above falls back to a masked
    // form for display.
    Tender tender{code, take};
    if (giftCode)
        tender.ref = *giftCode;
    self->append(tender);
    const QString shown = balance->amount.toFixed(2);
    if (code == QLatin1String("loyalty") && balance->available) {
        const QString points = QString::number(*balance->available);
        self->m_info = t1ui::t1Tr(self, QStringLiteral("%1: %2 نقطة = %3").arg(label, points, shown),
                                  QStringLiteral("%1: %2 points = %3").arg(label, points, shown));
    } else {
        self->m_info = t1ui::t1Tr(self, QStringLiteral("%1 · الرصيد %2").arg(label, shown),
                                  QStringLiteral("%1 · balance %2").arg(label, shown));
    }
    self->sync();
    if (self->amounts().remaining() == Dec::zero())
        self->finish();
}

// Appends the tender the charge step returns; an empty result adds nothing. Messages from the step
// appear on the error line as they come.
QCoro::Task<void> PaymentDialog::runCard(QPointer<PaymentDialog> self, QString code, Dec amount)
{
    // The dialog stays busy for the whole charge, so a second charge (or
    // any other tender) cannot start while the terminal is asked.
    self->setBusy(true);
    // Captures the QPointer, because a message may arrive after the dialog is gone.
    std::function<void(const QString&)> onMessage = [self](const QString& message) {
        if (self) {
            self->m_error = message;
            self->sync();
        }
    };
    std::optional<Tender> tender;
    // Taken before the wait: afterwards self may be null, and the controller could no longer be
    // reached through it.
    QPointer<PosController> till(&self->m_controller);
    try {
        tender = co_await self->m_steps.chargeCard(self, self->m_controller, amount, code, onMessage);
    } catch (...) {
        if (self)
            self->setBusy(false);
        throw;
    }
    if (!self) {
        // Charged after the dialog went: the money stays with the till.
        if (tender && till)
            till->keepCardTender(*tender);
        co_return;
    }
    // Must be cleared before finish() below, which returns at once while busy.
    self->m_busy = false;
    if (tender)
        self->append(*tender);
    self->sync();
    if (tender && self->amounts().remaining() == Dec::zero())
        self->finish();
}

// The coroutine takes its tender by value: the one passed here belongs to the button's handler,
// and the rebuild at the first setBusy() discards that button.
void PaymentDialog::remove(const Tender& tender)
{
    if (m_busy || m_done)
        return;
    spawn(runRemove(QPointer<PaymentDialog>(this), tender), QStringLiteral("payment remove tender"));
}

// Every tender goes through confirmVoid, cash too, and stays in the list unless the step confirms.
// An exception ends the busy state before it is passed on.
QCoro::Task<void> PaymentDialog::runRemove(QPointer<PaymentDialog> self, Tender tender)
{
    self->setBusy(true);
    bool confirmed = false;
    try {
        confirmed = co_await self->m_steps.confirmVoid(self, self->m_controller, tender);
    } catch (...) {
        if (self)
            self->setBusy(false);
        throw;
    }
    if (!self)
        co_return;
    self->m_busy = false;
    if (confirmed) {
        // Found again by value after the wait. Of two equal tenders the first one goes, which
        // leaves the same list either way.
        const qsizetype at = self->m_tenders.indexOf(tender);
        if (at >= 0)
            self->m_tenders.removeAt(at);
    }
    self->sync();
}

} // namespace pos
