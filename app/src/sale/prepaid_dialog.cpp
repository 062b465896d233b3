/*
 * Sells a gift card or tops up a customer's wallet: takes an amount, collects cash or a card
 * payment, sends the sale and then shows a done view. runSubmit() carries this path, and sync()
 * redraws the controls from the state it leaves behind. m_charging, m_busy and m_leaving mark the
 * awaited steps and keep a second one from starting. m_kept holds a charged card whose sale is not
 * done, and m_sent the details of an attempt that may have arrived; both freeze the input so a
 * retry repeats the same sale. The coroutines hold a guarded pointer and test it after an await,
 * since the dialog can go while they wait.
 */
#include "sale/prepaid_dialog.h"

#include "core/ids.h"
#include "core/pos_error.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "retail/retail_widgets.h"
#include "sale/prepaid_done.h"
#include "sale/sheets.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/printing/printer_error_notice.h"
#include "ui/widgets/labeled_field.h"
#include "ui/widgets/text_input.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_text.h"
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

// Refusals the till gives before anything is sent to the back office; any
// other may come after the sale reached it.
bool refusedBeforeSending(const PosError& refusal)
{
    // A code not in this list counts as possibly sent, which is the cautious side: runSubmit then
    // freezes the details. "perm.denied" is listed and leaves them open to change. Add a code only
    // if the till raises it before sending.
    static const QStringList local{QStringLiteral("auth.session_expired"), QStringLiteral("shift.not_found"),
                                   QStringLiteral("perm.denied"), QStringLiteral("gift_card.value_positive"),
                                   QStringLiteral("wallet.amount_positive"), QStringLiteral("wallet.customer_required"),
                                   QStringLiteral("pos.sync_first")};
    return local.contains(refusal.code());
}

constexpr int kMaxWidth = 560;
constexpr int kMaxHeight = 820;
// showDone swaps the form's limits for these, which allow a wider but lower frame.
constexpr int kDoneMaxWidth = 820;
constexpr int kDoneMaxHeight = 760;
constexpr int kRecipientMax = 120;

// Any method other than mada and card becomes "cash", which fits the three tiles sync() offers.
// runSubmit compares with the text "cash" to decide whether a terminal is needed, so a new tile
// needs its own case here.
QString methodCode(t1ui::T1PaymentMethod method)
{
    if (method == t1ui::T1PaymentMethod::mada)
        return QStringLiteral("mada");
    if (method == t1ui::T1PaymentMethod::card)
        return QStringLiteral("card");
    return QStringLiteral("cash");
}

// An icon beside its own words: painted, and passed over by screen readers.
GlyphIcon* glyph(char16_t icon, QWidget* parent)
{
    auto* picture = new GlyphIcon(icon, [](const QWidget* w) { return t1ui::t1c(w).textSecondary; }, 24, parent);
    t1ui::T1A11y::setDecorative(picture);
    return picture;
}

} // namespace

// The idempotency key is made once per dialog, not per attempt, so each retry carries the same
// key. build() must come before sync(), which uses the widgets without testing most of them.
PrepaidDialog::PrepaidDialog(QWidget* context, PrepaidKind kind, PrintService& printer)
    : FramedDialog(context, QStringLiteral("prepaid-dialog"), QSize(kMaxWidth, kMaxHeight))
    , m_controller(PosScope::of(context))
    , m_kind(kind)
    , m_printer(printer)
    , m_steps(PaymentSteps::standard())
    , m_key(uuidV4())
{
    setWindowTitle(title());
    t1ui::T1A11y::set(this, QAccessible::Dialog, title());
    build();
    connect(&m_controller, &PosController::changed, this, [this] {
        if (!m_result)
            sync();
    });
    sync();
}

