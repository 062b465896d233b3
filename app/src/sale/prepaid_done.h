#pragma once

#include "pos_controller/till_records.h"

#include <QPointer>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

class QHBoxLayout;

namespace t1ui {
class T1Button;
}

namespace pos {

class PosController;
class PrintService;

// What the prepaid dialog shows after the sale ("prepaid-done"): the
// receipt's number and amount, the wallet's new balance, each new gift-card
// code ("prepaid-code-<code>") or, for a gift card told again without its
// code, the warning that it is shown only once ("prepaid-codes-once"), a
// print button ("prepaid-print") and "Done" ("prepaid-close"), which runs
// onDone. From 760 wide the printed receipt stands beside it
// ("prepaid-receipt"). The codes live only in this view and on paper.
class PrepaidDone : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPreviewFromWidth = 760;

    PrepaidDone(PrepaidResult result, bool giftCards, QString title, PrintService& printer, std::function<void()> onDone,
                QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void placePreview();
    LocalDoc printedDoc() const;
    static QCoro::Task<void> print(QPointer<PrepaidDone> view);

    PosController& m_controller;
    PrepaidResult m_result;
    bool m_giftCards;
    PrintService& m_printer;
    std::function<void()> m_onDone;
    QHBoxLayout* m_row = nullptr;
    t1ui::T1Button* m_print = nullptr;
    t1ui::T1Button* m_close = nullptr;
    QWidget* m_preview = nullptr;
};

} // namespace pos
