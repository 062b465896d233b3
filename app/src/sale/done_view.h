#pragma once

#include "pos_controller/issued_doc.h"

#include <QPointer>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace t1ui {
class T1Button;
class T1InlineAlert;
} // namespace t1ui

namespace pos {

class PosController;
class PrintService;
class ReceiptView;

// A printed page on a sunken panel that scrolls up and down, as the done
// views show their receipt; `key` names the scroll area.
QScrollArea* receiptPreview(ReceiptView* page, const QString& key, QWidget* parent);

// The width of the window the payment dialog opens over (the dialog is a
// window of its own); the width of the widget's window when there is none.
int paymentScreenWidth(const QWidget* widget);

// What the payment dialog shows once the sale is issued ("sale-done"): the
// sale's number and change, reprints, the receipt actions, a receipt
// preview on wide windows (from 760 wide) and "New sale" ("done-new"), the
// only way out, which runs onNewSale. Follows the till for the online flag
// and the printer settings.
class DoneView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPreviewFromWidth = 760;

    DoneView(IssuedDoc issued, PrintService& printer, std::function<void()> onNewSale, QWidget* parent);

    const IssuedDoc& issued() const { return m_issued; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void placePreview();
    static QCoro::Task<void> reprint(QPointer<DoneView> view);
    static QCoro::Task<void> giftReceipt(QPointer<DoneView> view);

    PosController& m_controller;
    IssuedDoc m_issued;
    PrintService& m_printer;
    std::function<void()> m_onNewSale;
    t1ui::T1InlineAlert* m_offline = nullptr;
    t1ui::T1Button* m_print = nullptr;
    t1ui::T1Button* m_gift = nullptr;
    t1ui::T1Button* m_new = nullptr;
    QHBoxLayout* m_row = nullptr;
    QWidget* m_preview = nullptr;
};

} // namespace pos
