/*
 * Runs the selling page: a column of top bar, status banners and one of three interchangeable
 * layouts, with scans, typed searches, shortcuts and menu entries routed to the sale. Controller
 * changes go through refresh to rebuild, which swaps the layout when its kind changes and
 * otherwise only refreshes it. Query, category and selected line are kept on the screen, so they
 * survive a swap, and the single search field is lent to the current layout. Scans and searches
 * end in addProduct; these coroutines may resume after the screen is gone, so they check a
 * QPointer before touching it again.
 */
#include "sale/sell_screen.h"

#include "ui/common/guard.h"

#include "core/spawn.h"
#include "pos_controller/controller_print_host.h"
#include "pos_controller/pos_controller.h"
#include "retail/add_to_cart.h"
#include "sale/drawer_dialog.h"
#include "sale/prepaid_dialog.h"
#include "retail/punch_dialog.h"
#include "retail/quick_product_dialog.h"
#include "retail/sale_options.h"
#include "retail/salesperson_sheet.h"
#include "sale/sale_banners.h"
#include "sale/sell_screen_search.h"
#include "sale/sheets.h"
#include "sell/cart.h"
#include "sell/catalog.h"
#include "ui/barcode_wedge.h"
#include "ui/common/app_scope.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/top_bar/pos_menu.h"
#include "ui/top_bar/pos_top_bar.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/core/t1_format.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace pos {

namespace {

constexpr char16_t kInventoryIcon = 0xE8D1;
constexpr char16_t kRefreshIcon = 0xE5D5;

// The English word of a shortcut hint; the hints are not translated further.
QString hintEn(const QString& ar)
{
    if (ar == u"بحث")
        return QStringLiteral("Search");
    if (ar == u"كمية")
        return QStringLiteral("Qty");
    if (ar == u"خصم")
        return QStringLiteral("Discount");
    if (ar == u"تعليق")
        return QStringLiteral("Hold");
    // Reached for the pay label, the only one hintsFor uses that is not tested above. A label
    // added there without a branch here would also read "Pay" in English.
    return QStringLiteral("Pay");
}

// The menu's stored-value sale; its result was shown in the dialog itself.
QCoro::Task<void> sellPrepaid(QWidget* context, PrepaidKind kind, PrintService& printer)
{
    co_await prepaidDialog(context, kind, printer);
}

// Only the hints shown depend on the layout kind. The keys themselves are bound once in
// buildShortcuts, whichever layout is up.
QList<PosTopBar::Hint> hintsFor(const QString& kind, bool arabic)
{
    QList<QPair<QString, QString>> pairs;
    if (kind == u"classic") {
        pairs = {{QStringLiteral("F1"), QStringLiteral("بحث")},
                 {QStringLiteral("F2"), QStringLiteral("كمية")},
                 {QStringLiteral("F3"), QStringLiteral("خصم")},
                 {QStringLiteral("F9"), QStringLiteral("تعليق")},
                 {QStringLiteral("F12"), QStringLiteral("دفع")}};
    } else {
        pairs = {{QStringLiteral("Ctrl F"), QStringLiteral("بحث")},
                 {QStringLiteral("Ctrl Q"), QStringLiteral("كمية")},
                 {QStringLiteral("Ctrl D"), QStringLiteral("خصم")},
                 {QStringLiteral("Enter"), QStringLiteral("دفع")}};
    }
    QList<PosTopBar::Hint> hints;
    for (const auto& [key, label] : pairs)
        hints.append({key, arabic ? label : hintEn(label)});
    return hints;
}

} // namespace

