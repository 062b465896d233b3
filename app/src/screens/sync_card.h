#pragma once

#include "store/outbox_item.h"
#include "ui/common/pos_card.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace pos {

class PosController;

// The sync and e-invoicing card of the status page (key "sync-card"): the
// outbox progress, the newest local documents with their sync state, the
// operations the back office refused (with "Fix rejected"), the connection,
// last sync and clock offset, the e-invoicing unit with its onboarding, the
// device and app version, and "Sync now" / "Refresh products".
//
// Everything is read again from the till and its store on every change of
// the till; the rebuild waits for the next turn of the loop, so a control
// that changes the till is never deleted while it reacts. The only state
// kept across rebuilds is whether "Fix rejected" is running (and the refused
// items' blocks while what they show stays the same).
class SyncCard : public PosCard {
    Q_OBJECT
public:
    explicit SyncCard(QWidget* parent);

    // The title of a refused item in the widget's language: the label the
    // till wrote (Arabic), or in any other language its English form by kind.
    static QString outboxLabel(const QWidget* context, const OutboxItem& item);
    // The clock offset as shown: seconds with one decimal and the unit.
    static QString offsetText(const QWidget* context, qint64 offsetMs);

    bool fixing() const { return m_fixing; }

protected:
    void changeEvent(QEvent* event) override;

private:
    PosController& controller() const;
    void scheduleRebuild();
    void rebuild();
    // Puts next in the slot's place (the first time: at the end).
    void replaceSlot(QWidget*& slot, QWidget* next, bool shown);
    // What the refused items' blocks show, as one text.
    QString rejectedKey(const std::vector<OutboxItem>& rejected) const;
    QWidget* buildTop(const std::vector<OutboxItem>& rejected);
    QWidget* buildBottom();
    QWidget* statusBox(QWidget* parent);
    QWidget* documents(QWidget* parent, const std::vector<OutboxItem>& rejected);
    QWidget* rejectedSection(QWidget* parent, const std::vector<OutboxItem>& rejected);
    QWidget* facts(QWidget* parent);
    QWidget* buttons(QWidget* parent);

    // Whether an action may run: at once with a cashier signed in, else once
    // a staff member who manages devices confirms (one prompt at a time).
    static QCoro::Task<bool> mayRunOnLockedTill(QPointer<SyncCard> self);
    QCoro::Task<void> fixRejected(std::vector<OutboxItem> items);
    QCoro::Task<void> syncNow();
    QCoro::Task<void> refreshProducts();
    QCoro::Task<void> onboard();

    QVBoxLayout* m_column;
    // Heading, status and documents; the refused items; the facts and buttons.
    QWidget* m_top = nullptr;
    QWidget* m_rejected = nullptr;
    QWidget* m_bottom = nullptr;
    std::optional<QString> m_rejectedKey;
    bool m_rebuildPending = false;
    bool m_fixing = false;
    bool m_authorizing = false;
};

} // namespace pos
