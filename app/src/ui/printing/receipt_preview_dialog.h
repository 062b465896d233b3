#pragma once

#include "store/local_doc.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/overlay/t1_dialog.h"

#include <qcoro/qcorotask.h>

class QScrollArea;

namespace pos {

class PrintHost;
class PrintService;

// The receipt of a stored document as it prints (a copy), with a button that
// prints it and, for sales, one that switches between the normal and the gift
// receipt. Keys: "receipt-preview" (the page), "preview-gift",
// "preview-print". The dialog stays open after printing; a printing error is
// shown on it. Its close button (or Escape) closes it.
class ReceiptPreviewDialog : public t1ui::T1Dialog {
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
    t1ui::T1Button* m_giftButton = nullptr;
    t1ui::T1Button* m_printButton;
};

// Opens the preview over context and completes when it is closed.
QCoro::Task<void> showReceiptPreview(QWidget* context, PrintHost& host, PrintService& printer, LocalDoc doc,
                                     bool gift = false);

} // namespace pos
