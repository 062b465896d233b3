/*
 * Builds the page on which a cashier counts the drawer and closes the shift, and runs the close
 * and its reports as coroutines. What the page knows sits in a few members (m_count, m_busy,
 * m_result, m_closing, m_printingZ), and the widgets are made from them and can be thrown away.
 * close() changes these members and calls follow(), which also runs on PosController::changed: it
 * works out the view, makes again what is out of date and brings the buttons in line. The page can
 * go while a coroutine is suspended, so each holds a QPointer and tests it before touching the
 * page again.
 */
#include "screens/close_shift_screen.h"

#include "core/shift_math.h"
#include "core/spawn.h"
#include "pos_controller/controller_print_host.h"
#include "pos_controller/pos_controller.h"
#include "print/z_report_builder.h"
#include "router/pos_router.h"
#include "ui/common/app_scope.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/guard.h"
#include "ui/common/money.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/count/denomination_counter.h"
#include "ui/printing/print_service.h"
#include "ui/printing/printer_error_notice.h"
#include "ui/printing/z_report_view.h"
#include "ui/top_bar/pos_menu.h"
#include "ui/top_bar/pos_top_bar.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr int kGap = 16;

bool isOpen(const std::optional<LocalShift>& shift)
{
    // No shift at all counts as not open, and so does any status other than "open".
    return shift && shift->status == QLatin1String("open");
}

} // namespace

CloseShiftScreen::CloseShiftScreen(PrintService& printer, QWidget* parent)
    : QWidget(parent)
    , m_printer(printer)
    , m_count(emptyCount())
{
    setObjectName(QStringLiteral("close-shift-screen"));
    // A language change is followed in place (below): the count, and after
    // the close its variance and Z report, stay on screen.
    setProperty(kFollowsLanguage, true);
    m_printHost = std::make_unique<ControllerPrintHost>(PosScope::of(this));
    m_page = new QVBoxLayout(this);
    m_page->setContentsMargins(0, 0, 0, 0);
    m_page->setSpacing(0);
    // Made once and handed to every top bar, so it must exist before buildTopBar() and must not
    // belong to a bar, which is replaced whenever the title changes.
    m_menu = new PosMenu(PosMenuActions{}, this);
    m_language = t1ui::t1Format(this).language() + (isRightToLeft() ? QStringLiteral("-rtl") : QString());
    // Set before the first rebuild(), because buildContent() picks its widgets by m_view and not
    // by asking currentView().
    m_view = currentView();
    buildTopBar();
    rebuild();
    connect(&PosScope::of(this), &PosController::changed, this, [this] { follow(); });
}

// Defaulted here and not in the header: the unique_ptr can only delete ControllerPrintHost where
// that type is complete.
CloseShiftScreen::~CloseShiftScreen() = default;

CloseShiftScreen::View CloseShiftScreen::currentView() const
{
    // The result is tested first, so the closed view stays even though the till no longer has an
    // open shift, and also while the automatic Z report still keeps m_busy set.
    if (m_result)
        return View::closed;
    // While the close runs the till drops the shift before it answers: the
    // count stays on screen until the answer comes.
    if (m_busy)
        return View::counting;
    return isOpen(PosScope::of(this).shift()) ? View::counting : View::noShift;
}

std::optional<LocalShift> CloseShiftScreen::shownShift() const
{
    const std::optional<LocalShift>& open = PosScope::of(this).shift();
    if (m_result)
        return m_result->shift;
    if (isOpen(open))
        return open;
    // Reached between the till dropping the shift and closeShift answering: there is no result yet
    // and no open shift, only the copy close() took. Empty when no close is running.
    return m_closing;
}

QString CloseShiftScreen::title() const
{
    // The number survives the close: once the till has dropped the shift it comes from the result
    // or from the copy in m_closing. A shift without a number leaves the placeholder empty.
    QString number;
    const std::optional<LocalShift>& open = PosScope::of(this).shift();
    if (isOpen(open) && open->number)
        number = *open->number;
    else if (m_result && m_result->shift.number)
        number = *m_result->shift.number;
    else if (m_closing && m_closing->number)
        number = *m_closing->number;
    return t1ui::t1TrFill(this, QStringLiteral("إغلاق الوردية {0}"), QStringLiteral("Close shift {0}"),
                          {t1ui::t1Format(this).shape(number)});
}

