#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

// The stable keys (objectName) of the queue of waiting delivery-app orders.
namespace online_keys {

inline const QString queue = QStringLiteral("online-queue");
inline const QString noPermission = QStringLiteral("online-no-perm");
inline const QString offlineNote = QStringLiteral("online-offline-note");
inline const QString offline = QStringLiteral("online-offline");
inline const QString loading = QStringLiteral("online-loading");
inline const QString error = QStringLiteral("online-error");
inline const QString empty = QStringLiteral("online-empty");
inline const QString list = QStringLiteral("online-list");
inline const QString close = QStringLiteral("online-close");

inline QString card(const QString& id) { return QStringLiteral("pending-") + id; }
inline QString heading(const QString& id) { return QStringLiteral("pending-head-") + id; }
inline QString age(const QString& id) { return QStringLiteral("pending-age-") + id; }
// The item lines (the delivery app's Arabic names) and the order's notes.
inline QString items(const QString& id) { return QStringLiteral("pending-items-") + id; }
inline QString notes(const QString& id) { return QStringLiteral("pending-notes-") + id; }
inline QString total(const QString& id) { return QStringLiteral("pending-total-") + id; }
inline QString cardError(const QString& id) { return QStringLiteral("pending-error-") + id; }
inline QString prep(const QString& id, int minutes)
{
    return QStringLiteral("prep-") + id + QLatin1Char('-') + QString::number(minutes);
}
inline QString accept(const QString& id) { return QStringLiteral("accept-") + id; }
inline QString reject(const QString& id) { return QStringLiteral("reject-") + id; }

} // namespace online_keys

// Opens the queue of delivery-app orders waiting for a decision
// ("online-queue") over the context, as the cashier's online tab does: ends
// the new-order flash (so the tab stops repainting), starts a refresh of the
// waiting list without waiting for it, and completes when the dialog closes
// or its screen goes away. Each order is accepted with a preparation time
// or rejected with a reason; a refusal stays on the order's card.
QCoro::Task<void> onlineQueueSheet(QWidget* context);

} // namespace pos
