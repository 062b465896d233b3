/*
 * Builds the detail panel of one booking entirely in the constructor: it reads the booking, the
 * controller and two state flags once, lays the widgets out from top to bottom and keeps no
 * members, so a change is shown only by constructing a new panel. Whether the booking is done, why
 * its sale is blocked and how much is due are each worked out once; together they decide the main
 * button's label, whether it has a handler and whether the payment hint appears. Presses leave
 * through the two callbacks of Actions, and nothing here changes the booking.
 */
#include "bookings_screen/booking_panel.h"

#include "bookings/bookings_controller.h"
#include "bookings_screen/booking_texts.h"
#include "bookings_screen/bookings_keys.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_text.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pos {
namespace {

// Gives a line for any booking, with "not set" standing in for a missing name. Outside Arabic the
// English name wins, then the Arabic one. Unlike bookingPerformer() it does not look at staffId.
QString performerLine(const QWidget* w, const PosBooking& b)
{
    if (t1ui::t1IsAr(w))
        return t1ui::t1TrFill(w, QStringLiteral("المنفّذ: {0}"), QStringLiteral("Performer: {0}"),
                              {b.staffAr.value_or(QStringLiteral("غير محدد"))});
    QString name = b.staffEn ? *b.staffEn
                             : b.staffAr.value_or(t1ui::t1Tr(w, QStringLiteral("غير محدد"), QStringLiteral("not set")));
    return t1ui::t1TrFill(w, QStringLiteral("المنفّذ: {0}"), QStringLiteral("Performer: {0}"), {name});
}

QString sessionNote(const QWidget* w, const PosBooking& b, const QString& subscriptionId)
{
    // The id comes from the controller's record of used sessions, so it may match no package of
    // this booking; the sentence then goes without a plan name.
    if (const BookingPackage* p = b.package(subscriptionId))
        return t1ui::t1TrFill(w, QStringLiteral("تُخصم جلسة من الباقة «{0}» — ما فيه مبلغ للدفع."),
                              QStringLiteral("One package session of \"{0}\" covers it — nothing to pay."),
                              {isolated(p->planAr)});
    return t1ui::t1Tr(w, QStringLiteral("تُخصم جلسة من الباقة — ما فيه مبلغ للدفع."),
                      QStringLiteral("One package session covers it — nothing to pay."));
}

// An amount with its riyal sign, read out with what it is ("Price 250.00"):
// the figure names only the sum and renames itself when the theme or digits
// change, so it is read through its holder.
QWidget* amountOf(QWidget* parent, const Dec& amount, const QString& name, const QString& key = QString())
{
    auto* holder = new QWidget(parent);
    auto* box = new QHBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    auto* shown = new t1ui::T1Amount(amount.toFixed(2), std::nullopt, 2, holder);
    // The key names the figure itself, not the holder, so a lookup by key finds the T1Amount.
    shown->setObjectName(key);
    // Hidden from assistive technology, otherwise the sum would be announced twice, here and in
    // the holder's text.
    t1ui::T1A11y::setDecorative(shown);
    box->addWidget(shown);
    t1ui::T1A11y::set(holder, QAccessible::StaticText,
                      name + QStringLiteral(" ") + t1ui::t1Format(parent).money(amount.toFixed(2)));
    return holder;
}

} // namespace