void CloseShiftScreen::follow()
{
    // Only a changed view throws the whole content away. Within one view the count card is left
    // alone, so a refused close, which stays in the counting view, keeps the cashier's entries and
    // at most remakes the right part.
    const View view = currentView();
    if (view != m_view) {
        m_view = view;
        rebuild();
        return;
    }
    if (title() != m_title)
        buildTopBar();
    if (m_view != View::noShift && rightState() != m_rightState)
        buildRight();
    syncControls();
}

void CloseShiftScreen::rebuild()
{
    if (title() != m_title)
        buildTopBar();
    buildContent();
}

void CloseShiftScreen::buildTopBar()
{
    m_title = title();
    auto* bar = new PosTopBar(m_title, std::nullopt, {}, nullptr, m_menu, this);
    // replaceWidget hands back the old layout item, which the caller owns; deleting it frees the
    // item and not the bar. On the first call there is no bar, and the new one goes in at the top
    // of the page.
    if (m_topBar) {
        // Not freed at once: this may run inside the old bar's own handler.
        delete m_page->replaceWidget(m_topBar, bar);
        m_topBar->hide();
        m_topBar->deleteLater();
    } else {
        m_page->insertWidget(0, bar);
    }
    m_topBar = bar;
    // A child made under a page already on screen starts hidden. Before the page's first show
    // nothing is needed, since showing the page shows its children.
    if (isVisible())
        bar->show();
    // The menu is a sibling of the bar and the content, and newer siblings stack above older ones;
    // without this the new bar would cover it.
    m_menu->raise();
}

void CloseShiftScreen::buildContent()
{
    if (m_content) {
        // The press that changed the view may come from inside the old content.
        m_page->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    // The old widgets live on until the event loop deletes them, so these plain pointers are
    // cleared now. Otherwise syncControls() or arrange() could act on the old content, notably in
    // the no-shift view, which fills none of them again.
    m_grid = nullptr;
    m_countCard = nullptr;
    m_rightBox = nullptr;
    m_rightLayout = nullptr;
    m_right = nullptr;
    m_counter = nullptr;
    m_countedTotal = nullptr;
    m_rightState.clear();

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("close-body"));
    if (m_view == View::noShift) {
        auto* column = new QVBoxLayout(m_content);
        column->setContentsMargins(kGap, kGap, kGap, kGap);
        t1ui::T1EmptyStateArgs args;
        args.icon = 0xE8AC;
        args.title = t1ui::t1Tr(this, QStringLiteral("ما فيه وردية مفتوحة"), QStringLiteral("No open shift"));
        args.actionLabel = t1ui::t1Tr(this, QStringLiteral("رجوع"), QStringLiteral("Back"));
        args.onAction = [this] {
            if (AppScope* scope = AppScope::maybeOf(this))
                scope->go(QString::fromUtf16(routes::pin));
        };
        auto* empty = new t1ui::T1EmptyState(args, m_content);
        empty->setObjectName(QStringLiteral("close-no-shift"));
        column->addWidget(empty, 1);
    } else {
        m_grid = new QGridLayout(m_content);
        m_grid->setContentsMargins(kGap, kGap, kGap, kGap);
        m_grid->setSpacing(kGap);
        m_countCard = makeCountCard(m_content);
        m_rightBox = new QWidget(m_content);
        m_rightBox->setObjectName(QStringLiteral("close-right"));
        m_rightLayout = new QVBoxLayout(m_rightBox);
        m_rightLayout->setContentsMargins(0, 0, 0, 0);
        buildRight();
        // The new grid is still empty. With the flag left set, arrange() could find the same
        // side-by-side choice as before, return early and leave both cards unplaced.
        m_arranged = false;
        arrange();
    }
    m_page->addWidget(m_content, 1);
    if (isVisible())
        m_content->show();
    m_menu->raise();
    syncControls();
}

void CloseShiftScreen::buildRight()
{
    // The no-shift view has no right part, so there is nothing to fill.
    if (!m_rightLayout)
        return;
    if (m_right) {
        m_rightLayout->removeWidget(m_right);
        m_right->hide();
        m_right->deleteLater();
    }
    // Cleared before the new part is made: the old buttons still exist until deleteLater takes
    // effect, and syncControls() must not reach them.
    m_printX = nullptr;
    m_closeButton = nullptr;
    m_printZ = nullptr;
    // Stored along with the widgets it describes, so that follow() compares the next state with
    // what is on screen.
    m_rightState = rightState();
    m_right = m_result ? makeClosedPart(m_rightBox) : makeCountingPart(m_rightBox);
    m_rightLayout->addWidget(m_right);
    if (m_rightBox->isVisible())
        m_right->show();
    syncControls();
}

