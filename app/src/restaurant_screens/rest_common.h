#pragma once

#include "restaurant/kds_ticket.h"
#include "restaurant/lan/lan_status.h"
#include "restaurant/rest_order.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace pos {

class PosController;
class RestaurantController;
struct OrderOp;

// What the restaurant screens read of the device's kitchen link: its status
// and the ready notices (newest first). Until the kitchen side reports them
// the link reads "off" and there are no notices.
struct KitchenView {
    std::function<LanStatus()> lanStatus;
    std::function<std::vector<ReadyNotice>()> notices;
    std::function<void(const QString& orderLocalId)> dismissNotice;

    LanStatus status() const { return lanStatus ? lanStatus() : LanStatus::off; }
    std::vector<ReadyNotice> readyNotices() const { return notices ? notices() : std::vector<ReadyNotice>{}; }
};

// How a restaurant screen finds the restaurant controller and the kitchen
// view: a small object on the root widget, found by walking up the parents,
// as PosScope does for the till controller. Without one, the till
// controller's own restaurant side is used.
class RestaurantScope : public QObject {
    Q_OBJECT
public:
    static RestaurantScope* installOn(QWidget* root, RestaurantController& controller, KitchenView kitchen = {});
    static RestaurantScope* maybeOf(const QWidget* widget);
    // Throws StateError when neither a scope nor the till's restaurant side is there.
    static RestaurantController& of(const QWidget* widget);
    static KitchenView kitchenOf(const QWidget* widget);

    RestaurantController& controller() const { return *m_controller; }
    const KitchenView& kitchen() const { return m_kitchen; }

private:
    RestaurantScope(QWidget* root, RestaurantController& controller, KitchenView kitchen);
    RestaurantController* m_controller;
    KitchenView m_kitchen;
};

// Follows both controllers: a change of either (coalesced to one rebuild
// per turn of the event loop) rebuilds the view.
class RestaurantView : public QWidget {
    Q_OBJECT
public:
    explicit RestaurantView(QWidget* parent);

protected:
    // Replaces the content; called once at once and then after every change.
    virtual void rebuild() = 0;
    // Subscribes; call from the derived constructor once the view can build.
    void follow();
    // An empty view takes no height.
    void collapse(bool empty);
    void changeEvent(QEvent* event) override;

private:
    void schedule();
    bool m_pending = false;
};

// The frame of every restaurant screen: the body comes from builder, called
// with the frame (the build context) and the two controllers on every change.
class RestaurantBuilder : public RestaurantView {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(QWidget* context, PosController& pos, RestaurantController& rest)>;
    RestaurantBuilder(Builder builder, QWidget* parent);

    QWidget* body() const { return m_body; }

protected:
    void rebuild() override;

private:
    Builder m_builder;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_body;
};

// The warning bars above the restaurant screens: main device lost, offline,
// receipts not reported, and (with showFailed) the first two order
// operations the server refused, each with Retry and Dismiss. Takes no
// space when no bar applies.
class RestaurantBanners : public RestaurantView {
    Q_OBJECT
public:
    RestaurantBanners(bool showFailed, QWidget* parent);

protected:
    void rebuild() override;

private:
    // The fires the kitchen hub refused and the wrong codes it was given.
    void addKitchenGuardBanners(RestaurantController& rest);
    // A refused settlement: the sale it belongs to, and what staff check.
    QString settleRefusedText(PosController& pos, const OrderOp& op, const QString& number,
                              const QString& message) const;

    bool m_showFailed;
    QVBoxLayout* m_column;
};

// The strip of "order ready" chips on the ordering screens; nothing while
// there are no notices.
class ReadyNotices : public RestaurantView {
    Q_OBJECT
public:
    explicit ReadyNotices(QWidget* parent);

protected:
    void rebuild() override;

private:
    QVBoxLayout* m_column;
};

// Asks for a mandatory reason ("reason-dialog"): the trimmed text (at least
// 3 characters) when confirmed, none when closed any other way or when the
// screen went away.
QCoro::Task<std::optional<QString>> askReason(QWidget* context, QString title);

// "1 guest", "2 guests" (Arabic's dual "ضيفان"), "3 guests".
QString guestsText(const QWidget* context, int guests);

// "Dine-in · Table 4 · 3 guests": the type, the table when the setup knows
// it, and the guests when the order has a count.
QString orderSubtitle(const QWidget* context, const RestaurantController& rest, const RestOrder& order);
// What the cashier is told of a fire the kitchen hub did not take, the order
// named by the number it had when refused, else its table or its type.
QString fireRefusalText(const QWidget* context, const RestaurantController& rest, const QString& orderLocalId,
                        const std::optional<QString>& number, const QString& code);
// What the cashier is told of a fire its hub has not confirmed yet (it stays
// queued for the hub).
QString fireUnconfirmedText(const QWidget* context, const RestaurantController& rest, const QString& orderLocalId);
// What the hub device's cashier is told of a device that fills its share of
// the kitchen.
QString kitchenFillerText(const QWidget* context, const QString& deviceName);

// The label of an order line's status; any unknown status reads "New".
QString itemStatusLabel(const QWidget* context, const QString& status);

// Where an open order stands for the kitchen, as the open-orders list shows
// it: "Ready"; "Not sent to the kitchen" while any line is new or held (a
// held line is with the back office but not fired); else "In the kitchen".
QString orderKitchenLabel(const QWidget* context, const RestOrder& order);

} // namespace pos
