#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pos {

// One promotion-eligible cart line as the promotions engine sees it.
struct PromoLine {
    QString key;
    std::optional<QString> productId;
    std::optional<QString> categoryId;
    // Quantity in its wire form (qtyWire).
    QString qty;
    // Unit price in its wire form (priceWire).
    QString unitPrice;
};

// When a cart is priced, in Riyadh wall time.
struct PromoClock {
    // "YYYY-MM-DD".
    QString date;
    // "HH:mm".
    QString time;
    // 0 Sunday … 6 Saturday.
    int weekday = 0;
};

// The snapshot of a cart that promotions are evaluated on.
struct PromoCart {
    QList<PromoLine> lines;
    std::optional<QString> branchId;
    QString channel = QStringLiteral("pos");
    std::optional<QString> customerId;
    QString date;
    int weekday = 0;
    QString time;

    // The Riyadh date, time of day and weekday of an instant, whatever the
    // machine's own time zone.
    static PromoClock clock(const QDateTime& instant);
};

} // namespace pos
