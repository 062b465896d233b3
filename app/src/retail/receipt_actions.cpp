/*
 * Offers the actions for a finished document: sending its receipt and showing its QR code on
 * screen. The widget keeps its own document and builds the QR button only if qrOf finds a code in
 * it. The send button follows the connection, as refresh() runs at construction and again on each
 * change signal of the controller. Both actions are coroutines started with spawn, so a press
 * returns without waiting for the dialog to close.
 */
#include "retail/receipt_actions.h"

#include "core/json.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "retail/send_receipt_dialog.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/pos_scope.h"
#include "ui/printing/qr_matrix.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_wrap_layout.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QPointer>

namespace pos {

namespace {

constexpr char16_t kSendIcon = 0xE163; // send
constexpr char16_t kQrIcon = 0xEF6B; // qr code

} // namespace

ReceiptActions::ReceiptActions(LocalDoc doc, QWidget* parent)
    : QWidget(parent)
    , m_controller(PosScope::of(parent))
    , m_doc(std::move(doc))
{
    setObjectName(QStringLiteral("receipt-actions"));
    auto* layout = new t1ui::T1WrapLayout(this, 8, Qt::AlignHCenter);

    // Created with an empty handler; refresh() supplies the real one when the till is online.
    m_send = new t1ui::T1Button(t1ui::t1Tr(parent, QStringLiteral("أرسل الإيصال"), QStringLiteral("Send receipt")), {},
                                t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md, this);
    m_send->setObjectName(QStringLiteral("done-send"));
    m_send->setIcon(kSendIcon);
    layout->addWidget(m_send);

    // Decided once, since the document is not replaced later. Unlike sending, showing the code
    // does not depend on the connection.
    if (const std::optional<QString> qr = qrOf(m_doc)) {
        auto* show = new t1ui::T1Button(
            t1ui::t1Tr(parent, QStringLiteral("QR على الشاشة"), QStringLiteral("QR on screen")),
            [this, text = *qr] { spawn(showQrDialog(this, text), QStringLiteral("invoice QR")); },
            t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md, this);
        show->setObjectName(QStringLiteral("done-qr"));
        show->setIcon(kQrIcon);
        layout->addWidget(show);
    }

    connect(&m_controller, &PosController::changed, this, &ReceiptActions::refresh);
    refresh();
}

// Gives a value only for a non-empty string under "qr". A missing key, a number or "" all give
// nothing, so the caller needs no further check before drawing the code.
std::optional<QString> ReceiptActions::qrOf(const LocalDoc& doc)
{
    const auto it = doc.json.find("qr");
    if (it == doc.json.end() || !it->is_string())
        return std::nullopt;
    const QString text = qstr(it->get<std::string>());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void ReceiptActions::refresh()
{
    if (!m_controller.online()) {
        // Clearing the handler is what takes the action away while offline. It is set again on the
        // first change signal that finds the till online.
        m_send->setOnPressed({});
        return;
    }
    m_send->setOnPressed([this] { spawn(sendReceiptDialog(this, m_doc), QStringLiteral("send receipt")); });
}

// The text is taken by value: the coroutine outlives the statement that started it, and a
// reference could dangle once it suspends.
QCoro::Task<void> showQrDialog(QWidget* context, QString qr)
{
    QPointer<t1ui::T1Dialog> dialog = new t1ui::T1Dialog(
        t1ui::t1Tr(context, QStringLiteral("امسح رمز الفاتورة"), QStringLiteral("Scan the invoice code")), context);
    dialog->setObjectName(QStringLiteral("qr-dialog"));
    // A window of its own: it takes the screen's language and direction.
    dialog->setLayoutDirection(context->layoutDirection());
    dialog->setLocale(context->locale());
    dialog->setDescription(t1ui::t1Tr(context, QStringLiteral("رمز الفاتورة الضريبية — يقرأه تطبيق الهيئة."),
                                      QStringLiteral("The tax invoice code — readable by the ZATCA app.")));
    dialog->setDialogSize(t1ui::T1DialogSize::sm);
    dialog->setShowClose(true);

    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    // Equal stretches on both sides keep the fixed-size code in the middle of the row.
    row->addStretch(1);
    auto* code = new QrMatrix(qr, 260, QColor::fromRgba(0xFF111111),
                              {QStringLiteral("رمز QR للفاتورة"), QStringLiteral("Invoice QR code")}, body);
    code->setObjectName(QStringLiteral("qr-code"));
    row->addWidget(code);
    row->addStretch(1);
    dialog->setBody(body);

    t1ui::T1Dialog* raw = dialog.data();
    auto* done = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("تم"), QStringLiteral("Done")), [raw] { raw->accept(); },
                                    t1ui::T1ButtonVariant::primary);
    done->setObjectName(QStringLiteral("qr-done"));
    dialog->setActions({done});

    QCoro::Task<int> closing = openAndWait(dialog); // opens it at once
    co_await std::move(closing);
    // Null if the dialog was destroyed during the wait, in which case nothing is left to release.
    if (dialog)
        dialog->deleteLater();
}

} // namespace pos
