/*
 * Builds and runs the dialog that records a cash movement or a no-sale opening of the drawer. User
 * input lands in a few members (kind, amount text, account, reason, note), and sync() redraws the
 * widgets from them and decides whether Record has a handler. When the controller reports a
 * change, rebuildLists() reloads accounts and reasons, and sync() must follow it. A press of
 * Record goes through submit() into the coroutine runSubmit(), which may ask a supervisor, calls
 * drawerOp, and then closes the dialog or shows the refusal. m_running locks the entries for that
 * whole stretch, while m_busy covers just the drawerOp call.
 */
#include "sale/drawer_dialog.h"

#include "core/json_read.h"
#include "core/pos_error.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "sale/supervisor_dialog.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/widgets/text_input.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/foundation/t1_wrap_layout.h"
#include "t1_ui/pos/t1_numpad.h"
#include "t1_ui/t1_context.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace pos {

namespace {

const QString kNoSale = QStringLiteral("no_sale");
const QString kPayOut = QStringLiteral("pay_out");
constexpr int kPadWidth = 320;
// Shortest note, counted after trimming, that can stand in for a chosen reason: "ab " counts as 2
// and is too short, "gas" is enough.
constexpr int kMinNote = 3;

// The last return has no test of its own, so a kind that matches none of the cases above it is
// also labelled as a no-sale. A new kind needs its own case here as well as an entry in kinds().
QString kindLabel(const QWidget* w, const QString& kind)
{
    if (kind == u"drop")
        return t1ui::t1Tr(w, QStringLiteral("سحب للخزنة"), QStringLiteral("Drop to safe"));
    if (kind == u"cash_in")
        return t1ui::t1Tr(w, QStringLiteral("إيداع نقدي"), QStringLiteral("Cash in"));
    if (kind == u"cash_out")
        return t1ui::t1Tr(w, QStringLiteral("سحب نقدي"), QStringLiteral("Cash out"));
    if (kind == kPayOut)
        return t1ui::t1Tr(w, QStringLiteral("صرف من الدرج"), QStringLiteral("Pay-out"));
    return t1ui::t1Tr(w, QStringLiteral("فتح الدرج بدون بيع"), QStringLiteral("No sale"));
}

// Taking cash out of the drawer needs the right or a supervisor.
bool needsApproval(const QString& kind)
{
    return kind == u"cash_out" || kind == kPayOut;
}

// Sets both the look and the selected state, so the two can't disagree; kind chips and reason
// chips share it.
void markChip(t1ui::T1Button* chip, bool chosen)
{
    chip->setVariant(chosen ? t1ui::T1ButtonVariant::primary : t1ui::T1ButtonVariant::outline);
    chip->setSelected(chosen);
}

} // namespace

// These strings do three jobs: they become the chips' object names, they are read back from those
// names in sync(), and they are passed to drawerOp as the kind. Changing one therefore changes
// what is recorded, not just a label.
const QStringList& DrawerDialog::kinds()
{
    static const QStringList list{QStringLiteral("drop"), QStringLiteral("cash_in"), QStringLiteral("cash_out"), kPayOut,
                                  kNoSale};
    return list;
}

// Order matters here: buildBody() makes the widgets and the submit button is created after it, and
// both must exist before rebuildLists() and sync() run, as those use the pointers without checking
// them.
DrawerDialog::DrawerDialog(QWidget* context)
    : t1ui::T1Dialog(t1ui::t1Tr(context, QStringLiteral("عمليات الدرج"), QStringLiteral("Drawer operations")), context)
    , m_controller(PosScope::of(context))
    , m_context(context)
{
    setObjectName(QStringLiteral("drawer-dialog"));
    // A window of its own: it takes the screen's language and direction.
    setLayoutDirection(context->layoutDirection());
    setLocale(context->locale());
    setIcon(0xE227); // drawer, as in the side menu
    setDialogSize(t1ui::T1DialogSize::lg);
    setShowClose(true);
    buildBody();

    auto* cancel = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
                                      [this] { reject(); }, t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md);
    cancel->setObjectName(QStringLiteral("drawer-cancel"));
    // Created without a handler; sync() gives it one when the entries are complete and takes it
    // away otherwise.
    m_submit = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("تسجيل"), QStringLiteral("Record")), {},
                                  t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::md);
    m_submit->setObjectName(QStringLiteral("drawer-submit"));
    setActions({cancel, m_submit});

    // The accounts come with the server settings and the reasons with the
    // catalog: both may arrive while the dialog is open.
    connect(&m_controller, &PosController::changed, this, [this] {
        rebuildLists();
        sync();
    });
    // The lists come first because sync() reads them to decide which blocks are visible and to
    // give the new reason chips their handlers.
    rebuildLists();
    sync();
}

