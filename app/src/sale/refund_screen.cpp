#include "sale/refund_screen.h"

#include "core/json_read.h"
#include "core/spawn.h"
#include "pos_controller/controller_print_host.h"
#include "pos_controller/pos_controller.h"
#include "store/pos_store.h"
#include "router/pos_router.h"
#include "sale/supervisor_dialog.h"
#include "sell/catalog.h"
#include "ui/barcode_wedge.h"
#include "ui/common/app_scope.h"
#include "ui/common/pos_scope.h"
#include "ui/common/prompts.h"
#include "ui/printing/print_service.h"
#include "ui/printing/printer_error_notice.h"
#include "ui/printing/receipt_preview_dialog.h"
#include "ui/top_bar/pos_menu.h"
#include "ui/top_bar/pos_top_bar.h"
#include "ui/top_bar/restaurant_mode.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/forms/t1_field.h"
#include "t1_ui/forms/t1_input_box.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/t1_context.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace pos {

namespace {

const QString kRefundPermission = QStringLiteral("pos.refund");
const QString kApprovePermission = QStringLiteral("pos.refund.approve");

// A field of the design system around an input, at the width it is given.
QWidget* framedInput(t1ui::T1InputCore* input, char16_t glyph, QWidget* parent)
{
    auto* box = new t1ui::T1InputBox(input, glyph);
    auto* field = new t1ui::T1Field(box, parent);
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    field->setFocusProxy(input);
    return field;
}

// The "ref" of the first gift-card tender of a stored sale, as text.
std::optional<QString> storedGiftCode(PosController& controller, const QString& number)
{
    const std::optional<LocalDoc> doc = controller.store().doc(number);
    if (!doc)
        return std::nullopt;
    const Json& tenders = rows::field(doc->json, "tenders");
    if (!tenders.is_array())
        return std::nullopt;
    for (const Json& tender : tenders) {
        if (rows::textAt(tender, "method") != QLatin1String("gift_card"))
            continue;
        if (std::optional<QString> ref = rows::optionalTextAt(tender, "ref"))
            return ref;
    }
    return std::nullopt;
}

// As many latest sales as the lookup lists (refund_form.cpp).
constexpr int kRecentShown = 8;

} // namespace

RefundScreen::RefundScreen(PrintService& printer, QWidget* parent)
    : QWidget(parent)
    , m_printer(printer)
{
    setObjectName(QStringLiteral("refund-screen"));
    PosController& controller = PosScope::of(this);
    m_printHost = std::make_unique<ControllerPrintHost>(controller);

    m_page = new QVBoxLayout(this);
    m_page->setContentsMargins(0, 0, 0, 0);
    m_page->setSpacing(0);

    m_number = new t1ui::T1InputCore;
    m_number->setObjectName(QStringLiteral("refund-number"));
    m_number->setLayoutDirection(Qt::LeftToRight);
    m_number->setKeyHandler([this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            spawn(lookup(), QStringLiteral("refund lookup"));
            return true;
        }
        return false;
    });
    m_numberField = framedInput(m_number, 0xEF6E, this); // receipt
    m_numberField->hide();

    m_otherReason = new t1ui::T1InputCore;
    m_otherReason->setObjectName(QStringLiteral("refund-other-reason"));
    m_otherField = framedInput(m_otherReason, 0, this);
    m_otherField->hide();
    // Only the issue button follows the typed reason: the field keeps focus.
    connect(m_otherReason, &QLineEdit::textChanged, this, [this] { syncButtons(); });

    m_menu = new PosMenu(PosMenuActions{}, this);
    m_wedge = new BarcodeWedge(this, [this](const QString& code) { scan(code); }, this);

    // The page follows a language change in place: a choice half made stays.
    setProperty(kFollowsLanguage, true);
    m_shownState = controllerState();
    rebuild();
    m_number->setFocus();
    connect(&controller, &PosController::changed, this, [this] { followController(); });
}

RefundScreen::~RefundScreen()
{
    // A preview still open prints through the host: it goes first.
    qDeleteAll(findChildren<ReceiptPreviewDialog*>());
}

QStringList RefundScreen::methodsFor(const OriginalDoc& original)
{
    // An original paid on account offers its account too: the method a
    // refund goes to always stands as a chip the cashier can see.
    QStringList methods{QStringLiteral("cash")};
    for (const OriginalTender& tender : original.tenders) {
        if (tender.method.isEmpty() || methods.contains(tender.method))
            continue;
        methods.append(tender.method);
    }
    return methods;
}