// While m_charging is set m_kept is still empty, so a charge that ends after the dialog is gone is
// handed over by runSubmit, not here.
PrepaidDialog::~PrepaidDialog()
{
    // Gone with its screen while a charged card waited for a retry: the money
    // was taken, so the till keeps the card for the cashier to take or refund.
    // While the sale runs, its outcome decides (see runSubmit).
    if (m_kept && !m_result && !m_busy)
        m_controller.keepCardTender(*m_kept);
}

QString PrepaidDialog::title() const
{
    return gift() ? t1ui::t1Tr(parentWidget(), QStringLiteral("بيع بطاقة هدية"), QStringLiteral("Sell a gift card"))
                  : t1ui::t1Tr(parentWidget(), QStringLiteral("شحن محفظة العميل"), QStringLiteral("Top up customer wallet"));
}

QString PrepaidDialog::offlineText() const
{
    // Worded as the till's refusal is: Arabic or English, no further language.
    return t1ui::t1IsAr(this) ? QStringLiteral("بطاقة الهدية والمحفظة والنقاط تحتاج اتصال: الرصيد على الخادم وما نقدر نتحقق منه بدون إنترنت.")
                              : QStringLiteral("Gift card, wallet and points need a connection: the balance is on the server "
                                               "and cannot be checked offline.");
}

