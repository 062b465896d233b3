#pragma once

#include "print/paper_width.h"
#include "print/receipt_data.h"
#include "ui/printing/paper_page.h"

namespace pos {

// One receipt laid out as a page (sale, refund, gift, prepaid, pre-bill, test
// page): header, document rows, lines, codes, totals and footer, right to
// left, at the paper's layout width. The same view prints and, with preview
// set, shows on screen.
class ReceiptView : public PaperPage {
    Q_OBJECT
public:
    ReceiptView(const ReceiptData& data, PaperWidth paper, bool preview, QWidget* parent = nullptr);

private:
    void addHeader(const ReceiptData& data);
    void addDocumentRows(const ReceiptData& data);
    void addLines(const ReceiptData& data);
    void addCodes(const ReceiptData& data);
    void addTotals(const ReceiptData& data);
    void addFooter(const ReceiptData& data);

    void addCentred(QWidget* widget);
    void addKv(const QString& label, QWidget* value, QWidget* labelWidget = nullptr);
    QWidget* text(const QString& text, qreal size, int weight = 400) const;
    QWidget* numberValue(const QString& text) const;
    QWidget* amount(const QString& amount, qreal size, bool bold = false, bool negative = false) const;

    PaperMetrics m_metrics;
};

} // namespace pos