QString RefundScreen::initialMethod(const OriginalDoc& original)
{
    if (original.tenders.isEmpty())
        return QStringLiteral("cash");
    for (const OriginalTender& tender : original.tenders) {
        if (tender.method == QLatin1String("cash"))
            return QStringLiteral("cash");
    }
    return original.tenders.first().method;
}

QList<RefundLine> RefundScreen::lines() const
{
    QList<RefundLine> chosen;
    if (!m_original)
        return chosen;
    for (const OriginalLine& line : m_original->lines) {
        const auto it = m_quantities.find(line.lineNo);
        if (it == m_quantities.end() || !it->second.isPositive())
            continue;
        chosen.append(RefundLine{line, it->second, m_damaged.contains(line.lineNo)});
    }
    return chosen;
}

QString RefundScreen::reasonText() const
{
    if (m_reason == QLatin1String("other"))
        return m_otherReason->text().trimmed();
    return m_reason;
}

bool RefundScreen::canIssue() const
{
    return m_original && !lines().isEmpty() && reasonText().size() >= 3 && !m_busy && !m_issuing;
}

void RefundScreen::syncButtons()
{
    if (m_find)
        m_find->setLoading(m_busy);
    if (m_issue) {
        m_issue->setLoading(m_busy);
        std::function<void()> press;
        if (canIssue())
            press = [this] { spawn(issue(), QStringLiteral("refund")); };
        m_issue->setOnPressed(std::move(press));
    }
}

void RefundScreen::setChosen(int lineNo, const Dec& quantity)
{
    if (quantity.isPositive()) {
        m_quantities[lineNo] = quantity;
    } else {
        m_quantities.erase(lineNo);
        m_damaged.remove(lineNo);
    }
    scheduleRebuild();
}

void RefundScreen::back()
{
    AppScope* scope = AppScope::maybeOf(this);
    if (!scope)
        return;
    if (scope->canPop())
        scope->pop();
    else
        scope->go(QString::fromUtf16(cashierHome(PosScope::of(this))));
}

void RefundScreen::scan(const QString& code)
{
    // A scan never changes the form under a prompt or a running lookup or
    // refund: the refund goes out as it stood when it was pressed.
    if (m_busy || m_issuing || m_menu->isOpen() || QApplication::activeModalWidget())
        return;
    for (const QDialog* dialog : findChildren<QDialog*>()) {
        if (dialog->isVisible())
            return;
    }
    m_number->setText(code);
    spawn(lookup(code), QStringLiteral("refund lookup"));
}

QCoro::Task<void> RefundScreen::lookup(std::optional<QString> number)
{
    const QString text = (number ? *number : m_number->text()).trimmed();
    if (text.isEmpty() || m_busy || m_issuing)
        co_return;
    QPointer<RefundScreen> self(this);
    QPointer<PosController> controller(&PosScope::read(this));
    m_busy = true;
    m_error.reset();
    syncButtons();
    scheduleRebuild();
    std::optional<PosError> refusal;
    try {
        OriginalDoc found = co_await controller->lookupOriginal(text);
        if (!self)
            co_return;
        m_method = initialMethod(found);
        m_original = std::move(found);
        m_quantities.clear();
        m_damaged.clear();
    } catch (const PosError& e) {
        refusal = e;
    } catch (...) {
        if (self) {
            m_busy = false;
            rebuild();
        }
        throw;
    }
    if (!self)
        co_return;
    m_busy = false;
    m_error = refusal;
    rebuild();
}

