/*
 * Asks the cashier one question at a time in a dialog or a bottom sheet and hands the answer back
 * as the result of a coroutine. Each row's handler writes its id into a shared optional and then
 * accepts the surface, which ends the wait; closing it any other way leaves the optional unset,
 * and the caller gets nothing. The booking and the lists are taken by value, so they live in the
 * coroutine's frame for as long as it is suspended. The context widget is used only before the
 * wait, since it may be gone afterwards.
 */
#include "bookings_screen/booking_prompts.h"

#include "bookings_screen/booking_texts.h"
#include "bookings_screen/bookings_keys.h"
#include "ui/common/bottom_sheet.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/pos_text.h"
#include "ui/common/sale_sheet_row.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace pos {

QCoro::Task<std::optional<QString>> askPackage(QWidget* context, PosBooking booking, QList<BookingPackage> usable)
{
    const QString title = booking.customerName
                              ? t1ui::t1TrFill(context, QStringLiteral("تسجيل وصول {0}"), QStringLiteral("Check in {0}"),
                                               {isolated(*booking.customerName)})
                              : t1ui::t1Tr(context, QStringLiteral("تسجيل وصول"), QStringLiteral("Check in"));
    // The guarded pointer turns null if the dialog is destroyed during the wait, which the check
    // after it relies on.
    QPointer<t1ui::T1Dialog> dialog = new t1ui::T1Dialog(title, context);
    dialog->setObjectName(bookings_keys::packageDialog);
    dialog->setDescription(t1ui::t1Tr(context, QStringLiteral("للعميل باقة سارية — تُخصم جلسة منها بدل الدفع؟"),
                                      QStringLiteral("The customer has an active package — use one session instead of paying?")));
    dialog->setDialogSize(t1ui::T1DialogSize::sm);
    dialog->setShowClose(true);
    t1ui::T1Dialog* raw = dialog.data();
    // Shared by the handlers and the coroutine, and unset until a row is tapped. A handler must
    // set it before accept(), so that the answer is there when the wait ends.
    auto chosen = std::make_shared<std::optional<QString>>();

    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    for (const BookingPackage& p : usable) {
        auto* row = new SaleSheetRow(bookings_keys::usePackage(p.subscriptionId), p.planAr, body);
        row->setMinimumHeight(64);
        row->setLeadingGlyph(0xE8F6); // card_membership
        row->addSubtitle(sessionsLeft(context, p));
        // The handler owns a copy of the id instead of referring to the loop's package.
        const QString id = p.subscriptionId;
        row->setOnTap([raw, chosen, id] {
            *chosen = id;
            raw->accept();
        });
        rows->addWidget(row);
    }
    auto* without = new SaleSheetRow(bookings_keys::noPackage,
                                     t1ui::t1Tr(context, QStringLiteral("بدون الباقة — يدفع عند الكاشير"),
                                                QStringLiteral("Without the package — pays at the till")),
                                     body);
    without->setMinimumHeight(56);
    without->setLeadingGlyph(0xE8A1); // payments
    // Sets the optional to an empty string, which differs from leaving it unset: the caller must
    // test the optional first and the text second.
    without->setOnTap([raw, chosen] {
        *chosen = QString();
        raw->accept();
    });
    rows->addWidget(without);
    dialog->setBody(body);

    auto* back = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("رجوع"), QStringLiteral("Back")),
                                    [raw] { raw->reject(); }, t1ui::T1ButtonVariant::outline);
    back->setObjectName(bookings_keys::packageBack);
    dialog->setActions({back});

    // What the wait itself returns is not used; the answer is read from the shared optional.
    co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    // Tapping a package gives its id, the row without a package gives the empty text, and Back
    // gives an unset optional.
    co_return std::optional<QString>(*chosen);
}

QCoro::Task<std::optional<QString>> askPerformer(QWidget* context, PosBooking booking, QList<Performer> performers)
{
    // Guarded for the same reason as the dialog in askPackage(): the sheet may be destroyed while
    // the coroutine is suspended.
    QPointer<BottomSheet> sheet = new BottomSheet(context, 0, context);
    sheet->setObjectName(bookings_keys::staffSheet);
    const QString service = t1ui::t1IsAr(context) ? booking.serviceAr : booking.serviceEn.value_or(booking.serviceAr);
    auto* title = posText(t1ui::t1TrFill(context, QStringLiteral("المنفّذ · {0}"), QStringLiteral("Performer · {0}"),
                                         {service}),
                          &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, sheet->content());
    title->setHeading(true);
    // The sheet takes its accessible name from the visible title, so both say the same.
    t1ui::T1A11y::setName(sheet, title->text());
    sheet->contentLayout()->addWidget(title);
    auto chosen = std::make_shared<std::optional<QString>>();
    // With no performers the sheet still opens, showing this text and no rows; it can then only be
    // closed, and the result is nothing.
    if (performers.isEmpty()) {
        auto* none = posText(t1ui::t1Tr(context, QStringLiteral("ما فيه مقدّمو خدمة لهذا الفرع. أضفهم من لوحة التحكم ← الحجوزات."),
                                        QStringLiteral("No performers for this branch. Add them in the dashboard → Bookings.")),
                             &t1ui::T1Typography::body, &t1ui::T1Palette::textMuted, sheet->content(), 3);
        none->setObjectName(bookings_keys::noStaff);
        sheet->contentLayout()->addWidget(none);
    }
    BottomSheet* raw = sheet.data();
    for (const Performer& p : performers) {
        auto* row = new SaleSheetRow(bookings_keys::performer(p.id), performerName(context, p), sheet->content());
        row->setMinimumHeight(56);
        // An unset staffId equals no id, so a booking without a performer shows every row
        // unchecked.
        const bool current = booking.staffId == p.id;
        row->setLeadingGlyph(current ? 0xE837 : 0xE836); // radio_button_checked / unchecked
        t1ui::T1A11y::setChecked(row, true, current);
        if (p.titleAr)
            row->addSubtitle(*p.titleAr);
        const QString id = p.id;
        // The current performer's row can be tapped too and returns the same id; leaving out the
        // needless assignment is up to the caller.
        row->setOnTap([raw, chosen, id] {
            *chosen = id;
            raw->accept();
        });
        sheet->contentLayout()->addWidget(row);
    }
    co_await openAndWait(sheet);
    if (sheet)
        sheet->deleteLater();
    co_return std::optional<QString>(*chosen);
}

} // namespace pos
