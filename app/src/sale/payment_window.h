#pragma once

#include "core/dec.h"
#include "core/tender.h"
#include "pos_controller/issued_doc.h"
#include "sale/payment_amounts.h"
#include "sale/framed_dialog.h"
#include "sale/payment_dialog.h"

#include "t1_ui/pos/t1_payment_method.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace t1ui {
class T1Button;
class T1Numpad;
class T1PaymentMethodTiles;
} // namespace t1ui

namespace pos {

class DoneView;
class PaymentHold;
class PosController;
class PosError;
class PrintService;

// The steps of the payment that open other dialogs. The card flow, the card
// void confirmation and the gift code prompt by default; tests put their own
// answers here so no prompt blocks them.
struct PaymentSteps {
    using CardCharge = std::function<QCoro::Task<std::optional<Tender>>(QWidget*, PosController&, Dec, QString,
                                                                        std::function<void(const QString&)>)>;
    using VoidConfirm = std::function<QCoro::Task<bool>(QWidget*, PosController&, Tender)>;
    using GiftCode = std::function<QCoro::Task<std::optional<QString>>(QWidget*)>;

    CardCharge chargeCard;
    VoidConfirm confirmVoid;
    GiftCode giftCode;

    static PaymentSteps standard();
};

// The payment dialog of paymentDialog ("payment-dialog"). Tenders are added
// until they cover the amount due, then the sale is issued and the dialog
// turns into the done view. While a balance lookup, a card charge, a void
// confirmation or the issue is awaited the dialog is busy: its main button,
// Back, the remove buttons and the keypad take nothing.
//
// Leaving before the sale (Back, Escape, closing the window) drops the
// tenders; card tenders already charged on the terminal are first voided,
// each with the cashier's confirmation. When one is not confirmed the
// dialog stays open with it, so a charged card is never dropped unnoticed.
// After the sale only "New sale" closes it.
class PaymentDialog : public FramedDialog {
    Q_OBJECT
public:
    static constexpr int kSideBySideFromWidth = 900;
    static constexpr int kMaxWidth = 980;
    static constexpr int kMaxHeight = 760;

    PaymentDialog(QWidget* context, PrintService& printer, IssueSale issue, std::optional<Dec> tip);
    // Card tenders still in the list when the dialog goes without a sale (a
    // redirect took its screen) are handed to the till's late approvals.
    ~PaymentDialog() override;

    void setSteps(PaymentSteps steps) { m_steps = std::move(steps); }

    const QList<Tender>& tenders() const { return m_tenders; }
    bool busy() const { return m_busy; }
    PaymentAmounts amounts() const;
    // The issued sale once the cashier left with "New sale".
    const std::optional<IssuedDoc>& answer() const { return m_answer; }

    // Back, Escape and the window's close: see the class comment.
    void reject() override;

private:
    void build();
    QWidget* buildSummary();
    QWidget* buildEntry();
    void sync();
    void syncSummary();
    void select(t1ui::T1PaymentMethod method);
    void setEntry(const QString& entry);
    void setBusy(bool busy);
    // How a busy step ends (busyStep): not busy; a refusal on the error line.
    std::function<void()> stepIdle();
    std::function<void(const PosError&)> stepRefused();
    void addTender();
    void append(const Tender& tender);
    void finish();
    void remove(const Tender& tender);
    void showDone(const IssuedDoc& issued);
    Dec cartPayable() const;

    static QCoro::Task<void> runFinish(QPointer<PaymentDialog> self);
    static QCoro::Task<void> runStored(QPointer<PaymentDialog> self, QString code, Dec amount);
    static QCoro::Task<void> runCard(QPointer<PaymentDialog> self, QString code, Dec amount);
    static QCoro::Task<void> runRemove(QPointer<PaymentDialog> self, Tender tender);
    static QCoro::Task<void> runLeave(QPointer<PaymentDialog> self);

    PosController& m_controller;
    // The idle lock waits while the dialog is open.
    std::unique_ptr<PaymentHold> m_hold;
    PrintService& m_printer;
    IssueSale m_issue;
    std::optional<Dec> m_tip;
    PaymentSteps m_steps;

    QList<Tender> m_tenders;
    t1ui::T1PaymentMethod m_method = t1ui::T1PaymentMethod::cash;
    QString m_entry;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<IssuedDoc> m_done;
    std::optional<QString> m_info;
    std::optional<IssuedDoc> m_answer;
    // The tenders were handed to the issue, which owns them until it fails.
    bool m_issuing = false;
    // Opened over a window too short for the dialog's full height.
    bool m_short = false;

    QWidget* m_form = nullptr;
    QWidget* m_summary = nullptr;
    QVBoxLayout* m_summaryLayout = nullptr;
    t1ui::T1Button* m_back = nullptr;
    t1ui::T1PaymentMethodTiles* m_tiles = nullptr;
    t1ui::T1Numpad* m_pad = nullptr;
    t1ui::T1Button* m_main = nullptr;
    DoneView* m_doneView = nullptr;
};

} // namespace pos