SellScreen::SellScreen(PrintService& printer, QWidget* parent)
    : QWidget(parent)
    , m_printer(printer)
    , m_addStep(addToCart)
{
    setObjectName(QStringLiteral("sell-screen"));
    setProperty(kFollowsLanguage, true);
    m_printHost = std::make_unique<ControllerPrintHost>(controller());
    // The screen holds the keyboard focus when it opens so that the key
    // bindings work before anything else was focused.
    setFocusPolicy(Qt::StrongFocus);

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    PosMenuActions actions;
    actions.onSalesperson = [this] { spawn(salespersonSheet(this), QStringLiteral("salesperson")); };
    actions.onQuote = [this] {
        // The widget is passed as a parameter, not captured: a coroutine keeps its parameters in
        // its own frame, whereas captures live in the lambda object, which is gone once this
        // statement ends.
        spawn([](QWidget* on) -> QCoro::Task<void> { co_await quoteDialog(on); }(this), QStringLiteral("quote"));
    };
    actions.onB2b = [this] { toggleStandardInvoice(this); };
    actions.onGiftCard = [this] {
        spawn(sellPrepaid(this, PrepaidKind::giftCard, m_printer), QStringLiteral("gift card sale"));
    };
    actions.onWalletTopup = [this] {
        spawn(sellPrepaid(this, PrepaidKind::walletTopup, m_printer), QStringLiteral("wallet top-up"));
    };
    actions.onDrawer = [this] { spawn(drawerDialog(this), QStringLiteral("drawer")); };
    actions.onReprint = [this] { spawn(receiptsSheet(this, m_printer), QStringLiteral("receipts")); };
    actions.onHeld = [this] { spawn(heldSheet(this), QStringLiteral("held orders")); };
    actions.onXReport = [this] { xReport(); };
    actions.onPunch = [this] { spawn(punchSelfDialog(this), QStringLiteral("clock in or out")); };
    m_menu = new PosMenu(std::move(actions), this);

    m_banners = new SaleBanners(this);
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    m_column->addWidget(m_banners);
    // The stretch gives the body all the height that the bar and banners leave. The top bar is
    // inserted above both later, by buildTopBar.
    m_column->addWidget(m_body, 1);

    // The first callback runs on edits and only filters; the second runs on submit and may add to
    // the cart, so it is started as a task.
    m_search = new SellSearchField([this](const QString& text) { setQuery(text); },
                                   [this](const QString& text) { spawn(runSubmit(text), QStringLiteral("search")); },
                                   this);
    // Hidden until a layout places it. Elsewhere, a visible field is taken to mean that the
    // current layout offers a search.
    m_search->hide();

    m_wedge = new BarcodeWedge(this, [this](const QString& code) { spawn(scan(code), QStringLiteral("scan")); }, this);
    // The wedge and the shortcuts have to exist before the event filter goes on the menu, because
    // the filter switches both.
    buildShortcuts();
    // The side menu covers the screen as a dialog would.
    m_menu->installEventFilter(this);

    connect(&controller(), &PosController::changed, this, &SellScreen::refresh);
    // Comes last because rebuild uses the search field and the body layout and hands the menu to
    // the top bar.
    refresh();
}

SellScreen::~SellScreen() = default;

PosController& SellScreen::controller()
{
    return PosScope::of(this);
}

// Width wins over the setting: below kCompactBelow even "classic" gives compact, while at exactly
// kCompactBelow the setting counts. An empty or unknown setting gives photo.
QString SellScreen::layoutFor(int width, const QString& setting)
{
    if (width < kCompactBelow)
        return QStringLiteral("compact");
    if (setting == u"classic" || setting == u"compact")
        return setting;
    return QStringLiteral("photo");
}

void SellScreen::setAddStep(AddStep step)
{
    m_addStep = std::move(step);
}

void SellScreen::buildShortcuts()
{
    // Each key gets its own QShortcut, and all keys of one call share the action.
    const auto bind = [this](std::initializer_list<QKeySequence> keys, std::function<void()> action) {
        for (const QKeySequence& key : keys) {
            auto* shortcut = new QShortcut(key, this);
            // Only while this screen's window is the active one: a dialog
            // over it takes the keys.
            shortcut->setContext(Qt::WindowShortcut);
            shortcut->setAutoRepeat(true);
            connect(shortcut, &QShortcut::activated, this, action);
            // Kept so that eventFilter can switch them all off while the side menu is open.
            m_shortcuts.append(shortcut);
        }
    };
    bind({QKeySequence(Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::Key_F)}, [this] { focusSearch(); });
    bind({QKeySequence(Qt::Key_F2), QKeySequence(Qt::CTRL | Qt::Key_Q)}, [this] { qty(); });
    bind({QKeySequence(Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::Key_D)}, [this] { discount(); });
    bind({QKeySequence(Qt::Key_F9)}, [this] { hold(); });
    // Return and Enter are separate Qt keys, for the main block and the number pad, so both are
    // bound.
    bind({QKeySequence(Qt::Key_F12), QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)},
         [this] { pay(); });
}

