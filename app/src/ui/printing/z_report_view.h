#pragma once

#include "print/receipt_data.h"
#include "ui/printing/paper_page.h"

namespace pos {

// An X or Z shift report laid out as a page, always at the 80 mm layout
// width (302): the print service scales it to the paper's dots, so 58 mm
// paper gets the same line breaks, reduced.
class ZReportView : public PaperPage {
    Q_OBJECT
public:
    explicit ZReportView(const ZReportData& data, bool preview, QWidget* parent = nullptr);

    static constexpr int kLayoutWidth = 302;
};

} // namespace pos