// Brings the existing controls in line with the busy, result and printing flags without making
// anything again. Every control may be absent in the current view, hence the null checks. It can
// be called at any time and any number of times.
void CloseShiftScreen::syncControls()
{
    if (m_counter) {
        // The count being closed, and the count as it was closed, stay as
        // they are: the counter takes no more changes.
        m_counter->setEnabled(!m_busy && !m_result);
    }
    // An empty function takes the handler away, so a press during the close starts nothing.
    if (m_printX)
        m_printX->setOnPressed(m_busy ? std::function<void()>() : [this] { spawn(printX(), QStringLiteral("X report")); });
    if (m_closeButton) {
        m_closeButton->setLoading(m_busy);
        m_closeButton->setOnPressed(m_busy ? std::function<void()>() : [this] { spawn(close(), QStringLiteral("close shift")); });
    }
    if (m_printZ) {
        // A reprint needs a configured printer and no Z report already on its way, the automatic
        // one included.
        const bool printer = PosScope::of(this).printer().kind != PrinterKind::none;
        m_printZ->setOnPressed(printer && !m_printingZ ? [this] { printZAgain(); } : std::function<void()>());
    }
}

void CloseShiftScreen::arrange()
{
    if (!m_grid)
        return;
    // Before its first placement the screen takes its parent's width.
    const int width = testAttribute(Qt::WA_Resized) || !parentWidget() ? this->width() : parentWidget()->width();
    // A width of 900 gives two columns, 899 gives two rows.
    const bool side = width >= kSideBySideFrom;
    const int rightHeight = m_result ? kRightHeightClosed : kRightHeightCounting;
    // Runs on every resize, so it stops when nothing would move. Stacked, the right part's height
    // must match too, because it differs between counting and closed; side by side that height is
    // free.
    if (m_arranged && side == m_sideBySide && (side || m_rightBox->maximumHeight() == rightHeight))
        return;
    m_arranged = true;
    m_sideBySide = side;
    m_grid->removeWidget(m_countCard);
    m_grid->removeWidget(m_rightBox);
    // Stretches stay with the grid when widgets are removed. Without this reset, column 1 would
    // keep its 4 after a switch to stacked and take width while empty.
    for (int i = 0; i < 2; ++i) {
        m_grid->setColumnStretch(i, 0);
        m_grid->setRowStretch(i, 0);
    }
    if (side) {
        // Undoes the fixed height of the stacked layout, which would otherwise hold the right part
        // at 200 or 520 beside a taller count card.
        m_rightBox->setMinimumHeight(0);
        m_rightBox->setMaximumHeight(QWIDGETSIZE_MAX);
        m_grid->addWidget(m_countCard, 0, 0);
        m_grid->addWidget(m_rightBox, 0, 1);
        // At 1000 wide, two margins and one gap of 16 leave 952, shared as about 571 and 381 if
        // the cards' minimum widths allow it.
        m_grid->setColumnStretch(0, 6);
        m_grid->setColumnStretch(1, 4);
        m_grid->setRowStretch(0, 1);
    } else {
        m_rightBox->setFixedHeight(rightHeight);
        m_grid->addWidget(m_countCard, 0, 0);
        m_grid->addWidget(m_rightBox, 1, 0);
        m_grid->setColumnStretch(0, 1);
        m_grid->setRowStretch(0, 1);
    }
    m_content->setObjectName(side ? QStringLiteral("close-body-side-by-side") : QStringLiteral("close-body-stacked"));
}

void CloseShiftScreen::counted(const CashCount& count)
{
    // A change that arrives late must not alter the count being sent or the one already closed.
    if (m_result || m_busy)
        return;
    m_count = count;
    if (m_countedTotal)
        m_countedTotal->setValue(countTotal(m_count));
}