// Creates the widgets once and leaves visibility, most texts and the press handlers to sync().
// Just the account box and the note are connected here, and both end in sync().
void DrawerDialog::buildBody()
{
    auto* body = new QWidget;
    m_bodyLayout = new QVBoxLayout(body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(12);

    auto* chips = new QWidget(body);
    auto* chipLayout = new t1ui::T1WrapLayout(chips, 8);
    for (const QString& kind : kinds()) {
        auto* chip = new t1ui::T1Button(kindLabel(this, kind), {}, t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md, chips);
        // sync() cuts the "drawer-" prefix off again to learn which kind the chip stands for, so
        // the two places must agree.
        chip->setObjectName(QStringLiteral("drawer-") + kind);
        chipLayout->addWidget(chip);
        m_kindChips.append(chip);
    }
    m_bodyLayout->addWidget(chips);

    m_noSaleText = posText(t1ui::t1Tr(this, QStringLiteral("يفتح الدرج ويُسجّل في سجل التدقيق بدون قيد."),
                                      QStringLiteral("Opens the drawer and records it in the audit log, with no entry.")),
                           &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textMuted, body, 3);
    m_noSaleText->setObjectName(QStringLiteral("drawer-no-sale-text"));
    m_bodyLayout->addWidget(m_noSaleText);

    // The keypad on the reading-start side, the account and reason beside it.
    m_amountRow = new QWidget(body);
    auto* row = new QHBoxLayout(m_amountRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    m_pad = new t1ui::T1Numpad(t1ui::T1NumpadArgs{}, m_amountRow);
    m_pad->setObjectName(QStringLiteral("drawer-pad"));
    m_pad->setFixedWidth(kPadWidth);
    row->addWidget(m_pad, 0, Qt::AlignTop);
    auto* side = new QWidget(m_amountRow);
    m_sideLayout = new QVBoxLayout(side);
    m_sideLayout->setContentsMargins(0, 0, 0, 0);
    m_sideLayout->setSpacing(12);
    row->addWidget(side, 1);

    m_accountBlock = new QWidget(side);
    auto* account = new QVBoxLayout(m_accountBlock);
    account->setContentsMargins(0, 0, 0, 0);
    account->setSpacing(6);
    const QString accountHeading = t1ui::t1Tr(this, QStringLiteral("حساب المصروف"), QStringLiteral("Expense account"));
    auto* heading = posText(accountHeading, &t1ui::T1Typography::label, &t1ui::T1Palette::textSecondary, m_accountBlock);
    heading->setHeading(true);
    account->addWidget(heading);
    m_accountBox = new QComboBox(m_accountBlock);
    m_accountBox->setObjectName(QStringLiteral("drawer-account"));
    m_accountBox->setAccessibleName(accountHeading);
    m_accountBox->setPlaceholderText(accountHeading);
    m_accountBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_accountBox->setMinimumContentsLength(16);
    m_accountBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_accountBox->view()->setTextElideMode(Qt::ElideRight);
    // QComboBox emits activated on a user's choice, not on setCurrentIndex, so refilling the box
    // in rebuildLists() doesn't come through here. An item without an id counts as no account.
    connect(m_accountBox, &QComboBox::activated, this, [this](int index) {
        const QString id = m_accountBox->itemData(index).toString();
        m_account = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        sync();
    });
    account->addWidget(m_accountBox);
    m_noAccounts = posText(t1ui::t1Tr(this, QStringLiteral("قائمة الحسابات تُحمّل من الخادم — اتصل بالإنترنت مرة."),
                                      QStringLiteral("Accounts load from the server — connect once.")),
                           &t1ui::T1Typography::bodySm, &t1ui::T1Palette::badInk, m_accountBlock, 3);
    m_noAccounts->setObjectName(QStringLiteral("drawer-no-accounts"));
    account->addWidget(m_noAccounts);
    m_sideLayout->addWidget(m_accountBlock);
    // The stretch keeps the blocks at the top of the column. sync() inserts the reason block right
    // after the account block, and so above this stretch.
    m_sideLayout->addStretch(1);
    m_bodyLayout->addWidget(m_amountRow);

    // The reason block: chips of the drawer reasons, then the note. It
    // stands beside the keypad, or under the no-sale text (see sync).
    m_reasonBlock = new QWidget(body);
    auto* reason = new QVBoxLayout(m_reasonBlock);
    reason->setContentsMargins(0, 0, 0, 0);
    reason->setSpacing(8);
    m_reasonChips = new QWidget(m_reasonBlock);
    // Giving the layout its widget installs it there; rebuildLists() reaches it again through
    // m_reasonChips->layout().
    new t1ui::T1WrapLayout(m_reasonChips, 8);
    reason->addWidget(m_reasonChips);
    m_noteLabel = posText(QString(), &t1ui::T1Typography::label, &t1ui::T1Palette::textSecondary, m_reasonBlock);
    reason->addWidget(m_noteLabel);
    m_note = new TextInput(QStringLiteral("drawer-note"), QString(), m_reasonBlock);
    m_note->input()->setMaxLength(200);
    connect(m_note, &TextInput::textChanged, this, [this] { sync(); });
    reason->addWidget(m_note);
    m_bodyLayout->addWidget(m_reasonBlock);

    m_errorText = posText(QString(), &t1ui::T1Typography::bodySm, &t1ui::T1Palette::badInk, body, 4);
    m_errorText->setObjectName(QStringLiteral("drawer-error"));
    m_bodyLayout->addWidget(m_errorText);
    setBody(body);
}

QList<DrawerDialog::Account> DrawerDialog::accounts() const
{
    // The till settings carry the list; older settings kept it with the
    // device's own settings.
    Json list = m_controller.posSettings().is_object() ? m_controller.posSettings().value("payoutAccounts", Json())
                                                        : Json();
    // The fallback applies when the till settings hold no array at all. An empty array there is
    // still an answer: the device's settings are then not asked and no accounts are offered.
    if (!list.is_array())
        list = m_controller.deviceSettings().value("payoutAccounts", Json());
    QList<Account> out;
    if (!list.is_array())
        return out;
    const bool ar = t1ui::t1IsAr(this);
    for (const Json& entry : list) {
        const QString id = rows::textAt(entry, "id");
        // An entry without an id couldn't be recorded as the account, so it isn't offered.
        if (id.isEmpty())
            continue;
        const QString nameAr = rows::textAt(entry, "nameAr");
        const QString nameEn = rows::textAt(entry, "nameEn");
        // The condition reads as (ar || nameEn.isEmpty()): Arabic screens take the Arabic name,
        // and other screens fall back to it when the English one is empty. With code "5100" and
        // name "Fuel" the label becomes "5100 · Fuel".
        const QString name = ar || nameEn.isEmpty() ? nameAr : nameEn;
        out.append({id, rows::textAt(entry, "code") + QStringLiteral(" · ") + name});
    }
    return out;
}

QList<DrawerDialog::ReasonChoice> DrawerDialog::reasons() const
{
    const bool ar = t1ui::t1IsAr(this);
    QList<ReasonChoice> out;
    for (const Reason& reason : m_controller.catalog().reasons()) {
        // The catalog's reasons include a kind, and those not marked "drawer" have no place in
        // this dialog.
        if (reason.kind != u"drawer")
            continue;
        const QString en = reason.nameEn.value_or(QString());
        out.append({reason.id, ar || en.isEmpty() ? reason.nameAr : en});
    }
    return out;
}

// Reloads accounts and reasons but leaves the widgets alone while nothing differs, as the
// controller's changed signal may come for other causes. A choice survives a reload if its id is
// still in the new list.
void DrawerDialog::rebuildLists()
{
    const QList<Account> accountList = accounts();
    // The sizes are compared first because this form of std::equal assumes the second range is at
    // least as long as the first. Labels count too, so a renamed account refreshes the box.
    const bool accountsChanged = accountList.size() != m_accountList.size()
                                 || !std::equal(accountList.cbegin(), accountList.cend(), m_accountList.cbegin(),
                                                [](const Account& a, const Account& b) {
                                                    return a.id == b.id && a.label == b.label;
                                                });
    if (accountsChanged || m_accountBox->count() == 0) {
        m_accountList = accountList;
        m_accountBox->clear();
        for (const Account& entry : m_accountList)
            m_accountBox->addItem(entry.label, entry.id);
        // A chosen account that the new list no longer holds is no choice.
        const int at = m_account ? m_accountBox->findData(*m_account) : -1;
        // findData gives -1 for an id that is gone, and an index of -1 leaves the box showing its
        // placeholder. Clearing m_account with it keeps complete() from accepting a pay-out whose
        // account is no longer shown.
        if (at < 0)
            m_account.reset();
        m_accountBox->setCurrentIndex(at);
    }

    const QList<ReasonChoice> reasonList = reasons();
    const bool reasonsChanged = reasonList.size() != m_reasonList.size()
                                || !std::equal(reasonList.cbegin(), reasonList.cend(), m_reasonList.cbegin(),
                                               [](const ReasonChoice& a, const ReasonChoice& b) {
                                                   return a.id == b.id && a.label == b.label;
                                               });
    // Returning here keeps the present chips and the chosen reason. With no chips yet the code
    // goes on, which also covers the first call.
    if (!reasonsChanged && !m_reasonButtons.isEmpty())
        return;
    m_reasonList = reasonList;
    // The pointers are cleared together with the chips they point to, because sync() walks this
    // list next.
    qDeleteAll(m_reasonButtons);
    m_reasonButtons.clear();
    QLayout* layout = m_reasonChips->layout();
    bool known = false;
    for (const ReasonChoice& choice : m_reasonList) {
        auto* chip = new t1ui::T1Button(choice.label, {}, t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::sm, m_reasonChips);
        chip->setObjectName(QStringLiteral("drawer-reason-") + choice.id);
        chip->setProperty("reasonId", choice.id);
        layout->addWidget(chip);
        m_reasonButtons.append(chip);
        known = known || (m_reason && *m_reason == choice.id);
    }
    // The chosen reason is no longer offered, so it is dropped; otherwise it would still satisfy
    // complete() and be recorded with no chip showing it.
    if (!known)
        m_reason.reset();
}

// Has no value when the keypad text can't be parsed as a number, which complete() treats as not
// ready.
std::optional<Dec> DrawerDialog::amount() const
{
    return Dec::tryParse(m_amount);
}

QString DrawerDialog::noteText() const
{
    return m_note->text().trimmed();
}

// Decides whether Record works, for sync() and submit() alike. A reason or a long enough note is
// needed for all kinds, a no-sale included; the rest add a positive amount, and a pay-out also an
// account. For a pay-out of "12.50", the note "ab" fails at the first test, while "gas" passes it
// and leaves the account as the last condition.
bool DrawerDialog::complete() const
{
    if (!m_reason && noteText().size() < kMinNote)
        return false;
    if (m_kind == kNoSale)
        return true;
    const std::optional<Dec> value = amount();
    if (!value || !value->isPositive())
        return false;
    return m_kind != kPayOut || m_account.has_value();
}

void DrawerDialog::setKind(const QString& kind)
{
    // The amount, account, reason and note stay with the other kind.
    m_kind = kind;
    sync();
}

// Brings the whole dialog in line with the members, and is meant to be called after any of them
// changes. It can run repeatedly without harm, since it sets states rather than toggling them.
void DrawerDialog::sync()
{
    // Entries are locked while a press is carried out, so what is recorded
    // is what is on the screen.
    const bool locked = m_running;
    for (t1ui::T1Button* chip : std::as_const(m_kindChips)) {
        // "drawer-pay_out" without its 7-character prefix gives "pay_out".
        const QString kind = chip->objectName().mid(int(qstrlen("drawer-")));
        markChip(chip, kind == m_kind);
        chip->setOnPressed(locked ? std::function<void()>() : std::function<void()>([this, kind] { setKind(kind); }));
    }

    const bool noSale = m_kind == kNoSale;
    m_noSaleText->setVisible(noSale);
    m_amountRow->setVisible(!noSale);
    // The reason block follows the kind: under the no-sale text, else beside
    // the keypad under the account.
    QWidget* wanted = noSale ? m_bodyLayout->parentWidget() : m_sideLayout->parentWidget();
    // The amount row is hidden for a no-sale and would take the reason block with it, so the block
    // has to move out. Nothing is moved while it already has the right parent, which spares the
    // note field on ordinary key presses.
    if (m_reasonBlock->parentWidget() != wanted) {
        m_reasonBlock->parentWidget()->layout()->removeWidget(m_reasonBlock);
        if (noSale)
            m_bodyLayout->insertWidget(m_bodyLayout->indexOf(m_noSaleText) + 1, m_reasonBlock);
        else
            m_sideLayout->insertWidget(m_sideLayout->indexOf(m_accountBlock) + 1, m_reasonBlock);
        // Qt hides a widget when its parent changes, so it must be shown again.
        m_reasonBlock->show();
    }

    t1ui::T1NumpadArgs pad;
    pad.value = m_amount;
    if (!locked) {
        // A key press stores the new text and comes back through sync(), which hands it to the pad
        // again and re-checks Record. While locked there is no callback, so m_amount can't change.
        pad.onChange = [this](const QString& value) {
            m_amount = value;
            sync();
        };
    }
    // Asks for at most 7 digits before the point and 2 after it, so 9999999.99 is the largest
    // amount to enter.
    pad.decimals = 2;
    pad.integerDigits = 7;
    pad.quickAmounts = {};
    pad.showDisplay = true;
    pad.displayLabel = t1ui::t1Tr(this, QStringLiteral("المبلغ"), QStringLiteral("Amount"));
    pad.keyHeight = 60;
    m_pad->setArgs(pad);

    m_accountBlock->setVisible(m_kind == kPayOut);
    const bool haveAccounts = !m_accountList.isEmpty();
    m_accountBox->setVisible(haveAccounts);
    m_accountBox->setEnabled(!locked);
    m_noAccounts->setVisible(!haveAccounts);

    m_reasonChips->setVisible(!m_reasonList.isEmpty());
    for (t1ui::T1Button* chip : std::as_const(m_reasonButtons)) {
        const QString id = chip->property("reasonId").toString();
        const bool chosen = m_reason && *m_reason == id;
        markChip(chip, chosen);
        chip->setOnPressed(locked ? std::function<void()>() : std::function<void()>([this, id] {
            // A second tap on the chosen reason takes it back.
            if (m_reason && *m_reason == id)
                m_reason.reset();
            else
                m_reason = id;
            sync();
        }));
    }
    // With no reasons to tap, the note is the one way to satisfy complete(), hence the label that
    // calls it required.
    const QString noteLabel = m_reasonList.isEmpty()
                                  ? t1ui::t1Tr(this, QStringLiteral("السبب (إلزامي)"), QStringLiteral("Reason (required)"))
                                  : t1ui::t1Tr(this, QStringLiteral("ملاحظة"), QStringLiteral("Note"));
    m_noteLabel->setText(noteLabel);
    m_note->input()->setAccessibleName(noteLabel);
    m_note->setInputEnabled(!locked);

    m_errorText->setText(m_error);
    m_errorText->setVisible(!m_error.isEmpty());

    // Follows m_busy rather than m_running, so the button doesn't show loading while the
    // supervisor prompt is open.
    m_submit->setLoading(m_busy);
    m_submit->setOnPressed(!locked && complete() ? std::function<void()>([this] { submit(); }) : std::function<void()>());
}

void DrawerDialog::submit()
{
    // Tests the same conditions as the button's handler in sync(), so a second call during a
    // running record does nothing.
    if (m_running || !complete())
        return;
    // One press, one record: the press holds until drawerOp answered, its
    // supervisor prompt included.
    m_running = true;
    sync();
    spawn(runSubmit(QPointer<DrawerDialog>(this)), QStringLiteral("drawer record"));
}

// Static, with a QPointer instead of this, because the dialog may be destroyed while the coroutine
// waits. After each co_await, self has to be checked before it is used again.
QCoro::Task<void> DrawerDialog::runSubmit(QPointer<DrawerDialog> self)
{
    // The entries are copied before the first wait: a controller change during the supervisor
    // prompt can make rebuildLists() drop the account or reason, and the record must still carry
    // what was pressed.
    const QString kind = self->m_kind;
    DrawerOpOptions options;
    // setKind() keeps entries from the other kinds, so they are filtered here: 50 typed under
    // cash-in and then switched to no-sale is recorded without an amount.
    if (kind != kNoSale)
        options.amount = self->amount();
    if (kind == kPayOut)
        options.accountId = self->m_account;
    const QString note = self->noteText();
    if (!note.isEmpty())
        options.note = note;
    options.reasonId = self->m_reason;
    QPointer<QWidget> context = self->m_context;
    QPointer<PosController> till(&self->m_controller);
    // Unlocks the entries again after a cancel or failure. It uses self unchecked, so callers must
    // know the dialog still exists.
    const auto release = [&self] {
        self->m_busy = false;
        self->m_running = false;
        self->sync();
    };

    const std::optional<CashierSession>& session = till->session();
    // Without a session the right can't be shown, so the supervisor is asked in that case too.
    if (needsApproval(kind) && !(session && session->can(QStringLiteral("pos.drawer")))) {
        std::optional<SupervisorApproval> approval;
        try {
            approval = co_await askSupervisor(self, QStringLiteral("pos.drawer"),
                                              t1ui::t1Tr(self, QStringLiteral("السحب والصرف من الدرج يحتاج موافقة المشرف."),
                                                         QStringLiteral("Taking cash out of the drawer needs supervisor approval.")));
        } catch (...) {
            if (self)
                release();
            throw;
        }
        // If the dialog or the controller went away during the prompt, nothing is recorded, even
        // when approval was given.
        if (!self || !till)
            co_return;
        if (!approval) {
            // Cancelled: nothing changed, the dialog stays as it was.
            release();
            co_return;
        }
        // The approval travels with the operation, so drawerOp receives it together with the
        // amount and reason.
        options.supervisor = approval;
    }

    self->m_busy = true;
    // An earlier refusal stays on screen until this point, when the next attempt really starts.
    self->m_error.clear();
    self->sync();
    std::optional<PosError> refusal;
    try {
        co_await till->drawerOp(kind, options);
    } catch (const PosError& e) {
        // Kept for after the try block, so the check for a closed dialog comes before the error
        // text is put on it. Other exceptions go on to the caller once the entries are unlocked.
        refusal = e;
    } catch (...) {
        if (self)
            release();
        throw;
    }
    // Closed meanwhile (a tap outside): the movement stands, without a notice.
    if (!self)
        co_return;
    if (refusal) {
        // The dialog stays open with its entries intact, so the cashier can correct them and press
        // Record again.
        self->m_error = posErrorText(self, *refusal);
        release();
        co_return;
    }
    self->m_busy = false;
    self->m_running = false;
    self->accept();
    // The notice belongs to the widget the dialog was opened from, since the dialog itself has
    // just been accepted. That widget may be gone by now too, hence its own QPointer.
    if (context)
        showPosInfo(context, t1ui::t1Tr(context, QStringLiteral("تم تسجيل العملية."), QStringLiteral("Recorded.")));
}

void DrawerDialog::showEvent(QShowEvent* event)
{
    // The base class goes first, so the geometry set by place() is the one that stays.
    t1ui::T1Dialog::showEvent(event);
    place();
}

// The dialog covers the window it opens over, so a tap beside the frame
// reaches it and closes it; the frame stays centred.
void DrawerDialog::place()
{
    QWidget* over = m_context ? m_context->window() : nullptr;
    // Without a window to cover, the dialog keeps the geometry it has.
    if (!over || over == this)
        return;
    setGeometry(QRect(over->mapToGlobal(QPoint(0, 0)), over->size()));
}

void DrawerDialog::mousePressEvent(QMouseEvent* event)
{
    // The dialog fills the window behind it, so a press outside the frame's rectangle is a tap
    // beside the dialog. It is used up here and not passed to the base class.
    if (!frame()->geometry().contains(event->position().toPoint())) {
        requestClose();
        return;
    }
    t1ui::T1Dialog::mousePressEvent(event);
}

QCoro::Task<void> drawerDialog(QWidget* context)
{
    // Held by QPointer because the dialog can be destroyed during the wait, for instance along
    // with its parent.
    QPointer<DrawerDialog> dialog = new DrawerDialog(context);
    co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
}

} // namespace pos