// Creates the widgets once; their actions and changing texts come from sync(). Just one of the
// recipient field and the customer row is made, depending on the kind, and later code tells the
// two by testing those pointers.
void PrepaidDialog::build()
{
    m_form = new QWidget(m_frame);
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(20, 16, 20, 16);
    form->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(glyph(gift() ? 0xE8F6 : 0xE850, m_form), 0, Qt::AlignVCenter); // gift card / wallet
    auto* heading = posText(title(), &t1ui::T1Typography::heading2, &t1ui::T1Palette::text, m_form);
    heading->setHeading(true);
    header->addWidget(heading, 1);
    m_back = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("رجوع"), QStringLiteral("Back")), {}, t1ui::T1ButtonVariant::ghost,
                                t1ui::T1ButtonSize::md, m_form);
    m_back->setObjectName(QStringLiteral("prepaid-back"));
    m_back->setIconOnly(true);
    m_back->setIcon(t1ui::isRtl(this) ? 0xE5C8 : 0xE5C4); // back points to the reading start
    m_back->setTooltip(m_back->label());
    header->addWidget(m_back, 0, Qt::AlignTop);
    form->addLayout(header);

    // Made without a parent because the scroll area takes ownership of it in setWidget.
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_offline = new t1ui::T1InlineAlert(t1ui::T1ToneName::warn, offlineText(), QChar(0xE2C1).unicode(), column); // cloud off
    m_offline->setObjectName(QStringLiteral("prepaid-offline"));
    layout->addWidget(m_offline);

    if (gift()) {
        const QString label = t1ui::t1Tr(this, QStringLiteral("اسم المُهدى إليه (اختياري)"), QStringLiteral("Recipient name (optional)"));
        m_recipient = new TextInput(QStringLiteral("prepaid-recipient"), QString(), column);
        // The limit counts QChar units, so a character outside the basic plane takes two.
        m_recipient->input()->setMaxLength(kRecipientMax);
        m_recipient->input()->setAccessibleName(label);
        layout->addWidget(new LabeledField(label, m_recipient, column));
    } else {
        m_customerRow = new QWidget(column);
        m_customerRow->setObjectName(QStringLiteral("prepaid-customer"));
        auto* row = new QHBoxLayout(m_customerRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(glyph(0xE7FD, m_customerRow), 0, Qt::AlignVCenter); // person
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_customerName = posText(QString(), &t1ui::T1Typography::title, &t1ui::T1Palette::text, m_customerRow);
        m_customerName->setObjectName(QStringLiteral("prepaid-customer-name"));
        m_customerPhone = posText(QString(), &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textSecondary, m_customerRow);
        m_customerPhone->setObjectName(QStringLiteral("prepaid-customer-phone"));
        // Keeps the digits and a leading plus sign in order inside Arabic text. The alignment
        // below adds AlignAbsolute because Qt otherwise swaps left and right in a right-to-left
        // layout.
        m_customerPhone->setForceLeftToRight(true);
        // Written left to right, placed under the name at the reading start.
        m_customerPhone->setAlignment(t1ui::t1IsAr(this) ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft | Qt::AlignAbsolute);
        texts->addWidget(m_customerName);
        texts->addWidget(m_customerPhone);
        row->addLayout(texts, 1);
        m_customerButton = new t1ui::T1Button(QString(), {}, t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md, m_customerRow);
        m_customerButton->setObjectName(QStringLiteral("prepaid-customer-choose"));
        row->addWidget(m_customerButton, 0, Qt::AlignVCenter);
        layout->addWidget(m_customerRow);
    }

    m_tiles = new t1ui::T1PaymentMethodTiles(t1ui::T1PaymentMethodTilesArgs{}, column);
    m_tiles->setObjectName(QStringLiteral("prepaid-methods"));
    layout->addWidget(m_tiles);
    m_pad = new t1ui::T1Numpad(t1ui::T1NumpadArgs{}, column);
    m_pad->setObjectName(QStringLiteral("prepaid-pad"));
    layout->addWidget(m_pad);

    m_errorText = posText(QString(), &t1ui::T1Typography::bodySm, &t1ui::T1Palette::badInk, column, 6);
    m_errorText->setObjectName(QStringLiteral("prepaid-error"));
    layout->addWidget(m_errorText);
    auto* note = posText(t1ui::t1Tr(this, QStringLiteral("إيصال استلام مبلغ، بدون ضريبة — الفاتورة الضريبية تصدر عند الشراء بالرصيد."),
                                    QStringLiteral("A receipt without VAT — the tax invoice is issued when the balance is spent.")),
                         &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, column, 3);
    note->setObjectName(QStringLiteral("prepaid-note"));
    layout->addWidget(note);
    layout->addStretch(1);

    // Only the middle part scrolls. The header and the submit button belong to the outer form, so
    // they stay in view when the window is short.
    auto* scroll = new QScrollArea(m_form);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(column);
    // Must follow setWidget, which turns background filling on for the widget it takes. Set
    // earlier, it would be undone and the column would paint over the frame.
    column->setAutoFillBackground(false);
    form->addWidget(scroll, 1);

    m_submit = new t1ui::T1Button(gift() ? t1ui::t1Tr(this, QStringLiteral("بيع البطاقة"), QStringLiteral("Sell card"))
                                         : t1ui::t1Tr(this, QStringLiteral("اشحن"), QStringLiteral("Top up")),
                                  {}, t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::pos, m_form);
    m_submit->setObjectName(QStringLiteral("prepaid-submit"));
    m_submit->setExpand(true);
    form->addWidget(m_submit);
    m_frameLayout->addWidget(m_form);
}

// Wider than "something is running": a kept card or a sent attempt also freezes amount and method,
// although nothing runs. Submit stays possible in that state, because that is how a retry is made.
bool PrepaidDialog::locked() const
{
    return m_busy || m_charging || m_leaving || m_kept.has_value() || m_sent.has_value();
}