// Goes through four stages: confirm, closeShift, Z report, release. m_busy is held from the
// confirmation to the end of printing, and every way out after that point clears it if the page
// still exists.
QCoro::Task<void> CloseShiftScreen::close()
{
    // m_confirming covers the time the dialog is open, when m_busy is not yet set; without it a
    // second call would open a second dialog.
    if (m_busy || m_result || m_confirming)
        co_return;
    QPointer<CloseShiftScreen> self(this);
    // Both outlive the page, which may go while the close runs.
    PosController& controller = PosScope::of(this);
    PrintService& printer = m_printer;

    QPointer<t1ui::T1Dialog> dialog =
        new t1ui::T1Dialog(t1ui::t1Tr(this, QStringLiteral("إغلاق الوردية؟"), QStringLiteral("Close the shift?")), this);
    dialog->setObjectName(QStringLiteral("close-confirm-dialog"));
    dialog->setLayoutDirection(layoutDirection());
    dialog->setLocale(locale());
    dialog->setDescription(t1ui::t1TrFill(this, QStringLiteral("المعدود {0}. بعد الإغلاق ما يمكن البيع على هذه الوردية."),
                                          QStringLiteral("Counted {0}. No more sales on this shift after closing."),
                                          {t1ui::t1Format(this).money(countTotal(m_count).toFixed(2))}));
    dialog->setDialogSize(t1ui::T1DialogSize::sm);
    dialog->setShowClose(true);
    t1ui::T1Dialog* raw = dialog.data();
    auto* back = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("رجوع"), QStringLiteral("Back")),
                                    [raw] { raw->reject(); }, t1ui::T1ButtonVariant::outline);
    back->setObjectName(QStringLiteral("close-back"));
    auto* confirm = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("أغلق"), QStringLiteral("Close")),
                                       [raw] { raw->accept(); }, t1ui::T1ButtonVariant::primary);
    confirm->setObjectName(QStringLiteral("close-confirm"));
    dialog->setActions({back, confirm});
    m_confirming = true;
    const int answer = co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    if (!self)
        co_return;
    m_confirming = false;
    // Tested again because the state may have moved while the dialog was open. Any answer but the
    // confirm button leaves the shift and the count untouched.
    if (answer != QDialog::Accepted || m_busy || m_result)
        co_return;

    // The count as confirmed is what closes; the counter holds still meanwhile.
    const CashCount count = m_count;
    // Copied before the close starts, since the till drops its shift before closeShift answers and
    // the title still needs the number.
    m_closing = controller.shift();
    m_busy = true;
    m_error.reset();
    follow();

    std::optional<CloseResult> result;
    std::optional<PosError> refusal;
    try {
        result = co_await controller.closeShift(count);
    } catch (const PosError& e) {
        // A refusal is an expected outcome and is kept for the page. Any other exception releases
        // the page and goes on to whoever runs the coroutine.
        refusal = e;
    } catch (...) {
        if (self) {
            self->m_busy = false;
            self->m_closing.reset();
            self->follow();
        }
        throw;
    }
    if (self) {
        // Exactly one of the two holds a value here. A result moves the page to the closed view; a
        // refusal leaves it counting, and m_busy is released further down.
        self->m_result = result;
        self->m_error = refusal;
        self->follow();
    }

    // The Z report prints also when the page went away meanwhile: the shift
    // is closed either way, and the drawer's paper record is wanted.
    if (result && controller.printer().kind != PrinterKind::none) {
        // Uses a print host of its own made from the controller, because m_printHost dies with the
        // page.
        const ZReportData report = zReportFrom(ControllerPrintHost(controller).receiptSource(), result->shift,
                                               result->figures, result->server, /*closed=*/true, result->counted);
        if (self) {
            self->m_printingZ = true;
            self->syncControls();
        }
        std::optional<PrinterException> printError;
        try {
            co_await printer.printZ(report);
        } catch (const PrinterException& e) {
            printError = e;
        } catch (...) {
            if (self) {
                // The shift is closed even if printing throws, so m_result stays and only the
                // running flags are cleared.
                self->m_printingZ = false;
                self->m_busy = false;
                self->m_closing.reset();
                self->follow();
            }
            throw;
        }
        if (self) {
            self->m_printingZ = false;
            if (printError)
                showPrinterError(self, *printError);
        }
    }
    if (self) {
        // Reached after a refusal too, which gives the close button its handler back for another
        // try.
        self->m_busy = false;
        self->m_closing.reset();
        self->follow();
    }
}

