#pragma once

#include "store/local_doc.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

class QPushButton;
class QScrollArea;

namespace pos {

class PrintHost;
class PrintService;

// The receipt of a stored document as it prints (a copy), with a button that
// prints it and, for sales, one that switches between the normal and the gift
// receipt. Keys: "receipt-preview" (the page), "preview-gift",
// "preview-print". The dialog stays open after printing; a printing error is
// shown on it.
class ReceiptPreviewDialog : public QDialog {
    Q_OBJECT
public:
    ReceiptPreviewDialog(PrintHost& host, PrintService& printer, LocalDoc doc, bool gift, QWidget* parent = nullptr);

    bool gift() const { return m_gift; }
    bool busy() const { return m_busy; }

private:
    void rebuildPage();
    void updateButtons();
    QCoro::Task<void> print();

    PrintHost& m_host;
    PrintService& m_printer;
    LocalDoc m_doc;
    bool m_gift;
    bool m_busy = false;
    QScrollArea* m_panel;
    QPushButton* m_giftButton = nullptr;
    QPushButton* m_printButton;
};

// Opens the preview over context and completes when it is closed.
QCoro::Task<void> showReceiptPreview(QWidget* context, PrintHost& host, PrintService& printer, LocalDoc doc,
                                     bool gift = false);

} // namespace pos
