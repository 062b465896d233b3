/*
 * Lets a staff member be chosen, takes the PIN for selling or for an attendance punch, and shows
 * the opening cash count once a cashier is signed in. Input handlers change a few members (the
 * choice, the typed digits, the mode, the busy flag) and call sync(), which sets the widgets from
 * them and from the controller. The staff cards are handled apart in rebuildStaff(), since making
 * them is costlier. submit() and openShift() each run one coroutine, share m_busy so that neither
 * starts during the other, and come back through sync(). Controller changes and resizing refresh
 * both parts.
 */
#include "screens/pin_screen.h"

#include "core/pos_error.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "retail/punch_dialog.h"
#include "router/pos_router.h"
#include "screens/open_shift_card.h"
#include "screens/staff_card.h"
#include "screens/till_attendance.h"
#include "ui/common/app_scope.h"
#include "ui/common/guard.h"
#include "ui/common/pin_dots.h"
#include "ui/common/pin_entry.h"
#include "ui/common/pin_lengths.h"
#include "ui/common/pin_pad.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/count/denomination_counter.h"
#include "ui/top_bar/connection_pill.h"
#include "ui/top_bar/restaurant_mode.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/forms/t1_segmented.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_wrap_layout.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/states/t1_spinner.h"
#include "t1_ui/t1_context.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pos {

