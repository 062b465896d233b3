/*
 * Runs the checkout of one cart: handlers change a few fields (method, entry, tenders, error,
 * busy) and sync() redraws the widgets from them. Amounts are worked out anew from the cart, the
 * tip and the tenders, so no total is stored that could go stale. Steps that wait, such as a card
 * charge or issuing the sale, are spawned coroutines that hold a QPointer to the dialog and test
 * it after the wait, since the window may be gone by then. Busy blocks other input meanwhile, and
 * a set m_done ends all editing.
 */
#include "sale/payment_dialog.h"

#include "core/pos_error.h"
#include "core/spawn.h"
#include "pos_controller/payment_hold.h"
#include "pos_controller/pos_controller.h"
#include "retail/card_charge_flow.h"
#include "sale/done_view.h"
#include "sale/payment_window.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/guard.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/common/prompts.h"
#include "ui/printing/printer_error_notice.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/pos/t1_numpad.h"
#include "t1_ui/pos/t1_payment_method_tiles.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace pos {

namespace {

// Fixed height of the summary in the one-column layout. Longer content scrolls inside it, so a
// long tender list cannot push the keypad further down.
constexpr int kNarrowSummaryHeight = 260;

// Wraps content in a frameless area that scrolls only vertically. The area owns content from then
// on, so callers pass a widget they do not delete or lay out elsewhere.
QScrollArea* scrollOf(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width; with the horizontal bar off, there would be no way
    // to reach what sticks out at the side.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // Must come after setWidget(), which turns the content's background filling on. Set earlier,
    // it would be undone.
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace

// Binds the steps that ask the cashier or the terminal something outside this dialog. The
// coroutines reach them only through m_steps, so a function replaced there changes the step
// without touching the coroutines.
PaymentSteps PaymentSteps::standard()
{
    PaymentSteps steps;
    steps.chargeCard = [](QWidget* context, PosController& controller, Dec amount, QString method,
                          std::function<void(const QString&)> onMessage) {
        return chargeCardFlow(context, controller, std::move(amount), std::move(method), std::move(onMessage));
    };
    steps.confirmVoid = [](QWidget* context, PosController& controller, Tender tender) {
        return confirmVoidCard(context, controller, std::move(tender));
    };
    steps.giftCode = [](QWidget* context) { return giftCodePrompt(context); };
    return steps;
}

// Takes the controller from the context's PosScope and starts the hold on it before any widget is
// built. Once the constructor is through, a set m_tip is above zero, so later code only tests
// whether it is set.
PaymentDialog::PaymentDialog(QWidget* context, PrintService& printer, IssueSale issue, std::optional<Dec> tip)
    : FramedDialog(context, QStringLiteral("payment-dialog"), QSize(kMaxWidth, kMaxHeight))
    , m_controller(PosScope::of(context))
    , m_hold(std::make_unique<PaymentHold>(m_controller))
    , m_printer(printer)
    , m_issue(std::move(issue))
    , m_tip(std::move(tip))
    , m_steps(PaymentSteps::standard())
{
    // A tip of nothing (or below) is no tip: it neither shows nor lowers the amount due.
    if (m_tip && *m_tip <= Dec::zero())
        m_tip.reset();
    setWindowTitle(t1ui::t1Tr(this, QStringLiteral("الدفع"), QStringLiteral("Payment")));
    build();
    // The payable amount, the customer, the session and the connection feed the tiles and the
    // sums, so a change in the controller or the cart redraws the open dialog.
    auto follow = [this] {
        if (!m_done)
            sync();
    };
    connect(&m_controller, &PosController::changed, this, follow);
    connect(&m_controller.cart(), &Cart::changed, this, follow);
    // The hold ends when the dialog closes, not when it is destroyed: paymentDialog() destroys it
    // with deleteLater(), which comes later.
    connect(this, &QDialog::finished, this, [this] { m_hold->release(); });
    // build() leaves the tiles, the keypad, the summary and the main button empty. This first sync
    // gives them content and handlers.
    sync();
}

// Hands the tenders to the controller when the dialog goes without a sale. After a sale they have
// paid for it, and while m_issuing is set runFinish() has its own copy and settles them itself, so
// doing it here as well would hand them over twice. The loop passes tenders of every method, cash
// included.
PaymentDialog::~PaymentDialog()
{
    if (m_done || m_issuing)
        return;
    QPointer<PosController> till(&m_controller);
    for (const Tender& tender : m_tenders) {
        if (till)
            till->keepCardTender(tender);
    }
}

// The cart's totals hold text, so the amount is parsed on each call. Text that is not a number
// gives zero instead of an exception.
Dec PaymentDialog::cartPayable() const
{
    return Dec::tryParse(m_controller.cart().totals().doc.payable).value_or(Dec::zero());
}

// Reads the live cart, so the amount due follows it even with tenders already in the list. Code
// that has waited must ask again, as runStored() does before it caps its tender.
PaymentAmounts PaymentDialog::amounts() const
{
    return PaymentAmounts::of(cartPayable(), m_tip, m_tenders);
}

// Creates the widgets once and without values. The layout, side by side or one column, is chosen
// here from the parent's width and is not chosen again while the dialog is open.
void PaymentDialog::build()
{
    // On a window shorter than the dialog's own height (1280×720, 1024×768)
    // the tiles are compact and the margins tighter, so the whole keypad and
    // the main button fit without scrolling.
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    // Without a parent the dialog counts as tall. The extra 100 makes a window that is only
    // slightly taller than the dialog count as short too.
    m_short = over && over->height() < kMaxHeight + 100;
    m_form = new QWidget(m_frame);
    auto* form = new QVBoxLayout(m_form);
    if (m_short)
        form->setContentsMargins(16, 10, 16, 14);
    else
        form->setContentsMargins(20, 16, 20, 20);
    form->setSpacing(m_short ? 8 : 12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* title = posText(t1ui::t1Tr(this, QStringLiteral("الدفع"), QStringLiteral("Payment")), &t1ui::T1Typography::heading2,
                          &t1ui::T1Palette::text, m_form);
    title->setHeading(true);
    titleRow->addWidget(title, 1);
    m_back = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("رجوع"), QStringLiteral("Back")), {}, t1ui::T1ButtonVariant::ghost,
                                t1ui::T1ButtonSize::md, m_form);
    m_back->setObjectName(QStringLiteral("pay-back"));
    m_back->setIconOnly(true);
    m_back->setIcon(t1ui::isRtl(this) ? 0xE5C8 : 0xE5C4); // back points to the reading start
    m_back->setTooltip(m_back->label());
    titleRow->addWidget(m_back, 0, Qt::AlignTop);
    form->addLayout(titleRow);

    QWidget* summary = buildSummary();
    QWidget* entry = buildEntry();
    // The main button stays in view below what scrolls, however short the
    // window.
    m_main = new t1ui::T1Button(QString(), {}, t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::pos, m_frame);
    m_main->setObjectName(QStringLiteral("pay-add"));
    m_main->setExpand(true);
    const bool wide = paymentScreenWidth(parentWidget()) >= kSideBySideFromWidth;
    if (wide) {
        auto* panes = new QHBoxLayout;
        panes->setSpacing(20);
        // Stretch 4 to 5: of 900 pixels left after the spacing, the summary gets 400 and the entry
        // column 500, unless a minimum size asks for more.
        panes->addWidget(scrollOf(summary, m_form), 4);
        auto* entryColumn = new QVBoxLayout;
        entryColumn->setSpacing(12);
        entryColumn->addWidget(scrollOf(entry, m_form), 1);
        entryColumn->addWidget(m_main);
        panes->addLayout(entryColumn, 5);
        form->addLayout(panes, 1);
        // showDone() takes item 0 of m_frameLayout as the body to replace, so the form, or its
        // scroll area in the narrow branch, has to go in ahead of anything else added here.
        m_frameLayout->addWidget(m_form);
    } else {
        // The summary is a block of its own above the entry, and the whole
        // form scrolls.
        QScrollArea* summaryBox = scrollOf(summary, m_form);
        summaryBox->setFixedHeight(kNarrowSummaryHeight);
        form->addWidget(summaryBox);
        form->addWidget(entry);
        m_frameLayout->addWidget(scrollOf(m_form, m_frame), 1);
        auto* bottom = new QVBoxLayout;
        bottom->setContentsMargins(20, 8, 20, 16);
        bottom->addWidget(m_main);
        m_frameLayout->addLayout(bottom);
    }
}

// Returned without a parent; scrollOf() adopts it. Only the layout and its margins last, while
// syncSummary() empties and refills the rows.
QWidget* PaymentDialog::buildSummary()
{
    m_summary = new QWidget;
    m_summaryLayout = new QVBoxLayout(m_summary);
    m_summaryLayout->setContentsMargins(16, 16, 16, 16);
    m_summaryLayout->setSpacing(8);
    return m_summary;
}

// Returned without a parent; build() puts it into a scroll area or straight into the form. The
// tiles and the keypad start with default arguments because sync() replaces the whole set each
// time.
QWidget* PaymentDialog::buildEntry()
{
    auto* entry = new QWidget;
    auto* layout = new QVBoxLayout(entry);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(m_short ? 8 : 12);
    m_tiles = new t1ui::T1PaymentMethodTiles(t1ui::T1PaymentMethodTilesArgs{}, entry);
    m_tiles->setObjectName(QStringLiteral("pay-methods"));
    layout->addWidget(m_tiles);
    m_pad = new t1ui::T1Numpad(t1ui::T1NumpadArgs{}, entry);
    m_pad->setObjectName(QStringLiteral("pay-pad"));
    layout->addWidget(m_pad);
    // Takes up spare height, so the tiles and the keypad stay together at the top.
    layout->addStretch(1);
    return entry;
}

// Writes the whole state into the widgets, so callers change fields and call this once instead of
// updating single widgets. It also runs from inside the widgets' own handlers: a key press reaches
// setEntry(), which syncs. After the sale it does nothing, as the form has been replaced.
void PaymentDialog::sync()
{
    if (m_done)
        return;
    using t1ui::T1PaymentMethod;
    const PaymentAmounts sums = amounts();
    const Dec remaining = sums.remaining();
    syncSummary();

    const std::optional<CashierSession>& session = m_controller.session();
    // No session means no right to sell on credit. When the right is missing, that is the reason
    // given even without a customer, since choosing one would not help.
    const bool mayCredit = session && session->can(QStringLiteral("pos.credit_sale"));
    const bool customer = m_controller.cart().customer().has_value();
    const bool online = m_controller.online();
    const QString chooseCustomer = t1ui::t1Tr(this, QStringLiteral("اختر العميل"), QStringLiteral("Choose customer"));
    const QString needsConnection = t1ui::t1Tr(this, QStringLiteral("يحتاج اتصال"), QStringLiteral("Needs a connection"));
    t1ui::T1PaymentMethodTilesArgs tiles;
    tiles.selected = m_method;
    tiles.columns = 4;
    tiles.compact = m_short;
    tiles.onSelect = [this](T1PaymentMethod method) { select(method); };
    // Each option holds the method, whether it can be chosen, and the reason if not. Offline, the
    // wallet says "Needs a connection" even with a customer chosen; online without a customer it
    // says "Choose customer". Cash and the two card methods are not restricted here.
    tiles.options = {
        {T1PaymentMethod::cash, true, QString()},
        {T1PaymentMethod::mada, true, QString()},
        {T1PaymentMethod::card, true, QString()},
        {T1PaymentMethod::onAccount, mayCredit && customer,
         mayCredit ? chooseCustomer : t1ui::t1Tr(this, QStringLiteral("بدون صلاحية"), QStringLiteral("No permission"))},
        {T1PaymentMethod::giftCard, online, needsConnection},
        {T1PaymentMethod::wallet, online && customer, online ? chooseCustomer : needsConnection},
        {T1PaymentMethod::points, online && customer, online ? chooseCustomer : needsConnection},
    };
    m_tiles->setArgs(tiles);

    const bool cash = m_method == T1PaymentMethod::cash;
    t1ui::T1NumpadArgs pad;
    pad.value = m_entry;
    // While a step runs the keypad gets no handlers. setEntry() and addTender() test m_busy as
    // well.
    if (!m_busy) {
        pad.onChange = [this](const QString& value) { setEntry(value); };
        // Enter adds the tender, as the main button does; once nothing
        // remains (after a refused sale) it does nothing, and only the
        // button tries the sale again.
        pad.onSubmit = [this](const QString&) { addTender(); };
    }
    // Seven digits before the point and two after: the largest amount that can be typed is
    // 9999999.99.
    pad.decimals = 2;
    pad.integerDigits = 7;
    pad.quickAmounts = quickAmounts(m_method, sums);
    pad.showDisplay = true;
    pad.displayLabel = cash ? t1ui::t1Tr(this, QStringLiteral("المستلم"), QStringLiteral("Received"))
                            : t1ui::t1Tr(this, QStringLiteral("المبلغ"), QStringLiteral("Amount"));
    pad.changeText = keypadChange(m_method, m_entry, remaining);
    // The keypad has the focus when the dialog opens: typed digits go to it
    // and Enter never lands on Back.
    pad.autofocus = true;
    pad.keyHeight = 56;
    m_pad->setArgs(pad);

    // The test is for exactly zero, so it relies on remaining() stopping there: 100.00 in cash for
    // 80.00 due has to give 0 remaining and 20.00 change, not -20.00.
    if (remaining == Dec::zero()) {
        m_main->setLabel(t1ui::t1Tr(this, QStringLiteral("إتمام البيع"), QStringLiteral("Complete sale")));
        m_main->setVariant(t1ui::T1ButtonVariant::primary);
        m_main->setOnPressed([this] { finish(); });
    } else {
        m_main->setLabel(t1ui::t1Tr(this, QStringLiteral("أضف"), QStringLiteral("Add")) + QLatin1Char(' ')
                         + t1ui::paymentMethodLabel(m_method, this));
        m_main->setVariant(t1ui::T1ButtonVariant::outline);
        m_main->setOnPressed([this] { addTender(); });
    }
    m_main->setLoading(m_busy);
    // An empty function leaves Back with nothing to call during a step. reject() refuses too,
    // which covers the Escape key.
    m_back->setOnPressed(m_busy ? std::function<void()>() : std::function<void()>([this] { reject(); }));
}

// Drops the typed amount with the old method, because the entry means money received for cash but
// an amount to take for the others.
void PaymentDialog::select(t1ui::T1PaymentMethod method)
{
    if (m_busy)
        return;
    m_method = method;
    m_entry.clear();
    sync();
}

// The dialog owns the entry and the keypad only reports it: the text goes into m_entry and back to
// the keypad through sync().
void PaymentDialog::setEntry(const QString& entry)
{
    if (m_busy)
        return;
    m_entry = entry;
    sync();
}

// Syncs at once, so the controls lose or regain their handlers together with the flag. Coroutines
// that change more fields on the way out clear m_busy directly and sync once after that.
void PaymentDialog::setBusy(bool busy)
{
    m_busy = busy;
    sync();
}

// Captures plain this without a check, so it may run only while the dialog lives. runFinish()
// tests self first; runStored() gives it to busyStep together with the dialog.
std::function<void()> PaymentDialog::stepIdle()
{
    return [this] { setBusy(false); };
}

// Shows the refusal and leaves the tenders alone, so the cashier can change them or try again. It
// does not end the busy state, which is stepIdle()'s part.
std::function<void(const PosError&)> PaymentDialog::stepRefused()
{
    return [this](const PosError& refusal) {
        m_error = posErrorText(this, refusal);
        sync();
    };
}

// Clears the entry so that the next tender defaults to the rest. It neither syncs nor finishes;
// the callers do both afterwards, in that order.
void PaymentDialog::append(const Tender& tender)
{
    m_tenders.append(tender);
    m_entry.clear();
}

// Adds a tender for the typed amount, or for all that remains when the entry is empty or
// unreadable: with 80.00 due, an empty entry gives 80.00, and 50 gives 50.00 and leaves 30.00.
// Cash and credit are appended here, while card and stored-value tenders are spawned and appended
// when their answer comes.
void PaymentDialog::addTender()
{
    if (m_busy || m_done)
        return;
    const Dec remaining = amounts().remaining();
    // Nothing is due: Enter adds nothing (the main button completes the sale).
    if (remaining == Dec::zero())
        return;
    const Dec amount = Dec::tryParse(m_entry).value_or(remaining);
    if (amount <= Dec::zero())
        return;
    const QString code = wireMethod(m_method);
    m_error.reset();
    if (code == QLatin1String("cash")) {
        // Cash is the one method not cut to what remains: 100.00 received for 80.00 due stays
        // 100.00, and the difference is the change.
        append(Tender{code, amount});
    } else if (code == QLatin1String("credit")) {
        // The tile is off without a customer, but m_method can still be on credit if the customer
        // is taken off the cart while the dialog is open.
        if (!m_controller.cart().customer()) {
            m_error = t1ui::t1Tr(this, QStringLiteral("البيع الآجل يحتاج اختيار العميل."), QStringLiteral("A credit sale needs a customer."));
            sync();
            return;
        }
        append(Tender{code, Dec::min(amount, remaining)});
    } else if (code == QLatin1String("gift_card") || code == QLatin1String("wallet") || code == QLatin1String("loyalty")) {
        // The amount goes in uncut; runStored() caps it once the balance is known, against what
        // remains at that moment.
        spawn(runStored(QPointer<PaymentDialog>(this), code, amount), QStringLiteral("payment stored value"));
        return;
    } else {
        // A charge started elsewhere may still wait for the terminal; a
        // second one now could take the money twice.
        if (m_controller.cardBusy()) {
            m_error = t1ui::t1Tr(this, QStringLiteral("فيه دفع بالبطاقة ينتظر رد جهاز الدفع. انتظر نتيجته قبل أي خصم ثاني."),
                                 QStringLiteral("A card charge is waiting for the terminal. Wait for its result before charging again."));
            sync();
            return;
        }
        // Cut before the charge, so the terminal is asked for no more than is due: 100.00 typed
        // with 80.00 remaining charges 80.00.
        spawn(runCard(QPointer<PaymentDialog>(this), code, Dec::min(amount, remaining)), QStringLiteral("payment card"));
        return;
    }
    sync();
    // Only cash and credit get this far. The spawned coroutines make the same test after their own
    // append.
    if (amounts().remaining() == Dec::zero())
        finish();
}

// Reached from the main button and from a tender that covers the rest. A QCoro task runs at once
// up to its first wait, so busy is set before this returns and a second press finds the guard
// closed.
void PaymentDialog::finish()
{
    if (m_busy || m_done)
        return;
    spawn(runFinish(QPointer<PaymentDialog>(this)), QStringLiteral("payment issue"));
}

// Issues the sale and settles who keeps the tenders: a stored sale has used them, a failed one
// leaves them in the dialog, or with the controller if the dialog is gone. A PosError is a refusal
// shown to the cashier; any other exception is thrown on after the tenders are settled.
QCoro::Task<void> PaymentDialog::runFinish(QPointer<PaymentDialog> self)
{
    self->m_error.reset();
    self->setBusy(true);
    // Copied because the dialog may be destroyed during the wait. The copy of the issue function
    // also keeps its captures alive while the task it returned runs.
    const QList<Tender> tenders = self->m_tenders;
    IssueSale issue = self->m_issue;
    PosController* controller = &self->m_controller;
    // The default issue: no notes and no tips (a caller with a tip brings
    // its own issue).
    const SaleExtras extras;
    QPointer<PosController> till(controller);
    std::optional<IssuedDoc> issued;
    std::optional<PosError> refusal;
    self->m_issuing = true;
    // Not busyStep: the dialog may go while the sale is issued, and a sale
    // that then fails leaves its card tenders with the till.
    const auto keepTenders = [&tenders, &till] {
        for (const Tender& tender : tenders) {
            if (till)
                till->keepCardTender(tender);
        }
    };
    // Asked of the store afterwards: a failure after the sale was stored
    // leaves an issued sale, which the tenders paid.
    const qint64 salesBefore = controller->salesStored();
    // Kept instead of rethrown at once, so the dialog is idle and the tenders are settled before
    // the error leaves the coroutine.
    std::exception_ptr failure;
    try {
        if (issue)
            issued = co_await issue(tenders);
        else
            issued = co_await controller->issueSale(tenders, extras);
    } catch (const PosError& e) {
        refusal = e;
    } catch (...) {
        failure = std::current_exception();
    }
    // Idle again before the store is asked anything: a read that fails too
    // must leave neither the dialog busy nor a card tender away from the till.
    if (self) {
        // Cleared even when the sale failed; otherwise closing the dialog later would skip handing
        // the tenders over in the destructor.
        self->m_issuing = false;
        self->stepIdle()();
    }
    std::optional<IssuedDoc> stored;
    if (refusal || failure) {
        try {
            // With the controller gone the answer is empty, which the code below treats like no
            // stored sale.
            stored = till ? till->storedSaleSince(salesBefore) : std::nullopt;
        } catch (...) {
            // Whether the sale stood is not known: the tenders stay with the
            // dialog for a retry, or go back to the till with it gone.
            if (!self)
                keepTenders();
            else if (refusal)
                self->stepRefused()(*refusal);
            // After a mere refusal the read error is the one to report. After an unexpected
            // failure that first error goes on and the read error is only logged.
            if (!failure)
                throw;
            qWarning("payment: the store could not be read after a failed sale");
            std::rethrow_exception(failure);
        }
    }
    if (failure) {
        // With the dialog open and nothing stored, neither branch runs: the tenders are still in
        // its list.
        if (self && stored)
            self->showDone(*stored);
        else if (!self && !stored)
            keepTenders();
        std::rethrow_exception(failure);
    }
    // A refusal after the sale was stored counts as success. Shown as an error, it would invite a
    // second sale on the same tenders.
    if (refusal && stored) {
        qWarning("payment: the sale %s was stored, then failed: %s", qPrintable(stored->doc.localNumber),
                 qPrintable(refusal->messageEn()));
        refusal.reset();
        issued = std::move(stored);
    }
    if (!self) {
        if (refusal)
            keepTenders();
        co_return;
    }
    if (refusal) {
        self->stepRefused()(*refusal);
        co_return;
    }
    // A document is certain here: either the call returned one or the stored sale replaced a
    // refusal. The other outcomes have returned or thrown above.
    self->showDone(*issued);
}

// Swaps the form for the done view inside the same window. m_done is set first because it turns
// off sync(), addTender(), finish(), remove() and reject().
void PaymentDialog::showDone(const IssuedDoc& issued)
{
    m_done = issued;
    m_doneView = new DoneView(issued, m_printer, [this] {
        // Filled only now, not along with m_done, so paymentDialog() returns the document once the
        // cashier leaves the done view. QDialog::done() is called directly, since reject() refuses
        // after a sale.
        m_answer = m_done;
        QDialog::done(QDialog::Accepted);
    }, this);
    m_form->hide();
    // This is m_form in the wide layout and the scroll area around it in the narrow one. Hiding
    // m_form alone would leave that area on screen.
    QWidget* body = m_frameLayout->itemAt(0)->widget();
    delete m_frameLayout->replaceWidget(body, m_doneView); // the form's layout item is ours to free
    body->hide();
    m_frame->setMaximumSize(m_doneView->maximumSize() + QSize(2, 2));
    m_doneView->show();
    place();
    if (issued.printError)
        showPrinterError(this, *issued.printError);
}

// Back and Escape both end up here. A tender with a terminal transaction has been charged and must
// be voided before the dialog may close; without one it closes at once.
void PaymentDialog::reject()
{
    // After the sale only "New sale" leaves; while busy nothing does.
    if (m_done || m_busy)
        return;
    const bool charged = std::any_of(m_tenders.cbegin(), m_tenders.cend(),
                                     [](const Tender& t) { return t.terminalTxnId.has_value(); });
    if (!charged) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    spawn(runLeave(QPointer<PaymentDialog>(this)), QStringLiteral("payment leave"));
}

// Voids the charged tenders one by one and closes only if each is confirmed. A confirmed one
// leaves the list at once: if the first of two cards is voided and the second refused, the dialog
// stays open with the second still listed.
QCoro::Task<void> PaymentDialog::runLeave(QPointer<PaymentDialog> self)
{
    self->setBusy(true);
    bool refused = false;
    try {
        // The loop runs over a copy, because m_tenders shrinks inside it.
        const QList<Tender> tenders = self->m_tenders;
        for (const Tender& tender : tenders) {
            if (!tender.terminalTxnId)
                continue;
            const bool voided = co_await self->m_steps.confirmVoid(self, self->m_controller, tender);
            if (!self)
                co_return;
            if (!voided) {
                refused = true;
                break;
            }
            // Looked up by value, since earlier removals shift the positions.
            const qsizetype at = self->m_tenders.indexOf(tender);
            if (at >= 0)
                self->m_tenders.removeAt(at);
        }
    } catch (...) {
        if (self)
            self->setBusy(false);
        throw;
    }
    if (!self)
        co_return;
    // Set directly, so the message below is drawn in one sync and the closing path needs no
    // redraw.
    self->m_busy = false;
    if (refused) {
        self->m_error = t1ui::t1Tr(
            self, QStringLiteral("الدفع بالبطاقة ما زال في القائمة. ألغه على جهاز الدفع قبل الخروج، أو أكمل البيع."),
            QStringLiteral("A card payment is still in the list. Void it on the terminal before leaving, or complete the sale."));
        self->sync();
        co_return;
    }
    self->QDialog::done(QDialog::Rejected);
}

// The dialog lives on the heap behind a QPointer, because its parent may destroy it during the
// wait; the result is then empty. Otherwise the answer is copied out before deleteLater(), and the
// destructor runs later from the event loop.
QCoro::Task<std::optional<IssuedDoc>> paymentDialog(QWidget* context, PrintService& printer, IssueSale issue,
                                                    std::optional<Dec> tip)
{
    QPointer<PaymentDialog> dialog = new PaymentDialog(context, printer, std::move(issue), std::move(tip));
    co_await openAndWait(dialog);
    if (!dialog)
        co_return std::nullopt;
    std::optional<IssuedDoc> answer = dialog->answer();
    dialog->deleteLater();
    co_return answer;
}

} // namespace pos