// Called at the end of every rebuild, but a new bar is made only when the layout kind or the
// language changed, as the key tells: classic in Arabic is "classic-ar". The menu is a child of
// the screen, not of the bar, so it outlives each bar it is handed to.
void SellScreen::buildTopBar()
{
    const bool arabic = t1ui::t1IsAr(this);
    const QString hintsKind = m_kind + (arabic ? QStringLiteral("-ar") : QStringLiteral("-en"));
    if (m_topBar && hintsKind == m_hintsKind)
        return;
    m_hintsKind = hintsKind;
    auto* bar = new PosTopBar(t1ui::t1Tr(this, QStringLiteral("فاتورة جديدة"), QStringLiteral("New sale")),
                              std::nullopt, hintsFor(m_kind, arabic), nullptr, m_menu, this);
    if (m_topBar) {
        delete m_column->replaceWidget(m_topBar, bar); // the old bar's layout item is ours to free
        m_topBar->hide();
        m_topBar->deleteLater();
    } else {
        m_column->insertWidget(0, bar);
    }
    m_topBar = bar;
    // The side menu slides in over everything else.
    m_menu->raise();
}

// Without this, the provisional size Qt gives an unplaced widget would decide the first layout.
int SellScreen::screenWidth() const
{
    // Before its first placement the screen will take its parent's width.
    if (!testAttribute(Qt::WA_Resized) && parentWidget())
        return parentWidget()->width();
    return width();
}

// Direction is part of the key, so the same language laid out the other way also counts as a
// change. Language "ar" shown right to left gives "ar-rtl".
QString SellScreen::languageKey() const
{
    return t1ui::t1Format(this).language() + (isRightToLeft() ? QStringLiteral("-rtl") : QString());
}

void SellScreen::refresh()
{
    rebuild(false);
}

// Replaces the layout when forced, when there is none yet or when the kind changed; otherwise the
// existing one refreshes in place and keeps its widgets.
void SellScreen::rebuild(bool newLayout)
{
    const QString kind = layoutFor(screenWidth(), controller().layout());
    if (newLayout || !m_layout || kind != m_kind) {
        m_kind = kind;
        // Read before the field is hidden, since hiding a widget takes its focus away.
        const bool searchFocused = m_search->input()->hasFocus();
        // The search field belongs to the screen: the old layout placed it,
        // so take it back before that layout goes.
        m_search->hide();
        m_search->setParent(this);
        if (m_layout) {
            m_bodyLayout->removeWidget(m_layout);
            m_layout->hide();
            // Deletion waits for the event loop, as the call that led here may have come from a
            // widget inside the old layout.
            m_layout->deleteLater();
        }
        if (kind == u"classic")
            m_layout = makeClassicLayout(*this, m_body);
        else if (kind == u"compact")
            m_layout = makeCompactLayout(*this, m_body);
        else
            m_layout = makePhotoLayout(*this, m_body);
        m_layout->setObjectName(QStringLiteral("sell-layout-") + kind);
        // Remembers the language these texts were made in, for changeEvent to compare against.
        m_layoutLanguage = languageKey();
        m_bodyLayout->addWidget(m_layout);
        m_layout->show();
        // Focus returns only if the new layout really shows the field.
        if (searchFocused && m_search->isVisible())
            m_search->input()->setFocus(Qt::OtherFocusReason);
    } else {
        m_layout->refresh();
    }
    // Runs after m_kind is settled, because the bar's hints are chosen by it.
    buildTopBar();
}

// Lighter than refresh: it neither chooses a layout kind nor looks at the top bar. The setters for
// query, category and selected line use it.
void SellScreen::refreshLayout()
{
    if (m_layout)
        m_layout->refresh();
}

void SellScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Most resizes keep the kind and need nothing from here; only one that changes the chosen kind
    // goes on to rebuild.
    if (layoutFor(screenWidth(), controller().layout()) != m_kind)
        refresh();
}

void SellScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Initial focus is given on the first show only, so coming back to the screen does not move
    // it.
    if (m_shown)
        return;
    m_shown = true;
    // On a wide screen with a visible search field the field gets the focus. Otherwise the screen
    // takes it, which is enough for the key bindings.
    if (screenWidth() >= kCompactBelow && m_search->isVisible())
        m_search->input()->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

// A locale change that leaves language and direction as they were does not rebuild. The event can
// also arrive before the first layout exists, hence the test for one.
void SellScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The layouts word their texts (the search hint too) when they are
    // made: a new language gets a new layout.
    if (event->type() == QEvent::LocaleChange && m_layout && languageKey() != m_layoutLanguage)
        rebuild(true);
}

bool SellScreen::eventFilter(QObject* watched, QEvent* event)
{
    // While the side menu is open neither the scanner nor the key bindings
    // reach the sale behind it.
    if (watched == m_menu && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        const bool free = event->type() == QEvent::Hide;
        m_wedge->setEnabled(free);
        for (QShortcut* shortcut : std::as_const(m_shortcuts))
            shortcut->setEnabled(free);
    }
    // The menu's show and hide events are only observed here and still reach the menu.
    return QWidget::eventFilter(watched, event);
}

// The equality test spares the layout a second refresh when a text set in the field is also
// reported by the field's own callback.
void SellScreen::setQuery(const QString& text)
{
    if (text == m_query)
        return;
    m_query = text;
    refreshLayout();
}

void SellScreen::focusSearch()
{
    if (m_search->isVisible())
        m_search->input()->setFocus(Qt::ShortcutFocusReason);
}

// Unlike setQuery, this refreshes the layout even when the value is unchanged, and so does
// selectLine.
void SellScreen::setCategoryId(std::optional<QString> id)
{
    m_categoryId = std::move(id);
    refreshLayout();
}

void SellScreen::selectLine(std::optional<QString> key)
{
    m_selectedKey = std::move(key);
    refreshLayout();
}

void SellScreen::clearSearch()
{
    m_search->setText(QString());
    // Set directly as well, so that the query is empty whether or not the field reports the
    // change.
    setQuery(QString());
}

// Hands out the same widget each time. The layout may reparent it, but rebuild takes it back
// before that layout is deleted, so a layout must not delete it.
QWidget* SellScreen::searchField(const QString& hint)
{
    m_search->setHint(hint);
    return m_search;
}

// The connection is read once, when the panel is made. A panel already built does not change
// between its online and offline wording; it has to be made again.
QWidget* SellScreen::emptyCatalog(QWidget* parent)
{
    const bool online = controller().online();
    t1ui::T1EmptyStateArgs args;
    args.icon = kInventoryIcon;
    args.framed = true;
    args.title = t1ui::t1Tr(this, QStringLiteral("ما فيه منتجات على الجهاز"), QStringLiteral("No products on this device"));
    if (online) {
        args.description = t1ui::t1Tr(this, QStringLiteral("أضف المنتجات من لوحة التحكم ثم حدّث القائمة."),
                                      QStringLiteral("Add products in the dashboard, then refresh."));
        args.actionLabel = t1ui::t1Tr(this, QStringLiteral("تحديث المنتجات"), QStringLiteral("Refresh products"));
        args.actionIcon = kRefreshIcon;
        // The action can be pressed as long as the panel lives, so it checks that the screen is
        // still there.
        QPointer<SellScreen> self(this);
        args.onAction = [self] {
            if (self)
                spawn(self->controller().pullCatalog(), QStringLiteral("catalog refresh"));
        };
    } else {
        args.description = t1ui::t1Tr(this, QStringLiteral("الجهاز غير متصل ولم يحمّل المنتجات بعد. اتصل بالإنترنت مرة واحدة."),
                                      QStringLiteral("The device is offline and has not loaded products yet. Connect once."));
    }
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("empty-catalog"));
    auto* layout = new QVBoxLayout(holder);
    layout->addStretch(1);
    auto* empty = new t1ui::T1EmptyState(args, holder);
    layout->addWidget(empty, 0, Qt::AlignCenter);
    layout->addStretch(1);
    // The offline form sets no action, so there may be no button to name.
    if (t1ui::T1Button* action = empty->actionButton())
        action->setObjectName(QStringLiteral("catalog-refresh"));
    return holder;
}