QCoro::Task<void> RefundScreen::issue()
{
    if (!canIssue())
        co_return;
    // What goes out is what stood at the press, whatever changes on the
    // screen while the prompts are open or the refund runs.
    const OriginalDoc original = *m_original;
    const QList<RefundLine> chosen = lines();
    const QString reason = reasonText();
    const QString method = m_method;
    const Dec amount = Dec::parse(refundTotals(original, chosen).payable);
    m_issuing = true;
    syncButtons();

    QPointer<RefundScreen> self(this);
    QPointer<PosController> controller(&PosScope::read(this));
    // Ends the run without a refund: the form as it was, pressable again.
    const auto unlock = [self] {
        if (!self)
            return;
        self->m_issuing = false;
        self->m_busy = false;
        self->rebuild();
    };

    std::optional<RefundApproval> approval;
    const std::optional<CashierSession>& session = controller->session();
    if (!session || !session->can(kApprovePermission)) {
        const QString shown = t1ui::t1Format(this).money(amount.toFixed(2), 2);
        const QString why = t1ui::t1TrFill(this, QStringLiteral("المرتجع {0} يحتاج رمز مشرف."),
                                           QStringLiteral("This {0} refund needs a supervisor PIN."), {shown});
        approval = co_await askRefundSupervisor(this, why);
        if (!self)
            co_return;
        if (!approval || !controller) {
            unlock();
            co_return;
        }
    }

    std::optional<QString> giftCode;
    if (method == QLatin1String("gift_card") && controller) {
        giftCode = storedGiftCode(*controller, original.number);
        if (!giftCode || giftCode->isEmpty()) {
            giftCode = co_await giftCodePrompt(this, t1ui::t1Tr(this, QStringLiteral("بطاقة الهدية اللي ينرد لها المبلغ"),
                                                                QStringLiteral("Gift card to refund to")));
            if (!self)
                co_return;
            if (!giftCode || giftCode->isEmpty() || !controller) {
                unlock();
                co_return;
            }
        }
    }

    m_busy = true;
    m_error.reset();
    syncButtons();
    scheduleRebuild();
    Tender back{method, amount};
    back.ref = giftCode;
    const QList<Tender> refunds{back};
    try {
        IssuedDoc issued = co_await controller->issueRefund(original, chosen, reason, refunds, approval);
        if (!self)
            co_return;
        m_issued = true;
        if (issued.printError)
            showPrinterError(this, *issued.printError);
        m_busy = false;
        rebuild();
        co_await showReceiptPreview(this, *m_printHost, m_printer, issued.doc);
        if (!self)
            co_return;
        if (AppScope* scope = AppScope::maybeOf(this))
            scope->go(QString::fromUtf16(cashierHome(PosScope::of(this))));
        co_return;
    } catch (const PosError& e) {
        if (self)
            m_error = e;
    } catch (...) {
        if (self && !m_issued)
            unlock();
        throw;
    }
    // A refusal before the credit note leaves every choice as it was; after
    // it (the preview) the refund stands and is never offered again.
    if (self && !m_issued)
        unlock();
    else if (self)
        rebuild();
}

QString RefundScreen::controllerState() const
{
    // What the bodies read of the till: the right to refund, the connection
    // (the stored-value chips), the device code (the number's hint), the
    // catalog's reasons and, in the lookup, the latest sales.
    const PosController& controller = PosScope::of(this);
    const std::optional<CashierSession>& session = controller.session();
    QStringList state;
    state << (session && session->can(kRefundPermission) ? QStringLiteral("refund") : QStringLiteral("-"))
          << (controller.online() ? QStringLiteral("online") : QStringLiteral("offline"))
          << (controller.device() ? controller.device()->code : QString());
    for (const Reason& reason : controller.catalog().reasons())
        state << reason.kind + u':' + reason.nameAr + u':' + reason.nameEn.value_or(QString());
    if (!m_original) {
        DocQuery sales;
        sales.kind = QStringLiteral("sale");
        for (const LocalDoc& doc : controller.store().docs(kRecentShown, sales))
            state << doc.localNumber + u'=' + rows::textAt(doc.json, "payable");
    }
    return state.join(u'\n');
}

void RefundScreen::followController()
{
    // The till notifies at every tick: the page is laid out anew only when
    // something it shows has changed, so a tap is never lost to a tick.
    const QString state = controllerState();
    if (state == m_shownState)
        return;
    scheduleRebuild();
}

void RefundScreen::scheduleRebuild()
{
    // Never inside a control's own handler: the body it sits in goes.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        m_rebuildQueued = false;
        rebuild();
    }, Qt::QueuedConnection);
}

QString RefundScreen::title() const
{
    if (!m_original)
        return t1ui::t1Tr(this, QStringLiteral("مرتجع"), QStringLiteral("Refund"));
    return t1ui::t1TrFill(this, QStringLiteral("مرتجع · فاتورة {0}"), QStringLiteral("Refund · invoice {0}"),
                          {m_original->number});
}

