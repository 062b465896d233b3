#pragma once

#include "store/local_doc.h"
#include "ui/common/list_sheet.h"

#include "t1_ui/t1_enums.h"

#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>


namespace pos {

class ControllerPrintHost;
class PosController;
class PrintService;

// Where a document stands, as the receipts list badges it.
struct DocStanding {
    t1ui::T1ToneName tone;
    char16_t icon;
    QString label; // in the UI language of the context
};

// The first that applies: refused by the back office, still in the outbox,
// the tax authority's answer, else on the server.
DocStanding docStanding(const QWidget* context, const QString& localNumber, const QSet<QString>& rejected,
                        const QSet<QString>& pending, const QString& einvoiceState);

// The newest documents of this device (key "receipts-sheet", 75 % of the
// window), drawer movements left out: a row per document ("doc-<number>")
// with its amount, time and standing; tapping one opens the receipt preview
// for a reprint. Reads the store again whenever the till controller changes.
class ReceiptsSheet : public ListSheet {
    Q_OBJECT
public:
    ReceiptsSheet(QWidget* context, PrintService& printer);
    ~ReceiptsSheet() override;

private:
    void refresh();
    static QCoro::Task<void> preview(QPointer<ReceiptsSheet> sheet, LocalDoc doc);

    PosController& m_controller;
    PrintService& m_printer;
    // The preview's view of the till; previews are children of the sheet and
    // never outlive it.
    std::unique_ptr<ControllerPrintHost> m_host;
};

} // namespace pos
