/*
 * Lists the documents kept on this till, each with its amount, time and standing, and opens a
 * receipt preview when one is tapped. The sheet rebuilds its whole list whenever the controller
 * reports a change. A row's standing is worked out by docStanding from the rejected items, the
 * pending outbox and the e-invoice states, all read once per rebuild. Previews borrow the sheet's
 * print host, so none may outlive the sheet.
 */
#include "sale/receipts_sheet.h"

#include "core/dec.h"
#include "core/spawn.h"
#include "pos_controller/controller_print_host.h"
#include "pos_controller/pos_controller.h"
#include "sale/sheets.h"
#include "store/pos_store.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/money.h"
#include "ui/common/pos_labels.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/common/sale_sheet_row.h"
#include "ui/printing/receipt_preview_dialog.h"

#include "t1_ui/components/t1_status_badge.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/t1_context.h"

#include <QDateTime>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr int kDocLimit = 100;
constexpr char16_t kReceipt = 0xEF6E;
constexpr char16_t kRefund = 0xE85D;
constexpr char16_t kPrepaid = 0xE8F6;

// Gives an empty text for a non-object, a missing key or a null, so callers need one check only.
// Values that are not strings come back as their JSON text: the number 12.5 becomes "12.5".
QString textOf(const Json& object, const char* key)
{
    if (!object.is_object())
        return QString();
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return QString();
    return it->is_string() ? qstr(it->get<std::string>()) : qstr(it->dump());
}

// Collects the receipt numbers into a set for quick lookup per row. Items whose payload has no
// number are left out, so an empty number never matches.
QSet<QString> numbersOf(const std::vector<OutboxItem>& items)
{
    QSet<QString> numbers;
    for (const OutboxItem& item : items) {
        const QString number = textOf(item.payload, "localNumber");
        if (!number.isEmpty())
            numbers.insert(number);
    }
    return numbers;
}

char16_t glyphOf(const QString& kind)
{
    if (kind == QLatin1String("refund"))
        return kRefund;
    if (kind == QLatin1String("prepaid"))
        return kPrepaid;
    return kReceipt;
}

} // namespace

// The order of the checks decides. A number found in both sets shows as rejected, and the
// e-invoice state counts only when the number is in neither.
DocStanding docStanding(const QWidget* context, const QString& localNumber, const QSet<QString>& rejected,
                        const QSet<QString>& pending, const QString& einvoiceState)
{
    if (rejected.contains(localNumber))
        return {t1ui::T1ToneName::bad, 0xE000, t1ui::t1Tr(context, QStringLiteral("مرفوضة"), QStringLiteral("Rejected"))};
    if (pending.contains(localNumber)) {
        return {t1ui::T1ToneName::plum, 0xE8B5,
                t1ui::t1Tr(context, QStringLiteral("بانتظار المزامنة"), QStringLiteral("Waiting to sync"))};
    }
    if (einvoiceState == QLatin1String("reported") || einvoiceState == QLatin1String("cleared")) {
        return {t1ui::T1ToneName::ok, 0xE86C,
                t1ui::t1Tr(context, QStringLiteral("مبلّغة للهيئة"), QStringLiteral("Reported to ZATCA"))};
    }
    if (einvoiceState == QLatin1String("accepted_with_warnings")) {
        return {t1ui::T1ToneName::warn, 0xE002,
                t1ui::t1Tr(context, QStringLiteral("مقبولة بملاحظات"), QStringLiteral("Accepted with warnings"))};
    }
    if (einvoiceState == QLatin1String("rejected")) {
        return {t1ui::T1ToneName::bad, 0xE000,
                t1ui::t1Tr(context, QStringLiteral("رفضتها الهيئة"), QStringLiteral("Rejected by ZATCA"))};
    }
    // Also the answer for an empty or unknown e-invoice state.
    return {t1ui::T1ToneName::ok, 0xE2BF, t1ui::t1Tr(context, QStringLiteral("وصلت للخادم"), QStringLiteral("On the server"))};
}

ReceiptsSheet::ReceiptsSheet(QWidget* context, PrintService& printer)
    : ListSheet(context,
                t1ui::t1Tr(context, QStringLiteral("الفواتير وإعادة الطباعة"), QStringLiteral("Receipts & reprint")), 0.75)
    , m_controller(PosScope::of(context))
    , m_printer(printer)
    , m_host(std::make_unique<ControllerPrintHost>(m_controller))
{
    setObjectName(QStringLiteral("receipts-sheet"));
    connect(&m_controller, &PosController::changed, this, &ReceiptsSheet::refresh);
    refresh();
}

