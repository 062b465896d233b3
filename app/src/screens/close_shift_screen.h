#pragma once

#include "core/cash_count.h"
#include "core/pos_error.h"
#include "pos_controller/till_records.h"
#include "store/local_shift.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QGridLayout;
class QVBoxLayout;

namespace t1ui {
class T1Button;
}

namespace pos {

class ControllerPrintHost;
class DenominationCounter;
class Money;
class PosMenu;
class PosTopBar;
class PrintService;

// The shift close page ("/close"). The cashier counts the drawer by
// denomination without seeing the expected cash (a blind count), may print
// an X report, and closes the shift: the count goes to the till's
// closeShift, the Z report is printed, and the page then shows the expected
// cash, the variance and the Z report until "Done" locks the till.
//
// Views: no open shift and no result: "No open shift" with a way back to the
// PIN screen; an open shift: the count; a result: the closed view, which the
// page keeps after the till dropped the closed shift (leaving the page loses
// it). The count card stands beside the right part from 900 wide (6 : 4),
// else above it (the right part then 200 high, 520 once closed).
class CloseShiftScreen : public QWidget {
    Q_OBJECT
public:
    CloseShiftScreen(PrintService& printer, QWidget* parent);
    ~CloseShiftScreen() override;

    static constexpr int kSideBySideFrom = 900;
    static constexpr int kRightHeightCounting = 200;
    static constexpr int kRightHeightClosed = 520;

    enum class View { noShift, counting, closed };
    View view() const { return m_view; }
    bool sideBySide() const { return m_sideBySide; }
    const CashCount& count() const { return m_count; }
    const std::optional<CloseResult>& result() const { return m_result; }
    bool busy() const { return m_busy; }

    // Asks to confirm, then closes the shift with the count and prints the Z
    // report. A refusal stays on the page's error line with the count kept.
    QCoro::Task<void> close();
    // Prints the X report of the open shift; shown on screen instead when
    // there is no printer or printing fails.
    QCoro::Task<void> printX();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    View currentView() const;
    // The shift the page speaks of: the closed one, else the open one, else
    // the one whose close is running.
    std::optional<LocalShift> shownShift() const;
    QString title() const;
    // What the right part shows; it is made again only when this changes.
    QString rightState() const;

    void follow();
    void rebuild();
    void buildTopBar();
    void buildContent();
    void buildRight();
    QWidget* makeCountCard(QWidget* parent);
    QWidget* makeCountingPart(QWidget* parent);
    QWidget* makeClosedPart(QWidget* parent);
    QWidget* makeVarianceCard(QWidget* parent);
    void syncControls();
    void arrange();
    void counted(const CashCount& count);
    void printZAgain();
    void done();

    PrintService& m_printer;
    std::unique_ptr<ControllerPrintHost> m_printHost;

    CashCount m_count;
    std::optional<CloseResult> m_result;
    bool m_busy = false;
    std::optional<PosError> m_error;
    // A Z report is on its way to the printer (the automatic one or a reprint).
    bool m_printingZ = false;
    bool m_confirming = false;
    // The shift being closed, while the close runs.
    std::optional<LocalShift> m_closing;

    View m_view = View::noShift;
    bool m_sideBySide = false;
    bool m_arranged = false;
    QString m_title;
    QString m_rightState;
    QString m_language;

    QVBoxLayout* m_page;
    PosTopBar* m_topBar = nullptr;
    PosMenu* m_menu = nullptr;
    QWidget* m_content = nullptr;
    QGridLayout* m_grid = nullptr;
    QWidget* m_countCard = nullptr;
    QWidget* m_rightBox = nullptr;
    QVBoxLayout* m_rightLayout = nullptr;
    QWidget* m_right = nullptr;
    DenominationCounter* m_counter = nullptr;
    Money* m_countedTotal = nullptr;
    QPointer<t1ui::T1Button> m_printX;
    QPointer<t1ui::T1Button> m_closeButton;
    QPointer<t1ui::T1Button> m_printZ;
};

} // namespace pos
