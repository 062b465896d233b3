#pragma once

#include "core/tender.h"
#include "retail/card_charge_flow.h"
#include "sell/product.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace pos {

class LoopTimer;
class PosController;
class RestaurantController;

// The self-order terminal of a device paired as a kiosk (route "/kiosk"):
// guests pick their language, browse the menu by category, add items (the
// large modifiers sheet where an item has options), review the order in the
// cart sheet and pay by card on the spot or send the order to be paid at
// the counter. The order is an ordinary kiosk order of the restaurant side;
// a card payment is a till sale under the staff member signed in here.
//
// The idle timer starts the kiosk over: idleMs after the last touch while
// browsing, 20 seconds on the done view. Every press on the screen and on
// the sheets and dialogs it opens restarts it, so an order being edited in
// a sheet is never thrown away. Entering payment stops it, and the kiosk
// never starts over while a guest pays; a payment that fails starts it
// again. The timer is handed in (tests fire it by hand); the language and
// category stay for the next guest.
//
// A card is taken only through a terminal that reports its own result: a
// guest has no slip to read an approval code from, so with the manual
// terminal the kiosk offers paying at the counter only. An order the kitchen
// already has (a card payment that failed after it was fired) is never
// thrown away nor left to the next guest: starting over sends it to the
// counter and says so. A card charged for a sale that then failed is kept
// for the guest's next try, or handed to the till's late approvals.
class KioskScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIdleMs = 90'000;
    static constexpr int kDoneMs = 20'000;

    // idleTimer: a QtLoopTimer when none.
    explicit KioskScreen(QWidget* parent, int idleMs = kIdleMs, std::unique_ptr<LoopTimer> idleTimer = {});
    ~KioskScreen() override;

    // The terminal a card payment charges on; the till's own choice when
    // none is set.
    void setCardTerminal(CardTerminalPick pick) { m_cardTerminal = std::move(pick); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Stage { attract, browse, paying, done };

    QWidget* build(QWidget* context, PosController& pos, RestaurantController& rest);
    QWidget* gateView(QWidget* context, PosController& pos);
    QWidget* attractView(QWidget* context, PosController& pos);
    QWidget* browseView(QWidget* context, PosController& pos, RestaurantController& rest);
    QWidget* doneView(QWidget* context);
    QWidget* header(QWidget* context, PosController& pos);
    QWidget* productGrid(QWidget* context, PosController& pos, RestaurantController& rest);

    void touch();
    void reset();
    void start(const QString& language);
    void setStage(Stage stage);
    void rebuild();
    QString order();
    std::optional<Product> suggestion() const;
    std::optional<QString> highlightedCategory() const;
    bool hasLiveItem() const;
    bool ownsWidget(const QObject* object) const;

    QCoro::Task<void> pick(Product product);
    QCoro::Task<void> cartSheet();
    QCoro::Task<void> payCard();
    QCoro::Task<void> payCounter();
    QCoro::Task<void> handToCounter(QString localId);
    bool cardOffered(const PosController& pos) const;
    void keepCharged();

    int m_idleMs;
    std::unique_ptr<LoopTimer> m_idle;
    Stage m_stage = Stage::attract;
    std::optional<QString> m_order;
    std::optional<QString> m_chosenCategory;
    std::optional<QString> m_number;
    bool m_paidByCard = false;
    std::optional<QString> m_message;
    std::optional<QString> m_lastCategory;
    bool m_sheetOpen = false;
    // The order went to the counter unpaid when the kiosk started over.
    bool m_handedToCounter = false;
    // What the guest's card was charged for the order that went to the
    // counter with that charge kept for the cashier.
    std::optional<Dec> m_chargedAtCounter;
    CardTerminalPick m_cardTerminal;
    // A card charged for the current order whose sale did not go through.
    struct Charged {
        QString order;
        Tender tender;
        QPointer<PosController> till;
        // The order's total when it was charged: once it costs something
        // else, Pay sends it to the counter with this charge.
        Dec orderTotal = Dec::zero();
    };
    std::optional<Charged> m_charged;
};

} // namespace pos