// Derives the controls from the current state instead of changing them step by step, so each
// change of a state field is followed by a call here. After a result it does nothing, as the form
// is hidden by then.
void PrepaidDialog::sync()
{
    if (m_result)
        return;
    const bool online = m_controller.online();
    // The card charge and the sale each run once: while either runs, no
    // control starts anything.
    const bool running = m_busy || m_charging || m_leaving;
    // Set on each call, so the text also follows a change of language while the dialog is open.
    m_offline->setMessage(offlineText());
    m_offline->setVisible(!online);
    syncCustomer();

    using t1ui::T1PaymentMethod;
    t1ui::T1PaymentMethodTilesArgs tiles;
    tiles.selected = m_method;
    tiles.columns = 3;
    const bool free = !locked();
    if (free) {
        tiles.onSelect = [this](T1PaymentMethod method) {
            // Asked again at the time of the tap, since the state may have changed after these
            // callbacks were handed to the tiles.
            if (locked())
                return;
            m_method = method;
            sync();
        };
    }
    tiles.options = {{T1PaymentMethod::cash, free, QString()},
                     {T1PaymentMethod::mada, free, QString()},
                     {T1PaymentMethod::card, free, QString()}};
    m_tiles->setArgs(tiles);

    t1ui::T1NumpadArgs pad;
    pad.value = m_amount;
    if (free) {
        pad.onChange = [this](const QString& value) {
            if (locked())
                return;
            m_amount = value;
            sync();
        };
        // Stays set while offline, unlike the button's action below. runSubmit then refuses with
        // the offline text.
        pad.onSubmit = [this](const QString&) { submit(); };
    }
    // With two decimals and seven digits before the point, the largest amount that can be typed is
    // 9999999.99.
    pad.decimals = 2;
    pad.integerDigits = 7;
    pad.quickAmounts = {{QStringLiteral("50")}, {QStringLiteral("100")}, {QStringLiteral("200")}, {QStringLiteral("500")}};
    pad.showDisplay = true;
    pad.displayLabel = gift() ? t1ui::t1Tr(this, QStringLiteral("قيمة البطاقة"), QStringLiteral("Card value"))
                              : t1ui::t1Tr(this, QStringLiteral("مبلغ الشحن"), QStringLiteral("Top-up amount"));
    pad.keyHeight = 52;
    m_pad->setArgs(pad);

    // Uses a looser rule than the tiles: with a card kept but nothing sent, the name can still be
    // changed, because it is not part of the charge.
    if (m_recipient)
        m_recipient->setInputEnabled(!running && !m_sent);
    m_errorText->setText(m_error);
    m_errorText->setVisible(!m_error.isEmpty());
    m_submit->setLoading(m_busy || m_charging);
    // The button does not wait for an amount or a customer. runSubmit checks them and says on the
    // error line what is missing.
    m_submit->setOnPressed(!running && online ? std::function<void()>([this] { submit(); }) : std::function<void()>());
    m_back->setOnPressed(running ? std::function<void()>() : std::function<void()>([this] { reject(); }));
}

void PrepaidDialog::syncCustomer()
{
    // There is no customer row when selling a gift card; the cart's customer, if there is one,
    // still goes along with that sale in runSubmit.
    if (!m_customerRow)
        return;
    const std::optional<Customer>& customer = m_controller.cart().customer();
    const bool ar = t1ui::t1IsAr(this);
    m_customerName->setText(customer ? customer->name(ar)
                                     : t1ui::t1Tr(this, QStringLiteral("اختر العميل"), QStringLiteral("Choose customer")));
    const QString phone = customer ? customer->phone.value_or(QString()) : QString();
    m_customerPhone->setText(phone);
    m_customerPhone->setVisible(!phone.isEmpty());
    m_customerButton->setLabel(customer ? t1ui::t1Tr(this, QStringLiteral("تغيير"), QStringLiteral("Change"))
                                        : t1ui::t1Tr(this, QStringLiteral("اختر"), QStringLiteral("Choose")));
    // Once an attempt was sent the customer is the one it was sent for.
    const bool running = m_busy || m_charging || m_leaving || m_sent;
    m_customerButton->setOnPressed(running ? std::function<void()>() : std::function<void()>([this] {
        spawn(chooseCustomer(QPointer<PrepaidDialog>(this)), QStringLiteral("prepaid customer"));
    }));
}

// The pointer is taken by value so the coroutine keeps its own copy, which turns null if the
// dialog is deleted while the sheet is open.
QCoro::Task<void> PrepaidDialog::chooseCustomer(QPointer<PrepaidDialog> self)
{
    // The sheet sets the cart's customer: the sale in progress gets it too.
    co_await customerSheet(self);
    if (self)
        self->sync();
}