void RefundScreen::buildTopBar()
{
    const QString wanted = title() + (isRightToLeft() ? QStringLiteral("|rtl") : QStringLiteral("|ltr"));
    if (m_topBar && wanted == m_barTitle)
        return;
    m_barTitle = wanted;
    const QString backLabel = t1ui::t1Tr(this, QStringLiteral("رجوع"), QStringLiteral("Back"));
    auto* backButton = new t1ui::T1Button(backLabel, [this] { back(); }, t1ui::T1ButtonVariant::ghost,
                                          t1ui::T1ButtonSize::md);
    backButton->setObjectName(QStringLiteral("refund-back"));
    backButton->setIcon(isRightToLeft() ? 0xE5C8 : 0xE5C4); // points to the reading start
    backButton->setIconOnly(true);
    backButton->setTooltip(backLabel);
    auto* bar = new PosTopBar(title(), std::nullopt, {}, backButton, m_menu, this);
    if (m_topBar) {
        delete m_page->replaceWidget(m_topBar, bar);
        m_topBar->hide();
        m_topBar->deleteLater();
    } else {
        m_page->insertWidget(0, bar);
    }
    m_topBar = bar;
    if (isVisible())
        bar->show();
    m_menu->raise();
}

void RefundScreen::rebuild()
{
    buildTopBar();
    const PosController& controller = PosScope::of(this);
    const std::optional<CashierSession>& session = controller.session();
    const bool mayRefund = session && session->can(kRefundPermission);

    m_shownState = controllerState();
    // Where the cashier stands in the body (its scroll place and the control
    // in focus) is kept when the same body is laid out again.
    const QString oldKind = m_body ? m_body->property(kBodyKind).toString() : QString();
    int scrolled = 0;
    if (auto* area = qobject_cast<QScrollArea*>(m_body))
        scrolled = area->verticalScrollBar()->value();
    QString focusKey;
    if (QWidget* focus = QApplication::focusWidget(); focus && m_body && m_body->isAncestorOf(focus) &&
                                                       focus != m_number && focus != m_otherReason)
        focusKey = focus->objectName();

    // The fields stay; the body around them goes.
    const bool numberFocused = m_number->hasFocus();
    const bool otherFocused = m_otherReason->hasFocus();
    m_numberField->hide();
    m_numberField->setParent(this);
    m_otherField->hide();
    m_otherField->setParent(this);
    m_find = nullptr;
    m_issue = nullptr;

    QWidget* body = !mayRefund ? buildForbidden() : m_original ? buildForm() : buildLookup();
    if (m_body) {
        delete m_page->replaceWidget(m_body, body);
        QWidget* old = m_body;
        old->hide();
        // Out of the screen at once, so nothing finds its controls; freed
        // later, since a control of it may be running its own handler.
        old->setParent(nullptr);
        old->deleteLater();
    } else {
        m_page->addWidget(body, 1);
    }
    m_body = body;
    if (isVisible())
        body->show();
    m_menu->raise();
    if (numberFocused && m_numberField->isVisibleTo(this))
        m_number->setFocus();
    if (otherFocused && m_otherField->isVisibleTo(this))
        m_otherReason->setFocus();
    if (!oldKind.isEmpty() && body->property(kBodyKind).toString() == oldKind)
        keepPlace(body, scrolled, focusKey);
    syncButtons();
}

void RefundScreen::keepPlace(QWidget* body, int scrolled, const QString& focusKey)
{
    if (auto* area = qobject_cast<QScrollArea*>(body); area && scrolled > 0) {
        // Laid out now, so the scroll bar knows the new body's height.
        m_page->activate();
        QScrollBar* bar = area->verticalScrollBar();
        bar->setValue(scrolled);
        if (bar->value() != scrolled) {
            // Not laid out yet (the page is hidden): the place comes back
            // with the range of its first layout.
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = connect(bar, &QScrollBar::rangeChanged, bar, [bar, scrolled, once](int, int max) {
                bar->setValue(std::min(scrolled, max));
                if (max >= scrolled)
                    QObject::disconnect(*once);
            });
        }
    }
    if (focusKey.isEmpty())
        return;
    for (QWidget* control : body->findChildren<QWidget*>(focusKey)) {
        if (control->isVisibleTo(this) && control->focusPolicy() != Qt::NoFocus) {
            control->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void RefundScreen::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        scheduleRebuild();
    QWidget::changeEvent(event);
}

} // namespace pos
