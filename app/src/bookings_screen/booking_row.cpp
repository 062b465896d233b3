/*
 * Shows one booking as a tappable row and paints its rounded background. The constructor works out
 * the time, customer, detail and status texts once and uses them both for the visible labels and
 * for the single label read out for the row. Labels and badge let mouse events through to the row,
 * while the check-in button takes its own presses. Only the selected flag is kept, for painting,
 * so a changed booking needs a new row.
 */
#include "bookings_screen/booking_row.h"

#include "bookings_screen/booking_texts.h"
#include "bookings_screen/bookings_keys.h"
#include "ui/common/pos_text.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_status_badge.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace pos {
namespace {

// A child widget would otherwise receive the mouse events itself; with this attribute they reach
// the row beneath. The check-in button must not get it, or pressing it would select the row
// instead.
void passTaps(QWidget* widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace

BookingRow::BookingRow(const PosBooking& booking, bool selected, Actions actions, QWidget* parent)
    : t1ui::T1PosPressable(parent)
    , m_selected(selected)
{
    setObjectName(bookings_keys::row(booking.id));
    setFocusable(true);
    setSelected(selected);
    setMinimumHeight(72);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    const QString time = bookingTime(this, booking.startAt);
    const QString customer = bookingCustomer(this, booking);
    QString detail = bookingService(this, booking);
    // Service and performer share one line, "<service> · <performer>"; without a performer the
    // separator is left out too.
    if (const std::optional<QString> performer = bookingPerformer(this, booking))
        detail += QStringLiteral(" · ") + *performer;
    const QString status = statusLabel(this, booking);
    setLabel(t1ui::t1TrFill(this, QStringLiteral("{0} {1}، {2}، {3}"), QStringLiteral("{0} {1}, {2}, {3}"),
                            {time, customer, detail, status}));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(14);

    auto* clock = posText(time, &t1ui::T1Typography::label, &t1ui::T1Palette::textSecondary, this);
    // Shorter times still take 72 pixels, so the names of neighbouring rows start at the same
    // place.
    clock->setMinimumWidth(72);
    passTaps(clock);
    row->addWidget(clock, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = posText(customer, &t1ui::T1Typography::label, &t1ui::T1Palette::text, this);
    passTaps(name);
    texts->addWidget(name);
    auto* service = posText(detail, &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, this);
    passTaps(service);
    texts->addWidget(service);
    row->addLayout(texts, 1);

    auto* badge = new t1ui::T1StatusBadge(statusTone(booking), statusIcon(booking), status, true, this);
    passTaps(badge);
    row->addWidget(badge, 0, Qt::AlignVCenter);

    // The booking decides whether the button exists, the caller whether it is enabled: without a
    // callback it is shown but disabled.
    if (booking.canCheckIn()) {
        auto* checkIn = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("سجّل الوصول"), QStringLiteral("Check in")),
                                           actions.onCheckIn, t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::sm,
                                           this);
        checkIn->setObjectName(bookings_keys::checkIn(booking.id));
        checkIn->setEnabled(bool(actions.onCheckIn));
        row->addWidget(checkIn, 0, Qt::AlignVCenter);
    }
    setOnTap(std::move(actions.onSelect));
}

void BookingRow::paintContent(QPainter& p, const t1ui::T1PressState& state)
{
    const t1ui::T1Palette c = t1ui::t1c(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal width = m_selected ? 1.5 : 1.0;
    // The pen is centred on the outline, so the box shrinks by half its width on each side to keep
    // the line inside the widget. A selected row of 300 by 72 is drawn as 298.5 by 70.5.
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    // Pressed wins over hover and focus, which share one colour.
    const QColor fill = state.pressed ? c.surfaceSunken : (state.hovered || state.focused) ? c.surfaceHover : c.surface;
    p.setPen(QPen(m_selected ? c.accent : c.border, width));
    p.setBrush(fill);
    p.drawRoundedRect(box, 12, 12);
}

} // namespace pos
