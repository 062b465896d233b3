#pragma once

#include "store/local_doc.h"

#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

namespace t1ui {
class T1Button;
}

namespace pos {

class PosController;

// The receipt actions of an issued document ("receipt-actions"), as the
// payment's done view shows them: "Send receipt" ("done-send", only while
// the till is online) and, for a document with a QR text, "QR on screen"
// ("done-qr"). Follows the till for the online flag.
class ReceiptActions : public QWidget {
    Q_OBJECT
public:
    ReceiptActions(LocalDoc doc, QWidget* parent);

    // The QR text of the document's simplified invoice, if it has one.
    static std::optional<QString> qrOf(const LocalDoc& doc);

private:
    void refresh();

    PosController& m_controller;
    LocalDoc m_doc;
    t1ui::T1Button* m_send = nullptr;
};

// Shows the QR code of a tax invoice for the customer to scan ("qr-dialog").
QCoro::Task<void> showQrDialog(QWidget* context, QString qr);

} // namespace pos