// Only builds the widgets and attaches fixed handlers. Which pane shows, and the texts and
// handlers that vary, are left to rebuildStaff() and sync() at the end, when the member pointers
// they use have been set.
PinScreen::PinScreen(QWidget* parent)
    : QWidget(parent)
    , m_counts(emptyCount())
{
    auto tr = [this](const char* ar, const char* en) {
        return t1ui::t1Tr(this, QString::fromUtf8(ar), QString::fromUtf8(en));
    };
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(24, 24, 24, 24);
    root->setSpacing(24);

    // Staff pane.
    m_staffPane = new QWidget(this);
    auto* staff = new QVBoxLayout(m_staffPane);
    staff->setContentsMargins(0, 0, 0, 0);
    staff->setSpacing(14);
    auto* heading = new QHBoxLayout;
    heading->addWidget(posText(tr("مين يشتغل الحين؟", "Who is working now?"), &t1ui::T1Typography::heading1,
                               &t1ui::T1Palette::text, m_staffPane));
    heading->addStretch();
    m_offlinePill = new ConnectionPill(m_staffPane);
    heading->addWidget(m_offlinePill);
    staff->addLayout(heading);
    m_clockAlert = new t1ui::T1InlineAlert(t1ui::T1ToneName::bad, QString(), 0xEFD6, m_staffPane);
    m_clockAlert->setObjectName(QStringLiteral("clock-alert"));
    staff->addWidget(m_clockAlert);
    auto* scroll = new QScrollArea(m_staffPane);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_staffBox = new QWidget(scroll);
    m_staffLayout = new QVBoxLayout(m_staffBox);
    m_staffLayout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(m_staffBox);
    staff->addWidget(scroll, 1);
    auto* links = new QWidget(m_staffPane);
    auto* linkRow = new t1ui::T1WrapLayout(links, 8);
    m_setMyPin = new t1ui::T1Button(tr("تعيين رمزي أو تغييره", "Set or change my PIN"), {}, t1ui::T1ButtonVariant::ghost,
                                    t1ui::T1ButtonSize::md, links);
    m_setMyPin->setObjectName(QStringLiteral("set-my-pin"));
    m_setMyPin->setIcon(0xF042);
    linkRow->addWidget(m_setMyPin);
    auto* status = new t1ui::T1Button(tr("حالة الجهاز", "Device status"), [this] {
        AppScope::of(this).push(QString::fromUtf16(routes::status));
    }, t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::md, links);
    status->setObjectName(QStringLiteral("pin-status"));
    status->setIcon(0xE326);
    linkRow->addWidget(status);
    staff->addWidget(links);
    root->addWidget(m_staffPane, 5);

    // Entry pane. Made with its parent: the pad, the counter and the
    // open-shift card word their texts when they are made, in the language
    // of where they sit.
    m_entryPane = new QWidget(this);
    auto* entry = new QVBoxLayout(m_entryPane);
    entry->setContentsMargins(0, 0, 0, 0);
    entry->setSpacing(12);
    const QString backText = tr("رجوع", "Back");
    // With a cashier signed in, going back means locking the till. Otherwise it drops the choice,
    // and in a narrow window sync() then shows the staff list again.
    m_back = new t1ui::T1Button(backText, [this] {
        PosController& c = PosScope::read(this);
        if (c.session())
            c.lock();
        else {
            m_selected.reset();
            sync();
        }
    }, t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::md, m_entryPane);
    m_back->setObjectName(QStringLiteral("pin-back"));
    // The arrow points to the reading start.
    m_back->setIcon(t1ui::isRtl(parent) ? 0xE5C8 : 0xE5C4);
    m_back->setIconOnly(true);
    m_back->setTooltip(backText);
    entry->addWidget(m_back, 0, Qt::AlignLeading);

    m_padBox = new QWidget(m_entryPane);
    auto* pad = new QVBoxLayout(m_padBox);
    pad->setContentsMargins(0, 0, 0, 0);
    pad->setSpacing(12);
    // Changing the mode drops the typed digits, so a PIN begun for signing in is not sent as a
    // punch, or the other way round.
    m_mode = new t1ui::T1Segmented(false,
                                   {{false, tr("دخول للبيع", "Sign in to sell"), 0xF17E},
                                    {true, tr("حضور وانصراف", "Clock in / out"), 0xE90D}},
                                   [this](const QVariant& value) {
                                       m_punchMode = value.toBool();
                                       m_pin.clear();
                                       m_error.reset();
                                       sync();
                                   },
                                   48, true, m_padBox);
    m_mode->setObjectName(QStringLiteral("pin-mode"));
    m_mode->setSingleChoice(true);
    pad->addWidget(m_mode);
    // The strings "in" and "out" are what submit() passes on as the punch kind. Switching between
    // them keeps the typed digits, since the purpose stays a punch.
    m_kind = new t1ui::T1Segmented(QStringLiteral("in"),
                                   {{QStringLiteral("in"), tr("حضور", "Clock in")},
                                    {QStringLiteral("out"), tr("انصراف", "Clock out")}},
                                   [this](const QVariant& value) {
                                       m_punchKind = value.toString();
                                       sync();
                                   },
                                   44, true, m_padBox);
    m_kind->setObjectName(QStringLiteral("pin-punch-kind"));
    m_kind->setSingleChoice(true);
    pad->addWidget(m_kind);
    m_punchAlert = new t1ui::T1InlineAlert(t1ui::T1ToneName::ok, QString(), 0xF0BE, m_padBox);
    m_punchAlert->setObjectName(QStringLiteral("pin-punch-result"));
    pad->addWidget(m_punchAlert);
    m_prompt = posText(QString(), &t1ui::T1Typography::heading2, &t1ui::T1Palette::text, m_padBox);
    m_prompt->setObjectName(QStringLiteral("pin-prompt"));
    m_prompt->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    pad->addWidget(m_prompt);
    m_dots = new PinDots(0, 4, false, m_padBox);
    pad->addWidget(m_dots, 0, Qt::AlignHCenter);
    m_pad = new PinPad([this](const QString& d) { digit(d); }, [this] { erase(); }, QSize(96, 80), false, m_padBox);
    // From the keyboard: Enter sends what is typed (four digits or more)
    // when it has not gone as it stands, Escape clears; the clear key does
    // the same on screen.
    m_pad->setOnSubmit([this] {
        // After a wrong entry that was left standing, m_pin equals m_tried, and Enter does nothing
        // until a digit is added or removed.
        if (m_pin.size() >= pinEntry::kShortest && m_pin != m_tried)
            submit(false);
    });
    m_pad->setOnClear([this] {
        if (m_busy)
            return;
        m_pin.clear();
        m_error.reset();
        sync();
    });
    pad->addWidget(m_pad, 0, Qt::AlignHCenter);
    m_enter = new t1ui::T1Button(QString(), {}, t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::md, m_padBox);
    m_enter->setObjectName(QStringLiteral("pin-enter"));
    pad->addWidget(m_enter, 0, Qt::AlignHCenter);
    m_errorLine = posText(QString(), &t1ui::T1Typography::body, &t1ui::T1Palette::badInk, m_padBox, 3);
    m_errorLine->setObjectName(QStringLiteral("pin-error"));
    m_errorLine->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The error changes while the focus is on the pad; marking the line live is meant for screen
    // readers, which would otherwise not reach it.
    t1ui::T1A11y::setLive(m_errorLine, true);
    pad->addWidget(m_errorLine);
    m_spinner = new t1ui::T1Spinner(20, 2, m_padBox);
    pad->addWidget(m_spinner, 0, Qt::AlignHCenter);
    pad->addStretch();
    entry->addWidget(m_padBox);

    // The screen owns the count. An edit on the card is stored in m_counts first, and sync() then
    // passes it back so that the total follows; openShift() sends the same m_counts.
    m_openShift = new OpenShiftCard(
        m_counts,
        [this](const CashCount& counts) {
            m_counts = counts;
            sync();
        },
        [this] { openShift(); }, [this] { PosScope::read(this).lock(); }, m_entryPane);
    entry->addWidget(m_openShift);
    entry->addStretch();
    // The open-shift card is taller than a small till screen: the pane
    // scrolls rather than pushing the window past the screen.
    auto* entryScroll = new QScrollArea(this);
    // Kept because sync() has to show and hide the scroll area. Hiding only the pane inside it
    // would leave an empty area taking its share of the row.
    m_entryScroll = entryScroll;
    entryScroll->setFrameShape(QFrame::NoFrame);
    entryScroll->setWidgetResizable(true);
    entryScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    entryScroll->setWidget(m_entryPane);
    root->addWidget(entryScroll, 4);

    // With this as the context object Qt drops the connection when the screen is destroyed. The
    // controller may notify often, so both calls have to cope with nothing having changed.
    connect(&PosScope::of(this), &PosController::changed, this, [this] {
        rebuildStaff();
        sync();
    });
    rebuildStaff();
    sync();
}