QCoro::Task<std::optional<CartLine>> SellScreen::addProduct(Product product, std::optional<ScanHit> hit)
{
    QPointer<SellScreen> self(this);
    // The copy stays in this coroutine's frame, so a setAddStep call during the wait cannot
    // replace the function being run.
    AddStep step = m_addStep;
    // A refusal of the cart (a quantity too large, a sale being issued) is
    // told to the cashier, not lost in the background.
    std::optional<std::optional<CartLine>> added = co_await guard(this, step(this, std::move(product), std::move(hit)));
    // There are two levels of "nothing": the outer optional is empty when guard stopped a refusal,
    // the inner one when the step ended without a line. Both come out as nullopt, and only a real
    // line moves the selection.
    std::optional<CartLine> line = added ? std::move(*added) : std::nullopt;
    if (line && self) {
        self->m_selectedKey = line->key;
        self->refreshLayout();
    }
    co_return line;
}

// The code is taken by value because the wedge's string is only lent to the callback, while this
// coroutine can wait on a dialog. A hit is added to the cart, a partial match only filters the
// lists, and a complete miss leads to the new-product dialog or a notice.
QCoro::Task<void> SellScreen::scan(QString code)
{
    QPointer<SellScreen> self(this);
    std::optional<ScanHit> hit = controller().catalog().lookup(code);
    if (hit) {
        // Copied out first: hit is moved in the same call, and the order in which arguments are
        // evaluated is not fixed.
        Product product = hit->product;
        // The result is not looked at, so the search is cleared even when the cart took nothing.
        co_await addProduct(std::move(product), std::move(hit));
        if (self)
            self->clearSearch();
        co_return;
    }
    // A miss: the lists show what partly matches the code.
    m_search->setText(code);
    setQuery(code);
    if (!controller().catalog().search(code).isEmpty())
        co_return;
    // Nothing matches at all: once the cashier has been offered the new
    // product (or told), the code leaves the search field, so the next scan
    // or search does not run on after it.
    PosController& c = controller();
    // Offering a new product needs a signed-in session, the permission and a connection. If one is
    // lacking, the cashier gets the notice below.
    if (c.session() && c.session()->can(QStringLiteral("products.manage")) && c.online()) {
        co_await quickProductDialog(this, code);
        if (self)
            self->clearSearch();
        co_return;
    }
    showPosInfo(this, t1ui::t1TrFill(this, QStringLiteral("ما لقينا منتج بالباركود {0}"),
                                     QStringLiteral("No product with barcode {0}"), {code}));
    clearSearch();
}

namespace {

// The emptiness test is needed because all_of is true for an empty range. isDigit accepts any
// Unicode decimal digit, so Arabic-Indic digits count too; "12 34" and "A12" do not.
bool looksLikeBarcode(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

QCoro::Task<void> SellScreen::submitSearch(QString text)
{
    const QString code = text.trimmed();
    if (code.isEmpty())
        co_return;
    const Catalog& catalog = controller().catalog();
    // An exact code goes first, even if a text search for the same characters would find several
    // products.
    if (catalog.lookup(code)) {
        co_await scan(code);
        co_return;
    }
    const QList<Product> found = catalog.search(code);
    // A barcode typed and entered that matches nothing at all is a scan that
    // missed: the cashier is told (or offered to make the product) as when
    // the scanner sent it. Only digits make a barcode: words (or a code with
    // words run on after it) are a search, and their empty list says enough.
    if (found.isEmpty() && looksLikeBarcode(code)) {
        co_await scan(code);
        co_return;
    }
    // Only a single match is added. With several, the cashier picks from the filtered list; with
    // none, the text was words and the query stays as typed.
    if (found.size() != 1)
        co_return;
    QPointer<SellScreen> self(this);
    co_await addProduct(found.first());
    if (self)
        self->clearSearch();
}

// Puts the cursor back in the search field once the submit and its dialogs are over, ready for the
// next entry, provided the screen still exists and shows the field.
QCoro::Task<void> SellScreen::runSubmit(QString text)
{
    QPointer<SellScreen> self(this);
    co_await submitSearch(std::move(text));
    if (self && self->m_search->isVisible())
        self->m_search->input()->setFocus(Qt::OtherFocusReason);
}

} // namespace pos