BookingPanel::BookingPanel(const PosBooking& b, const BookingsController& controller, State state, Actions actions,
                           QWidget* parent)
    : QWidget(parent)
{
    setObjectName(bookings_keys::panel(b.id));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(10);

    auto* customer = posText(bookingCustomer(this, b), &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, this);
    customer->setHeading(true);
    customer->setObjectName(QStringLiteral("bk-customer"));
    page->addWidget(customer);

    for (const BookingPackage& p : b.packages) {
        auto* line = posText(packageLine(this, p), &t1ui::T1Typography::caption, &t1ui::T1Palette::okInk, this);
        line->setObjectName(bookings_keys::package(p.subscriptionId));
        page->addWidget(line);
    }

    auto* serviceBlock = new QHBoxLayout;
    auto* serviceTexts = new QVBoxLayout;
    serviceTexts->setSpacing(2);
    serviceTexts->addWidget(posText(bookingService(this, b), &t1ui::T1Typography::label, &t1ui::T1Palette::text, this));
    serviceTexts->addWidget(posText(performerLine(this, b), &t1ui::T1Typography::caption,
                                    &t1ui::T1Palette::textMuted, this));
    serviceBlock->addLayout(serviceTexts, 1);
    serviceBlock->addWidget(amountOf(this, b.price, t1ui::t1Tr(this, QStringLiteral("السعر"), QStringLiteral("Price"))),
                            0, Qt::AlignTop);
    page->addLayout(serviceBlock);

    const bool completed = b.done();
    auto* assign = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("تعيين المنفّذ"), QStringLiteral("Assign performer")),
                                      {}, t1ui::T1ButtonVariant::link, t1ui::T1ButtonSize::sm, this);
    assign->setObjectName(bookings_keys::assign);
    assign->setIcon(0xE7FE); // person_add
    // The button stays in place in every state; while busy, offline or completed it gets an empty
    // handler, so a press has nothing to run.
    if (!state.busy && state.online && !completed)
        assign->setOnPressed(actions.onAssign);
    else
        assign->setOnPressed({});
    page->addWidget(assign, 0, Qt::AlignLeading);

    // sessionUsed() maps a booking id to the subscription id that covered it; a booking without an
    // entry gets no note.
    if (const auto used = controller.sessionUsed().constFind(b.id); used != controller.sessionUsed().constEnd()) {
        auto* note = new t1ui::T1InlineAlert(t1ui::T1ToneName::ok, sessionNote(this, b, *used), 0xE8F6, this);
        note->setObjectName(bookings_keys::sessionUsed);
        page->addWidget(note);
    }

    const std::optional<PosError> blocked = controller.saleBlocked(b);
    // A completed booking no longer needs selling, so its blocking reason is left out even when
    // the controller reports one.
    if (blocked && !completed) {
        auto* why = posText(posErrorText(this, *blocked), &t1ui::T1Typography::bodySm, &t1ui::T1Palette::badInk,
                            this, 4);
        why->setObjectName(bookings_keys::blocked);
        page->addWidget(why);
    }

    // The stretch takes the spare height, which keeps the due row and the main button at the
    // bottom of the panel.
    page->addStretch(1);

    // This one value feeds the due row, the button's label, its enabling and the hint, so they
    // cannot disagree about the sum.
    const Dec due = controller.due(b);
    auto* dueRow = new QHBoxLayout;
    const QString dueLabel = t1ui::t1Tr(this, QStringLiteral("المستحق"), QStringLiteral("Due"));
    dueRow->addWidget(posText(dueLabel, &t1ui::T1Typography::label, &t1ui::T1Palette::textSecondary, this), 1);
    dueRow->addWidget(amountOf(this, due, dueLabel, bookings_keys::due));
    page->addLayout(dueRow);

    // Completed is tested first, because a finished booking may have nothing due as well.
    // Otherwise 0.00 due reads "Complete the appointment" and 250.00 due reads "Pay".
    QString label;
    if (completed)
        label = t1ui::t1Tr(this, QStringLiteral("مكتمل"), QStringLiteral("Completed"));
    else if (due.isZero())
        label = t1ui::t1Tr(this, QStringLiteral("إنهاء الموعد"), QStringLiteral("Complete the appointment"));
    else
        label = t1ui::t1Tr(this, QStringLiteral("الدفع"), QStringLiteral("Pay"));
    auto* pay = new t1ui::T1Button(label, {}, t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::lg, this);
    pay->setObjectName(bookings_keys::pay);
    pay->setExpand(true);
    pay->setLoading(state.busy);
    // Completing needs the server; a payment is kept on the device offline.
    const bool enabled = !state.busy && !completed && !blocked && !(due.isZero() && !state.online);
    // Offline with 250.00 due the handler is set; offline with 0.00 due it is empty, as it is
    // whenever the panel is busy, completed or blocked.
    pay->setOnPressed(enabled ? actions.onPay : std::function<void()>());
    page->addWidget(pay);

    // Busy is left out of this test on purpose of layout: the hint stays while a payment runs, so
    // the panel does not jump.
    if (!due.isZero() && !completed && !blocked) {
        auto* hint = posText(t1ui::t1Tr(this, QStringLiteral("يُدفع نقدًا أو بالبطاقة أو من رصيد العميل (المحفظة، النقاط، بطاقة الهدية)."),
                                        QStringLiteral("Paid in cash, by card, or from the customer's balance (wallet, points, gift card).")),
                             &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, this, 3);
        hint->setObjectName(bookings_keys::payHint);
        page->addWidget(hint);
    }
}

} // namespace pos