// Gives nothing while nobody is chosen or when the till has no length stored for the member. The
// pinEntry rules in digit() and submit() take both cases alike.
std::optional<int> PinScreen::knownLength() const
{
    if (!m_selected)
        return std::nullopt;
    return PinLengths::known(m_selected->id);
}

// Works by comparing a text made of what the cards depend on with the one from the last build, and
// returns early when they are equal. A further staff field shown on a card has to be added to that
// text, or its changes would not appear.
void PinScreen::rebuildStaff()
{
    const PosController& c = PosScope::read(this);
    // Cards are made again only when what they show changed (the controller
    // notifies on every tick).
    QString signature = c.online() ? QStringLiteral("1") : QStringLiteral("0");
    signature += c.session() ? QStringLiteral("s") : QStringLiteral("-");
    signature += m_selected ? m_selected->id : QString();
    // The width goes in as a single bit, so resizing on one side of 520 keeps the cards and
    // crossing it builds them again.
    signature += QString::number(width() >= kWide ? m_staffPane->width() >= 520 : width() >= 520);
    for (const StaffMember& m : c.staff())
        signature += QLatin1Char('|') + m.id + m.name + (m.hasPin ? u'p' : u'n');
    if (signature == m_staffSignature)
        return;
    m_staffSignature = signature;
    // takeAt() hands the layout item to the caller, hence the delete. The widget itself goes by
    // deleteLater(), because a tap on a card leads through select() to this loop while that card's
    // handler is still running.
    while (QLayoutItem* item = m_staffLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    auto tr = [this](const char* ar, const char* en) {
        return t1ui::t1Tr(this, QString::fromUtf8(ar), QString::fromUtf8(en));
    };
    if (c.staff().isEmpty()) {
        t1ui::T1EmptyStateArgs args;
        args.icon = 0xEA67;
        args.title = tr("ما فيه موظفين بصلاحية الكاشير لهذا الفرع", "No staff with cashier access in this branch");
        // The advice depends on the connection: online, the empty list is taken as real and staff
        // must be added; offline, it may just not have been loaded yet.
        args.description = c.online()
                               ? tr("أضف موظفًا بدور «كاشير» من لوحة التحكم، ثم يعيّن رمزه السري من حسابه.",
                                    "Add a staff member with the Cashier role in the dashboard, then they set their "
                                    "PIN from their account.")
                               : tr("الجهاز غير متصل ولم يحمّل قائمة الموظفين بعد. اتصل بالإنترنت مرة واحدة.",
                                    "The device is offline and has not loaded the staff list yet. Connect once.");
        args.actionLabel = tr("تحديث", "Refresh");
        args.actionIcon = 0xE5D5;
        args.onAction = [this] {
            // The pointer is a parameter and not a capture, since the lambda object is gone before
            // the task ends. It is tested before use because the screen may have closed by the
            // time the body runs.
            auto run = [](QPointer<PinScreen> self) -> QCoro::Task<void> {
                if (self)
                    co_await guard(self.data(), PosScope::read(self).refreshStaff());
            };
            spawn(run(QPointer<PinScreen>(this)), QStringLiteral("refresh the staff list"));
        };
        args.framed = true;
        auto* empty = new t1ui::T1EmptyState(args, m_staffBox);
        empty->setObjectName(QStringLiteral("pin-no-staff"));
        m_staffLayout->addWidget(empty);
        return;
    }
    auto* grid = new QWidget(m_staffBox);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Falls back to the width of the whole screen when the pane has none. At 520 there are three
    // columns, at 519 two.
    const int paneWidth = m_staffPane->width() > 0 ? m_staffPane->width() : width();
    const int columns = paneWidth >= 520 ? 3 : 2;
    int i = 0;
    for (const StaffMember& member : c.staff()) {
        auto* card = new StaffCard(member, m_selected && m_selected->id == member.id, grid);
        // While a session is open the cards get no handler, so the member cannot be changed from
        // the list.
        if (!c.session())
            card->setOnSelect([this, member] { select(member); });
        // Cards fill row by row: with three columns the fifth card, i = 4, lands in row 1, column
        // 1.
        layout->addWidget(card, i / columns, i % columns);
        ++i;
    }
    m_staffLayout->addWidget(grid);
    m_staffLayout->addStretch();
}

// Starts afresh for the new member: digits, error and the last punch result go. The punch kind is
// preset from the member's attendance, with "in" when nothing is known, and can still be changed
// by hand. m_selected has to be set before rebuildStaff(), which marks the chosen card from it.
void PinScreen::select(const StaffMember& member)
{
    m_selected = member;
    m_pin.clear();
    m_error.reset();
    m_punchResult.reset();
    m_punchKind = nextPunchKindOn(PosScope::read(this), member.id).value_or(QStringLiteral("in"));
    rebuildStaff();
    sync();
    // Typed digits go to the pad at once.
    m_pad->setFocus(Qt::OtherFocusReason);
}

// Digits are ignored without a chosen member, during a request and once the longest PIN length is
// reached. Clearing m_tried makes the changed entry count as unsent.
void PinScreen::digit(const QString& d)
{
    if (!m_selected || m_busy || m_pin.size() >= pinEntry::kLongest)
        return;
    m_pin += d;
    m_tried.clear();
    m_error.reset();
    // Runs before the automatic attempt so that the last dot is filled even when submit() starts
    // at once.
    sync();
    if (pinEntry::signInTriesByItself(int(m_pin.size()), knownLength()))
        submit(true);
}

// Does not send by itself, even when the shorter entry has a length that digit() would send. As
// m_tried is cleared, the Enter button shows if enough digits are left.
void PinScreen::erase()
{
    if (m_pin.isEmpty())
        return;
    m_pin.chop(1);
    m_tried.clear();
    sync();
}

// The automatic flag tells digit()'s own attempts from those asked for by Enter or the button. It
// affects only m_triedByHand, and with it whether the button stays visible during the check.
void PinScreen::submit(bool automatic)
{
    if (!m_selected || m_busy)
        return;
    // These three are set before sync(), which reads them to disable the pad and to decide on the
    // Enter button.
    m_busy = true;
    m_tried = m_pin;
    m_triedByHand = !automatic;
    // A wrong entry that may be the start of a longer PIN stays to be typed
    // on, and counts offline once, when the entry ends.
    const bool goesOn = pinEntry::goesOnAfterWrong(int(m_pin.size()), knownLength());
    sync();
    // Member, PIN, mode and kind are passed by value, so the attempt works on what was entered at
    // the start even if the screen's members change. The lambdas that are coroutines capture
    // nothing, since captures do not live in the coroutine frame.
    auto run = [](QPointer<PinScreen> self, PosController* controller, StaffMember member, QString pin,
                  bool punchMode, QString kind, bool goesOn) -> QCoro::Task<void> {
        // Puts the request and the storing of the length into one task, so that busyStep can await
        // them as a single step.
        auto signingIn = [](PosController* controller, StaffMember member, QString pin, bool punchMode,
                            QString kind, bool goesOn) -> QCoro::Task<std::optional<PunchResult>> {
            std::optional<PunchResult> punched;
            if (punchMode)
                punched = co_await punchOn(*controller, member, pin, kind);
            else
                co_await controller->pinLogin(member, pin, goesOn);
            // Reached only if the call above did not throw, so the length of a refused PIN is not
            // stored.
            PinLengths::remember(member.id, int(pin.size()));
            co_return punched;
        };
        const std::function<void()> idle = [self] {
            self->m_busy = false;
            self->sync();
        };
        const std::function<void(const PosError&)> refused = [self, goesOn, member, pin](const PosError& refusal) {
            self->m_error = posErrorText(self, refusal);
            // A wrong PIN clears the entry, unless it may be the start of a
            // longer one (pinEntry::goesOnAfterWrong): then the member types
            // on. A wrong PIN of the length the till knew makes it forget
            // that length: a PIN changed to a longer one can be typed on at
            // the next try.
            const std::optional<int> known = PinLengths::known(member.id);
            // With a known length of 4, a wrong entry of four or more digits forgets it; with a
            // known length of 6, a wrong entry of four digits keeps it. A refusal with another
            // code leaves the stored length alone.
            const bool wrong = refusal.code() == QLatin1String("pos.pin_invalid");
            if (wrong && known && *known <= int(pin.size()))
                PinLengths::forget(member.id);
            // A refusal for another reason clears the entry even when goesOn is true. If the
            // digits stay, m_tried still equals them, which hides the Enter button until the entry
            // changes.
            if (!(wrong && goesOn))
                self->m_pin.clear();
            self->sync();
        };
        QCoro::Task<std::optional<PunchResult>> signIn = signingIn(controller, member, pin, punchMode, kind, goesOn);
        // Two levels of optional: the outer one says whether the step gave a result at all, the
        // inner one holds a punch. A completed sign-in is therefore a filled outer value with an
        // empty inner one.
        const std::optional<std::optional<PunchResult>> done = co_await busyStep(self.data(), std::move(signIn), idle, refused);
        if (!done)
            co_return;
        // After a punch the choice is dropped so that the next person can start, and the cards are
        // rebuilt without the mark. After a sign-in only the digits go, and m_selected stays.
        if (const std::optional<PunchResult>& punched = *done) {
            self->m_punchResult = punchMessage(self, *punched);
            self->m_pin.clear();
            self->m_selected.reset();
            self->rebuildStaff();
        } else {
            self->m_pin.clear();
        }
        self->sync();
    };
    spawn(run(QPointer<PinScreen>(this), &PosScope::read(this), *m_selected, m_pin, m_punchMode, m_punchKind,
              goesOn),
          m_punchMode ? QStringLiteral("attendance punch") : QStringLiteral("staff PIN sign-in"));
}

// Uses the same m_busy as submit(). The count is copied into the coroutine, so the request works
// on the amounts as they stood when the button was pressed.
void PinScreen::openShift()
{
    if (m_busy)
        return;
    m_busy = true;
    sync();
    auto run = [](QPointer<PinScreen> self, PosController* controller, CashCount counts) -> QCoro::Task<void> {
        const bool opened = co_await guard(self.data(), openShiftOn(*controller, counts));
        // Comes before anything that touches the screen, which may have been destroyed during the
        // await.
        if (!self)
            co_return;
        // Cleared for both outcomes. If opening failed, the screen stays where it is and m_counts
        // still holds the count for another try.
        self->m_busy = false;
        self->sync();
        // The till's main screen: a restaurant's cashier takes orders there.
        if (opened)
            AppScope::of(self).go(QString::fromUtf16(cashierHome(*controller)));
    };
    spawn(run(QPointer<PinScreen>(this), &PosScope::read(this), m_counts), QStringLiteral("open the shift"));
}

// Both the number of card columns and the choice between one pane and two depend on the width, so
// each resize checks them again.
void PinScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rebuildStaff();
    sync();
}