// A preview still open goes first: it prints through the host.
ReceiptsSheet::~ReceiptsSheet()
{
    // Has to happen in this body: the members, m_host among them, are destroyed right after it,
    // and Qt would delete the remaining child widgets only later. Direct children are enough
    // because preview makes the sheet the parent of its dialog.
    qDeleteAll(findChildren<ReceiptPreviewDialog*>(Qt::FindDirectChildrenOnly));
}

void ReceiptsSheet::refresh()
{
    std::vector<LocalDoc> docs = m_controller.store().docs(kDocLimit);
    // Drawer entries are dropped after the limit was applied, so with 3 of them among 100
    // documents the list has 97 rows.
    std::erase_if(docs, [](const LocalDoc& doc) { return doc.kind == QLatin1String("drawer"); });
    const QSet<QString> rejected = numbersOf(m_controller.rejected());
    const QSet<QString> pending = numbersOf(m_controller.store().outbox(OutboxStatus::pending));
    const Json states = m_controller.einvoiceStatus();

    auto* host = new QWidget;
    auto* rows = new QVBoxLayout(host);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const LocalDoc& doc : docs) {
        auto* row = new SaleSheetRow(QStringLiteral("doc-") + doc.localNumber, doc.localNumber, host);
        row->setLeadingGlyph(glyphOf(doc.kind));
        row->setTitleLeftToRight();
        const QString payable = textOf(doc.json, "payable");
        // A missing or unreadable amount is shown as zero, so the document still gets its row.
        const Dec amount = Dec::tryParse(payable).value_or(Dec::zero());
        row->addSubtitleWidget(new Money(amount, t1ui::t1Type(this).caption, doc.kind == QLatin1String("refund"), row));
        const QDateTime at = QDateTime::fromString(doc.createdAt, Qt::ISODateWithMs);
        if (at.isValid())
            row->addSubtitle(QStringLiteral("· ") + clockLabel(this, at));
        // The states are keyed by receipt number. A number without a state yields an empty text,
        // which docStanding takes as its last case.
        const DocStanding standing =
            docStanding(this, doc.localNumber, rejected, pending, textOf(states, utf8(doc.localNumber).c_str()));
        row->addTrailing(new t1ui::T1StatusBadge(standing.tone, standing.icon, standing.label, /*compact=*/true, row));
        // The handler holds its own copy of the document, since the list it came from ends with
        // this call.
        row->setOnTap([this, doc] { spawn(preview(this, doc), QStringLiteral("receipt preview")); });
        rows->addWidget(row);
    }
    // Tested after the drawer entries are gone, so a till that has nothing else also gets the
    // empty notice.
    if (docs.empty()) {
        t1ui::T1EmptyStateArgs args;
        args.icon = kReceipt;
        args.title = t1ui::t1Tr(this, QStringLiteral("ما فيه فواتير على هذا الجهاز بعد"),
                                QStringLiteral("No receipts on this device yet"));
        auto* empty = new t1ui::T1EmptyState(args, host);
        empty->setObjectName(QStringLiteral("receipts-empty"));
        rows->addWidget(empty);
    }
    rows->addStretch(1);
    showList(host);
}

// The receipt preview of the document over the sheet (what
// showReceiptPreview opens), awaited so that it also ends when the sheet
// goes away first.
QCoro::Task<void> ReceiptsSheet::preview(QPointer<ReceiptsSheet> sheet, LocalDoc doc)
{
    QPointer<ReceiptPreviewDialog> dialog =
        new ReceiptPreviewDialog(*sheet->m_host, sheet->m_printer, std::move(doc), /*gift=*/false, sheet.data());
    co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
}

QCoro::Task<void> receiptsSheet(QWidget* context, PrintService& printer)
{
    // Held weakly because the context may go away and take the sheet with it during the wait;
    // deleteLater is called only if the sheet is still there.
    QPointer<ReceiptsSheet> sheet = new ReceiptsSheet(context, printer);
    co_await openAndWait(sheet);
    if (sheet)
        sheet->deleteLater();
}

} // namespace pos
