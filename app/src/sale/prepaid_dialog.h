#pragma once

#include "core/dec.h"
#include "core/tender.h"
#include "pos_controller/till_records.h"
#include "sale/framed_dialog.h"
#include "sale/payment_window.h"

#include "t1_ui/pos/t1_payment_method.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class QScrollArea;
class QVBoxLayout;

namespace t1ui {
class T1Button;
class T1InlineAlert;
class T1Numpad;
class T1PaymentMethodTiles;
class T1Text;
}

namespace pos {

class PosController;
class PrepaidDone;
class PrintService;
class TextInput;

enum class PrepaidKind { giftCard, walletTopup };

// Sells a gift card or tops up the cart customer's wallet ("prepaid-dialog"),
// paid in cash or by card. The dialog makes one idempotency key when it
// opens and sends it with every attempt. A card approved on the terminal is
// kept for retries: while it is kept the tiles and the keypad are locked,
// and leaving with "Back" first asks the cashier to void it on the terminal
// (refused: the dialog stays). Closed any other way (its screen gone), the
// kept card joins the till's late card approvals. While the card charge or
// the sale runs, nothing starts a second one. After the sale the dialog
// shows PrepaidDone and closes with the result from "Done".
class PrepaidDialog : public FramedDialog {
    Q_OBJECT
public:
    PrepaidDialog(QWidget* context, PrepaidKind kind, PrintService& printer);
    ~PrepaidDialog() override;

    PrepaidKind kind() const { return m_kind; }
    const QString& idempotencyKey() const { return m_key; }
    bool busy() const { return m_busy; }
    // A card charge of this dialog waits for the terminal.
    bool charging() const { return m_charging; }
    const std::optional<Tender>& keptCard() const { return m_kept; }
    const QString& error() const { return m_error; }
    const std::optional<PrepaidResult>& result() const { return m_result; }
    // The result once "Done" was pressed.
    const std::optional<PrepaidResult>& answer() const { return m_answer; }

    // Tests answer the card charge and the void confirmation here.
    void setSteps(PaymentSteps steps) { m_steps = std::move(steps); }

    void reject() override;

private:
    bool gift() const { return m_kind == PrepaidKind::giftCard; }
    QString title() const;
    void build();
    void sync();
    void syncCustomer();
    // Entries that may not change now: a sale or charge runs, or a card is kept.
    bool locked() const;
    void submit();
    void showDone();
    QString offlineText() const;
    static QCoro::Task<void> runSubmit(QPointer<PrepaidDialog> self);
    static QCoro::Task<void> runLeave(QPointer<PrepaidDialog> self);
    static QCoro::Task<void> chooseCustomer(QPointer<PrepaidDialog> self);

    PosController& m_controller;
    PrepaidKind m_kind;
    PrintService& m_printer;
    PaymentSteps m_steps;
    const QString m_key;
    t1ui::T1PaymentMethod m_method = t1ui::T1PaymentMethod::cash;
    QString m_amount;
    bool m_busy = false;
    bool m_charging = false;
    bool m_leaving = false;
    QString m_error;
    std::optional<Tender> m_kept;
    // What an attempt sent under the idempotency key, once it may have
    // reached the back office: every retry sends the same, so the sale the
    // back office keeps is the one the money was taken for.
    struct SentAttempt {
        QString method;
        Dec amount;
        QString recipient;
        std::optional<Customer> customer;
    };
    std::optional<SentAttempt> m_sent;
    std::optional<PrepaidResult> m_result;
    std::optional<PrepaidResult> m_answer;

    QWidget* m_form = nullptr;
    t1ui::T1Button* m_back = nullptr;
    t1ui::T1InlineAlert* m_offline = nullptr;
    TextInput* m_recipient = nullptr;
    QWidget* m_customerRow = nullptr;
    t1ui::T1Text* m_customerName = nullptr;
    t1ui::T1Text* m_customerPhone = nullptr;
    t1ui::T1Button* m_customerButton = nullptr;
    t1ui::T1PaymentMethodTiles* m_tiles = nullptr;
    t1ui::T1Numpad* m_pad = nullptr;
    t1ui::T1Text* m_errorText = nullptr;
    t1ui::T1Button* m_submit = nullptr;
    PrepaidDone* m_done = nullptr;
};

// Shows the prepaid dialog over the context. The result when the cashier
// leaves the done view with "Done"; nothing when the dialog closed before a
// sale.
QCoro::Task<std::optional<PrepaidResult>> prepaidDialog(QWidget* context, PrepaidKind kind, PrintService& printer);

} // namespace pos
