#pragma once

#include "core/json.h"
#include "hardware/display_client.h"
#include "screens/display_panels.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace t1ui {
class T1Button;
class T1Text;
}

namespace pos {

class DisplayAdLoop;
class LoopTimer;
class PaymentTerminal;
class PosController;
class TextInput;

// The customer display ("/display"): on a device paired as the customer
// display it connects to the till's hub (address and pairing code typed
// once and kept) and shows what the till publishes: the order, the invoice
// and loyalty QR codes, advertisements while idle, and card-payment requests,
// which it can charge on its own terminal. In preview ("/display?preview=1")
// it shows the till's own state and never connects.
class CustomerDisplayScreen : public QWidget {
    Q_OBJECT
public:
    // The width from which the order and the dark panel stand side by side.
    static constexpr int kTwoPanelsFrom = 900;

    CustomerDisplayScreen(bool preview, QWidget* parent);
    ~CustomerDisplayScreen() override;

    bool preview() const { return m_preview; }
    DisplayClient* client() const { return m_client; }
    const std::optional<Json>& lastState() const { return m_lastState; }
    // Who this display is toward the till (its hello's "displayId").
    const QString& displayId() const { return m_displayId; }
    // An approved result the till has not confirmed yet (kept by the
    // controller, so it outlives the screen).
    bool holdsUnsentResult() const;
    // A card charge of the guest runs on this device.
    bool charging() const;

    // Connects to the till at `host` ("address" or "address:port") with its
    // pairing code, and keeps both.
    void connectTo(const QString& host, const QString& code);

    // Where the guest's card is charged; none (the default): the terminal
    // of the device's vendor setting.
    using TerminalPick = std::function<std::shared_ptr<PaymentTerminal>()>;
    void setTerminalPick(TerminalPick pick) { m_terminalPick = std::move(pick); }

    // How long the guest still reads "pay at the counter" after the till
    // withdrew a request this display's terminal could not take, unless the
    // till's cart changes first.
    static constexpr int kCounterNoteMs = 8000;
    void setCounterTimer(std::unique_ptr<LoopTimer> timer);
    // The withdrawn request whose counter message is still shown.
    const std::optional<Json>& counterNote() const { return m_counterNote; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    PosController& controller() const;
    Json hello() const;
    bool hasTerminal() const;
    std::optional<Json> shownState();
    void onState(const Json& state);
    void onConnected(bool connected);
    void onRefused();
    void onPayConfirmed(const QString& requestId);
    void sendUnsent();
    void charge(const Json& request);
    void submitSetup();
    void exit();
    void buildSetup();
    void syncSetup();
    void rebuild();
    QWidget* buildDarkPanel(const Json& state);

    bool m_preview;
    QString m_displayId;
    QPointer<DisplayClient> m_client;
    std::optional<Json> m_lastState;
    QString m_code;
    bool m_refused = false;
    bool m_started = false;
    bool m_wide = false;
    bool m_rebuildQueued = false;
    bool m_shownTerminal = false;
    TerminalPick m_terminalPick;
    // A request withdrawn after this display's terminal could not take the
    // card, kept on screen with the counter message, and the till's cart
    // (lines, discount, total) as it was then.
    std::optional<Json> m_counterNote;
    Json m_counterCart;
    std::unique_ptr<LoopTimer> m_counterTimer;

    QVBoxLayout* m_layout;
    QWidget* m_setup = nullptr;
    TextInput* m_hostField = nullptr;
    TextInput* m_codeField = nullptr;
    t1ui::T1Text* m_connecting = nullptr;
    t1ui::T1Text* m_refusal = nullptr;
    t1ui::T1Text* m_setupMessage = nullptr;
    QWidget* m_stateView = nullptr;
    // Kept across rebuilds while the advertisements stay the same, so the
    // loop keeps its place and its pictures.
    QPointer<DisplayAdLoop> m_adLoop;
    t1ui::T1Button* m_exit = nullptr;
};

} // namespace pos
