#pragma once

#include "core/json.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;

namespace pos {

class BrandTile;
class PosController;

// The keys of the customer display's controls.
namespace displayKeys {
inline const QString host = QStringLiteral("display-host");
inline const QString code = QStringLiteral("display-pair-code");
inline const QString connect = QStringLiteral("display-connect");
inline const QString connecting = QStringLiteral("display-connecting");
inline const QString refused = QStringLiteral("display-refused");
inline const QString status = QStringLiteral("display-status");
inline const QString total = QStringLiteral("display-total");
inline const QString subtotal = QStringLiteral("display-subtotal");
inline const QString subtotalAmount = QStringLiteral("display-subtotal-amount");
inline const QString rounding = QStringLiteral("display-rounding");
inline const QString roundingAmount = QStringLiteral("display-rounding-amount");
inline const QString serviceCharge = QStringLiteral("display-service-charge");
inline const QString serviceChargeAmount = QStringLiteral("display-service-charge-amount");
inline const QString deliveryFee = QStringLiteral("display-delivery-fee");
inline const QString deliveryFeeAmount = QStringLiteral("display-delivery-fee-amount");
inline const QString receiptQr = QStringLiteral("display-receipt-qr");
inline const QString loyaltyQr = QStringLiteral("display-loyalty-qr");
inline const QString loyalty = QStringLiteral("display-loyalty");
inline const QString ads = QStringLiteral("display-ads");
inline const QString pay = QStringLiteral("display-pay");
inline const QString payAmount = QStringLiteral("display-pay-amount");
inline const QString payResult = QStringLiteral("display-pay-result");
inline const QString payCounter = QStringLiteral("display-pay-counter");
inline const QString payStart = QStringLiteral("display-pay-start");
inline const QString exit = QStringLiteral("display-exit");
inline const QString orderPanel = QStringLiteral("display-order");
inline const QString darkPanel = QStringLiteral("display-side");
} // namespace displayKeys

// A member of a state map as text: a text as it is, a number as JSON text,
// none when absent or null.
std::optional<QString> displayText(const Json& map, const char* key);

// What a charge made on this display came to, for the pay pane.
struct DisplayPayResult {
    QString id;
    std::optional<QString> message; // none when approved
    bool approved = false;
};

// The order panel: title, lines (quantity ×, name, line total), "Welcome"
// without lines, the subtotal, discount, service charge, delivery fee and
// rounding rows when the state has them, and the total (64 on the wide
// layout, 40 on the narrow one).
QWidget* displayOrderPanel(const Json& state, bool wide, QWidget* parent);

// The pay pane of a card-payment request.
struct PayPaneInput {
    Json request;
    bool hasTerminal = false;
    bool charging = false;
    std::optional<DisplayPayResult> result; // only one for this request
    std::function<void()> charge;
};
QWidget* displayPayPane(const PayPaneInput& input, QWidget* parent);

// The dark panel's cases after the pay pane: invoice QR (with the loyalty
// QR beside it when a loyalty address is given), the thank-you panel, or
// the loyalty QR alone. Advertisements are the screen's (DisplayAdLoop).
QWidget* displayReceiptQr(const QString& qr, const std::optional<QString>& loyaltyUrl, QWidget* parent);
QWidget* displayThanks(const QString& seller, QWidget* parent);
QWidget* displayLoyalty(const QString& loyaltyUrl, QWidget* parent);

// Advertisement images, one at a time with rounded corners, the next every
// 8 seconds. Each is fetched through the till controller under the receipt
// logo's rules; one that cannot be fetched shows the brand tile.
class DisplayAdLoop : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEveryMs = 8000;
    // Pictures kept decoded at once; the others are fetched again when due.
    static constexpr int kKeptPictures = 8;
    // Side a kept picture is scaled down to, at most.
    static constexpr int kKeptSide = 1024;

    DisplayAdLoop(QStringList urls, PosController& controller, QWidget* parent = nullptr);

    const QStringList& urls() const { return m_urls; }
    int index() const { return m_index; }
    // Whether the current picture is shown (false: loading, or the brand tile).
    bool showingPicture() const;
    // The timer's step: the next picture, after the last the first.
    void next();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    void placeFallback();

    QStringList m_urls;
    int m_index = 0;
    QPointer<PosController> m_controller;
    QTimer* m_timer;
    BrandTile* m_fallback;
    // Fetched pictures by address (none: the fetch failed), oldest first.
    QHash<QString, std::optional<QImage>> m_pictures;
    QStringList m_pictureOrder;
    QStringList m_loading;
};

} // namespace pos