// Both the button and the keypad's Enter end here. runSubmit sets m_charging or m_busy before its
// first await, so a second press is turned away by this test.
void PrepaidDialog::submit()
{
    if (m_busy || m_charging || m_leaving || m_result)
        return;
    spawn(runSubmit(QPointer<PrepaidDialog>(this)), QStringLiteral("prepaid sale"));
}

// Runs in three stages: check the input, obtain a payment, send the sale. The checks come first so
// that no card is charged for a sale that would be refused for a known reason. A refusal ends on
// the error line with the dialog open; success leads to showDone().
QCoro::Task<void> PrepaidDialog::runSubmit(QPointer<PrepaidDialog> self)
{
    PosController* controller = &self->m_controller;
    // The raw pointer serves while the dialog is known to exist. After an await that outlived the
    // dialog, the controller may be gone too, so those paths go through this guarded one.
    QPointer<PosController> till(controller);
    // After a sent attempt, amount, customer, method and recipient come from m_sent, not from the
    // controls or the cart. The key is the same, so the contents must be the same as well.
    const std::optional<Dec> amount = self->m_sent ? std::optional<Dec>(self->m_sent->amount) : Dec::tryParse(self->m_amount);
    const std::optional<Customer> customer = self->m_sent ? self->m_sent->customer : controller->cart().customer();
    self->m_error.clear();
    // Holds self by reference and uses it without a test, so it may be called only where self is
    // known to be set.
    const auto refuse = [&self](const QString& text) {
        self->m_error = text;
        self->sync();
    };
    // Covers text that is not a number as well as zero: "0" parses but is not positive.
    if (!amount || !amount->isPositive()) {
        refuse(t1ui::t1Tr(self, QStringLiteral("اكتب المبلغ."), QStringLiteral("Enter the amount.")));
        co_return;
    }
    // A gift card may be sold without a customer, a top-up may not. This test is what allows the
    // customer to be dereferenced when the top-up is filled in.
    if (!self->gift() && !customer) {
        refuse(t1ui::t1Tr(self, QStringLiteral("اختر العميل اللي بتشحن محفظته."),
                          QStringLiteral("Choose the customer whose wallet you top up.")));
        co_return;
    }
    // Asked before the payment stage, so a till that is offline does not charge a card for a sale
    // it cannot send.
    if (!controller->online()) {
        refuse(self->offlineText());
        co_return;
    }
    const QString code = self->m_sent ? self->m_sent->method : methodCode(self->m_method);
    // A kept card pays only for exactly what it was charged for. With 100.00 kept on mada, an
    // amount of 150 or the method "card" is refused, and the message names 100.00. The frozen
    // controls normally prevent this; the test holds the rule where the money is used.
    if (self->m_kept && (self->m_kept->method != code || self->m_kept->amount != *amount)) {
        const QString figure = self->m_kept->amount.toFixed(2);
        refuse(t1ui::t1TrFill(self, QStringLiteral("الدفع بالشبكة تم بمبلغ {0} — أكمل بنفس المبلغ أو ألغِ العملية على جهاز الشبكة."),
                              QStringLiteral("The card was charged {0} — finish with that amount or void it on the terminal."),
                              {figure}));
        co_return;
    }

    Tender payment;
    // On a retry the earlier charge is used again and the terminal is not asked.
    if (self->m_kept) {
        payment = *self->m_kept;
    } else if (code == u"cash") {
        payment = Tender{code, *amount};
    } else {
        // Busy from here: the tiles, keypad, Enter and the button start no
        // second charge while the terminal is asked.
        self->m_charging = true;
        self->sync();
        // Captures a copy of the guarded pointer, as the card step may report after the dialog is
        // gone. Its messages use the same error line as refusals.
        std::function<void(const QString&)> onMessage = [self](const QString& message) {
            if (self) {
                self->m_error = message;
                self->sync();
            }
        };
        std::optional<Tender> tender;
        try {
            tender = co_await self->m_steps.chargeCard(self, *controller, *amount, code, onMessage);
        } catch (...) {
            // The flag must be cleared before the exception goes on, or the dialog would stay
            // locked with no way to leave or retry.
            if (self) {
                self->m_charging = false;
                self->sync();
            }
            throw;
        }
        if (!self) {
            // Charged after the dialog went: the money stays with the till.
            if (tender && till)
                till->keepCardTender(*tender);
            co_return;
        }
        self->m_charging = false;
        // No tender means no payment. The error line is left alone, so the last message from the
        // card step stays readable.
        if (!tender) {
            self->sync();
            co_return;
        }
        // Kept before the sale is sent. From here on a failed sale, a retry, leaving the dialog
        // and the destructor all find the charge in m_kept.
        self->m_kept = tender;
        payment = *tender;
    }

    // Set with no await after the charge flag was cleared, so no press can slip in between the two
    // steps.
    self->m_busy = true;
    self->sync();
    // Copied out of the dialog before the await, which the dialog may not survive. The recipient
    // is used again below to record exactly what was sent.
    const QString key = self->m_key;
    const bool giftCards = self->gift();
    const QString recipient = self->m_sent ? self->m_sent->recipient
                              : self->m_recipient ? self->m_recipient->text() : QString();
    std::optional<PrepaidResult> result;
    std::optional<PosError> refusal;
    try {
        if (giftCards) {
            GiftCardSale sale;
            sale.customer = customer;
            sale.idempotencyKey = key;
            sale.payment = payment;
            sale.recipientName = recipient;
            sale.value = *amount;
            result = co_await controller->sellGiftCards(std::move(sale));
        } else {
            WalletTopup topup;
            topup.amount = *amount;
            topup.customer = *customer;
            topup.idempotencyKey = key;
            topup.payment = payment;
            result = co_await controller->topupWallet(std::move(topup));
        }
    } catch (const PosError& e) {
        // Only stored here, so that the check for a vanished dialog below serves refusal and
        // success alike.
        refusal = e;
    } catch (...) {
        // For failures that are not a PosError. With the dialog still open, m_kept keeps the card
        // for a retry. With it gone, the destructor passed the card over because m_busy was set,
        // so it is handed to the till here.
        if (self) {
            self->m_busy = false;
            self->sync();
        } else if (till) {
            till->keepCardTender(payment);
        }
        throw;
    }
    if (!self) {
        // Gone while the sale ran: a card whose sale failed stays with the
        // till (cash and tenders of no terminal charge are ignored there).
        if (refusal && till)
            till->keepCardTender(payment);
        // Without a refusal the sale went through, so the payment belongs to it and nothing is
        // handed over.
        co_return;
    }
    self->m_busy = false;
    if (refusal) {
        QString text = posErrorText(self, *refusal);
        // The first attempt that may have arrived fixes the details, and later failures do not
        // replace them. After "shift.not_found" nothing is stored and the amount can still be
        // changed, unless a card is kept.
        if (!refusedBeforeSending(*refusal) && !self->m_sent)
            self->m_sent = SentAttempt{code, *amount, recipient, customer};
        // The card message goes first when both apply, because not being charged twice is what the
        // cashier most needs to know.
        if (self->m_kept) {
            text += QLatin1Char(' ')
                    + t1ui::t1Tr(self, QStringLiteral("الدفع بالشبكة محفوظ — أعد المحاولة بدون خصم ثاني."),
                                 QStringLiteral("The card payment is kept — retry without charging again."));
        } else if (self->m_sent) {
            text += QLatin1Char(' ')
                    + t1ui::t1Tr(self, QStringLiteral("المبلغ والمستلم محفوظان — إعادة المحاولة ترسل نفس العملية."),
                                 QStringLiteral("The amount and recipient are kept — a retry sends the same sale."));
        }
        refuse(text);
        co_return;
    }
    // Stored before showDone(), which reads it. From then on reject() refuses to close and sync()
    // leaves the hidden form alone.
    self->m_result = std::move(result);
    self->m_kept.reset();
    self->showDone();
    // Shown after the done view because the sale stands even though printing failed.
    if (self->m_result->printError)
        showPrinterError(self, *self->m_result->printError);
}