// Sets the widgets from the current state without relying on what they showed before, so it can be
// called at any time after construction and as often as needed. It does not rebuild the cards.
void PinScreen::sync()
{
    const PosController& c = PosScope::read(this);
    auto tr = [this](const QString& ar, const QString& en) { return t1ui::t1Tr(this, ar, en); };
    const bool signedIn = c.session().has_value();
    const bool wide = width() >= kWide;
    // Narrow: the staff list alone until a member is chosen or a cashier is in.
    const bool entryOnly = !wide && (m_selected || signedIn);
    // In a wide window both panes show. In a narrow one it is the staff list while nobody is
    // chosen or signed in, and otherwise the entry pane with the Back button, which would be the
    // only way to the list.
    m_staffPane->setVisible(wide || !entryOnly);
    m_entryScroll->setVisible(wide || entryOnly);
    m_back->setVisible(!wide && entryOnly);

    m_offlinePill->setVisible(!c.online());
    // A clock problem shows the alert and, through refresh(), blocks opening a shift. It does not
    // disable the PIN pad.
    const bool clockProblem = c.clockVerdict().problem() != ClockProblem::none;
    m_clockAlert->setVisible(clockProblem);
    if (clockProblem)
        m_clockAlert->setMessage(c.clockVerdict().message(t1ui::t1IsAr(this)));
    // The button leads to the account screen and gets a handler only while online.
    if (c.online())
        m_setMyPin->setOnPressed([this] { AppScope::of(this).go(QString::fromUtf16(routes::account)); });
    else
        m_setMyPin->setOnPressed({});

    // The pad and the open-shift card share one pane, and the session decides which of them is
    // visible.
    m_padBox->setVisible(!signedIn);
    m_openShift->setVisible(signedIn);
    m_openShift->refresh(m_counts, m_busy, clockProblem);

    m_mode->setValue(m_punchMode);
    m_kind->setVisible(m_punchMode);
    m_kind->setValue(m_punchKind);
    // The result outlives the reset of the choice after a punch, so the person can still read it;
    // it goes when select() runs next.
    m_punchAlert->setVisible(m_punchResult.has_value());
    if (m_punchResult)
        m_punchAlert->setMessage(*m_punchResult);
    m_prompt->setText(m_selected ? tr(m_selected->name + QStringLiteral(" · ادخل الرمز"),
                                      m_selected->name + QStringLiteral(" · enter your PIN"))
                                 : tr(QStringLiteral("اختر اسمك"), QStringLiteral("Choose your name")));
    const int entered = int(m_pin.size());
    // At least four dots show, and more only as digits come in: two digits give two filled out of
    // four, six digits give six.
    m_dots->set(entered, entered <= 4 ? 4 : entered, m_error.has_value());
    m_pad->setPadEnabled(m_selected.has_value() && !m_busy);
    // The button sends what the pad does not send by itself: the start of
    // a PIN the till knows to be longer (it may have been changed to a
    // shorter one meanwhile). It shows its progress while what it sent is
    // checked.
    const bool showEnter = entered >= pinEntry::kShortest && (m_pin != m_tried || (m_busy && m_triedByHand));
    // Say four digits were sent. From the pad's own attempt the button is hidden, as the entry
    // equals m_tried. Sent by hand, it stays during the check to show progress. A fifth digit
    // clears m_tried and brings it back.
    m_enter->setVisible(showEnter);
    m_enter->setLabel(m_punchMode ? tr(QStringLiteral("سجّل"), QStringLiteral("Record"))
                                  : tr(QStringLiteral("دخول"), QStringLiteral("Sign in")));
    m_enter->setLoading(m_busy);
    // The handler is also withheld while busy, when the button may still be visible as a progress
    // sign.
    if (showEnter && !m_busy)
        m_enter->setOnPressed([this] { submit(false); });
    else
        m_enter->setOnPressed({});
    // The line is hidden without an error, so it takes no room in the layout.
    m_errorLine->setVisible(m_error.has_value());
    m_errorLine->setText(m_error.value_or(QString()));
    m_spinner->setVisible(m_busy);
}

} // namespace pos