QCoro::Task<void> CloseShiftScreen::printX()
{
    // Sets no flag on the page, so an exception that passes through leaves nothing to undo.
    QPointer<CloseShiftScreen> self(this);
    PosController& controller = PosScope::of(this);
    const std::optional<XFigures> figures = co_await guard(this, controller.xFigures());
    if (!figures || !self)
        co_return;
    const std::optional<LocalShift> shift = controller.shift();
    // The shift is read after the wait for the figures and may have been closed in the meantime; a
    // report is only made for one still open.
    if (!isOpen(shift)) {
        showPosError(this, PosError::fromCode(QStringLiteral("shift.not_found")));
        co_return;
    }
    // The count on this page is blind until the close: its X report,
    // printed or shown, leaves the expected cash out.
    const ZReportData report = zReportFrom(m_printHost->receiptSource(), *shift, figures->figures, figures->server,
                                           /*closed=*/false, std::nullopt, /*blind=*/true);

    if (controller.printer().kind != PrinterKind::none) {
        PrintService& printer = m_printer;
        std::optional<PrinterException> printError;
        try {
            co_await printer.printZ(report);
        } catch (const PrinterException& e) {
            // Kept and handled after the handler, because the fallback below waits for a dialog
            // and co_await is not allowed inside a catch block.
            printError = e;
        }
        // A printed report ends here, and so does a failed one whose page is gone, as the dialog
        // needs the page as its parent.
        if (!printError || !self)
            co_return;
        // The figures are wanted now: they show on screen instead.
        showPrinterError(self, *printError);
    }

    QPointer<t1ui::T1Dialog> dialog =
        new t1ui::T1Dialog(t1ui::t1Tr(this, QStringLiteral("تقرير X"), QStringLiteral("X report")), this);
    dialog->setObjectName(QStringLiteral("x-report"));
    dialog->setLayoutDirection(layoutDirection());
    dialog->setLocale(locale());
    dialog->setDialogSize(t1ui::T1DialogSize::md);
    dialog->setShowClose(true);
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto* view = new ZReportView(report, /*preview=*/true, body);
    view->setObjectName(QStringLiteral("x-report-view"));
    row->addWidget(view);
    row->addStretch(1);
    dialog->setBody(body);
    co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
}

void CloseShiftScreen::printZAgain()
{
    if (!m_result || m_printingZ)
        return;
    // Set before the coroutine starts, so the sync below takes the button's handler away and a
    // second press cannot queue another copy.
    m_printingZ = true;
    syncControls();
    const ZReportData report = zReportFrom(m_printHost->receiptSource(), m_result->shift, m_result->figures,
                                           m_result->server, /*closed=*/true, m_result->counted);
    // Captures nothing and takes all it needs as parameters: those are copied into the coroutine's
    // frame, while captures would live in this local lambda, which is gone once the function
    // returns with the print still running.
    auto run = [](QPointer<CloseShiftScreen> self, PrintService* printer, ZReportData report) -> QCoro::Task<void> {
        std::optional<PrinterException> printError;
        try {
            co_await printer->printZ(std::move(report));
        } catch (const PrinterException& e) {
            printError = e;
        } catch (...) {
            if (self) {
                self->m_printingZ = false;
                self->syncControls();
            }
            throw;
        }
        if (!self)
            co_return;
        self->m_printingZ = false;
        self->syncControls();
        if (printError)
            showPrinterError(self, *printError);
    };
    spawn(run(QPointer<CloseShiftScreen>(this), &m_printer, report), QStringLiteral("Z report print"));
}

// Without an AppScope the till is still locked; only the move to the PIN screen is left out.
void CloseShiftScreen::done()
{
    AppScope* scope = AppScope::maybeOf(this);
    // Locked first: the PIN screen never opens over a signed-in till.
    PosScope::of(this).lock();
    if (scope)
        scope->go(QString::fromUtf16(routes::pin));
}

void CloseShiftScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Cheap while dragging: from 1000 to 1200 wide the choice stays side by side and arrange()
    // returns early.
    arrange();
}

void CloseShiftScreen::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange) {
        // Language and direction form one key, so a right-to-left page in "ar" gives "ar-rtl". An
        // event that changes neither queues no rebuild.
        const QString language = t1ui::t1Format(this).language() + (isRightToLeft() ? QStringLiteral("-rtl") : QString());
        if (language != m_language) {
            m_language = language;
            // Once the change has reached every child: the texts are looked up again.
            QMetaObject::invokeMethod(this, [this] {
                buildTopBar();
                buildContent();
            }, Qt::QueuedConnection);
        }
    }
    QWidget::changeEvent(event);
}

} // namespace pos