// Hides the form and puts the done view into the same frame, so the dialog itself stays open.
// m_answer is filled only when the cashier leaves through that view; prepaidDialog reads it
// afterwards.
void PrepaidDialog::showDone()
{
    m_form->hide();
    m_frame->setMaximumSize(kDoneMaxWidth, kDoneMaxHeight);
    m_done = new PrepaidDone(*m_result, gift(), title(), m_printer,
                             [this] {
                                 m_answer = m_result;
                                 // Calls the base class directly, since reject() no longer closes
                                 // anything once there is a result.
                                 QDialog::done(QDialog::Accepted);
                             },
                             m_frame);
    m_frameLayout->addWidget(m_done);
    m_done->show();
    // Runs last so that the placing takes in the new size limits and the view just added.
    place();
}

// Qt sends Escape and the window's close here as well as the Back button, so the rules for leaving
// hold for all three. Without a kept card the dialog closes at once; with one, runLeave decides.
void PrepaidDialog::reject()
{
    // After the sale only "Done" leaves; while something runs nothing does.
    if (m_result || m_busy || m_charging || m_leaving)
        return;
    if (!m_kept) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    spawn(runLeave(QPointer<PrepaidDialog>(this)), QStringLiteral("prepaid leave"));
}

QCoro::Task<void> PrepaidDialog::runLeave(QPointer<PrepaidDialog> self)
{
    // The card was charged: leaving without the sale means voiding it on the
    // terminal first, as the cashier confirms.
    self->m_leaving = true;
    self->sync();
    bool voided = false;
    try {
        voided = co_await self->m_steps.confirmVoid(self, self->m_controller, *self->m_kept);
    } catch (...) {
        // Unlocks the dialog again; m_kept is untouched, so the cashier can retry either the sale
        // or the void.
        if (self) {
            self->m_leaving = false;
            self->sync();
        }
        throw;
    }
    if (!self)
        co_return;
    self->m_leaving = false;
    // The charge still stands, so the dialog stays open with m_kept set, and submitting again uses
    // that card.
    if (!voided) {
        self->m_error = t1ui::t1Tr(self, QStringLiteral("الدفع بالشبكة ما زال محفوظ. ألغه على جهاز الشبكة قبل الخروج، أو أكمل العملية."),
                                   QStringLiteral("The card payment is still kept. Void it on the terminal before leaving, or "
                                                  "complete the sale."));
        self->sync();
        co_return;
    }
    // Cleared before closing, or the destructor would hand a voided payment to the till as money
    // still held.
    self->m_kept.reset();
    self->QDialog::done(QDialog::Rejected);
}

// Opens the dialog, waits until it closes and returns its result. The answer is empty when the
// cashier left without a sale and also when the dialog was destroyed while open.
QCoro::Task<std::optional<PrepaidResult>> prepaidDialog(QWidget* context, PrepaidKind kind, PrintService& printer)
{
    // Guarded because the dialog can be destroyed during the wait, for example together with the
    // screen it was opened over.
    QPointer<PrepaidDialog> dialog = new PrepaidDialog(context, kind, printer);
    co_await openAndWait(dialog);
    if (!dialog)
        co_return std::nullopt;
    // Copied before the dialog is released. deleteLater puts the deletion off to the event loop,
    // as the call that closed the dialog may still be running inside it.
    std::optional<PrepaidResult> answer = dialog->answer();
    dialog->deleteLater();
    co_return answer;
}

} // namespace pos
