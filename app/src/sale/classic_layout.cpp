/*
 * Builds the classic sell screen, with a stacked work area beside a side panel of customer card,
 * action tiles and totals. refresh() compares catalog and language with those last shown, rebuilds
 * the cart table on a language change, then hands over to refreshWorkArea() and refreshActs(). The
 * work area shows search results while a query is set, an empty-catalog page when there are no
 * products, and the cart table otherwise. Cart changes take a shorter path that updates just the
 * table and the tiles. Pages of the stack are replaced by adding the new one, removing the old one
 * and passing it to retire().
 */
#include "sale/classic_layout.h"

#include "pos_controller/pos_controller.h"
#include "retail/quick_product_dialog.h"
#include "retail/sale_options.h"
#include "retail/salesperson_sheet.h"
#include "sale/action_grid.h"
#include "sale/cart_table.h"
#include "sale/customer_card.h"
#include "sale/drawer_dialog.h"
#include "sale/layout_actions.h"
#include "sale/layout_figures.h"
#include "sale/product_tiles.h"
#include "sale/sheets.h"
#include "sale/totals_block.h"
#include "sell/cart.h"
#include "sell/catalog.h"
#include "ui/common/pos_card.h"

#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr char16_t kProductIcon = 0xE1A1;
constexpr char16_t kSearchIcon = 0xE8B6;
// Materials Symbols glyphs of the fifteen tiles.
constexpr char16_t kHold = 0xE034;
constexpr char16_t kRecall = 0xE889;
constexpr char16_t kRefund = 0xE860;
constexpr char16_t kDiscount = 0xF05B;
constexpr char16_t kCredit = 0xE870;
constexpr char16_t kQty = 0xEAC7;
constexpr char16_t kGift = 0xE8B1;
constexpr char16_t kPrice = 0xE54E;
constexpr char16_t kReprint = 0xE8AD;
constexpr char16_t kQuick = 0xE146;
constexpr char16_t kSalesperson = 0xE7FD;
constexpr char16_t kQuote = 0xF1B6;
constexpr char16_t kB2b = 0xE0AF;
constexpr char16_t kDrawer = 0xF17E;
constexpr char16_t kCamera = 0xE412;

// Returns the action when enabled and an empty function otherwise; the tile grid gets no separate
// enabled flag, so the empty function is what marks a tile as unavailable.
std::function<void()> when(bool enabled, std::function<void()> action)
{
    return enabled ? std::move(action) : std::function<void()>();
}

} // namespace

// Creates the widgets in layout order and calls refresh() last, because refresh() and its helpers
// use m_table, m_tableCard, m_totals and m_acts without null checks.
ClassicLayout::ClassicLayout(SellView& view, QWidget* parent)
    : SellLayout(parent)
    , m_view(view)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    auto* work = new QWidget(this);
    auto* workColumn = new QVBoxLayout(work);
    workColumn->setContentsMargins(0, 0, 0, 0);
    workColumn->setSpacing(12);
    // The view owns the choice of search field and hands the same role to each layout; adding it
    // to the column makes it a child of this work area.
    QWidget* search = m_view.searchField();
    workColumn->addWidget(search);
    // The field may come from a layout that was hidden with it.
    search->show();
    m_work = new QStackedWidget(work);
    m_results_list = new ProductTiles(ProductTiles::Form::list, m_work);
    m_results_list->setObjectName(QStringLiteral("sell-results"));
    m_work->addWidget(m_results_list);
    // A blank page to start with, so that showResults() has a page to take out the first time a
    // search finds nothing.
    m_noResults = new QWidget(m_work);
    m_work->addWidget(m_noResults);
    m_table = new CartTable(m_view, m_work);
    m_tableCard = new PosCard(m_table, 0, std::nullopt, std::nullopt, m_work);
    m_work->addWidget(m_tableCard);
    // The stretch of 1 gives the stack the height left over by the search field.
    workColumn->addWidget(m_work, 1);
    row->addWidget(work, 1);

    m_side = new QWidget(this);
    m_side->setObjectName(QStringLiteral("sell-side"));
    auto* side = new QVBoxLayout(m_side);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(12);
    m_customer = new CustomerCard(m_view.controller(), [this] { openCustomerSheet(m_view); }, m_side);
    side->addWidget(m_customer);
    m_acts = new ActionGrid(m_side);
    side->addWidget(m_acts);
    // The stretch takes up the spare height, which keeps the totals and Pay at the bottom of the
    // panel.
    side->addStretch(1);
    m_totals = new TotalsBlock(m_view.controller(), [this] { m_view.pay(); }, m_side);
    side->addWidget(m_totals);
    row->addWidget(m_side);

    // The lambda reads m_table when the signal arrives, so it follows the replacement made on a
    // language change. The visible page is left alone: results carry no cart quantities, so adding
    // a product need not disturb them.
    connect(&m_view.controller().cart(), &Cart::changed, this, [this] {
        m_table->refresh();
        refreshActs();
    });
    refresh();
}

// Safe to call repeatedly: the comparisons with m_catalog and m_language decide how much is
// rebuilt. The result is passed on as the force flag, which makes showResults() search again even
// for an unchanged query.
void ClassicLayout::refresh()
{
    const Catalog& catalog = m_view.controller().catalog();
    // The direction is part of the key, so the same language in the other direction counts as a
    // change: "ar" and "ar-rtl" differ.
    const QString language = t1ui::t1Format(this).language() + QLatin1String(isRightToLeft() ? "-rtl" : "");
    // Copies of a catalog share its data; a new catalog has data of its own.
    const bool catalogChanged = !m_catalog || !m_catalog->sameAs(catalog) || language != m_language;
    // m_language is empty on the first run, from the constructor, so the table made a moment
    // earlier is not built twice.
    const bool languageChanged = language != m_language && !m_language.isEmpty();
    // Stored only after both comparisons; earlier, the new values would be compared with
    // themselves and no change would be found.
    m_catalog = catalog;
    m_language = language;
    // Both members must point to the new widgets before refreshWorkArea() runs, since it refreshes
    // m_table and shows m_tableCard.
    if (languageChanged) {
        // The table's header is written in the language it was made in.
        auto* table = new CartTable(m_view, m_work);
        auto* card = new PosCard(table, 0, std::nullopt, std::nullopt, m_work);
        m_work->addWidget(card);
        m_work->removeWidget(m_tableCard);
        retire(m_tableCard);
        m_tableCard = card;
        m_table = table;
    }
    m_totals->setPayLabel(t1ui::t1Tr(this, QStringLiteral("الدفع · F12"), QStringLiteral("Pay · F12")));
    refreshWorkArea(catalogChanged);
    refreshActs();
}

// Picks the page in a fixed order: a typed query wins even over an empty catalog, then the
// empty-catalog page, then the cart table.
void ClassicLayout::refreshWorkArea(bool force)
{
    PosController& controller = m_view.controller();
    if (!m_view.query().isEmpty()) {
        showResults(force);
        return;
    }
    // Forgets the last query, so typing the same text again after clearing the field runs a new
    // search instead of reusing the old results.
    m_resultsQuery.reset();
    if (controller.catalog().isEmpty()) {
        // The page is made for one online state, so it is kept until that state flips; the unset
        // optional differs from both true and false.
        if (!m_emptyCatalog || m_emptyCatalogOnline != controller.online()) {
            if (m_emptyCatalog) {
                m_work->removeWidget(m_emptyCatalog);
                retire(m_emptyCatalog);
            }
            m_emptyCatalog = m_view.emptyCatalog(m_work);
            m_emptyCatalogOnline = controller.online();
            m_work->addWidget(m_emptyCatalog);
        }
        m_work->setCurrentWidget(m_emptyCatalog);
        return;
    }
    m_table->refresh();
    m_work->setCurrentWidget(m_tableCard);
}

// Searches only when forced or when the text differs from m_resultsQuery; otherwise it just brings
// the page for the existing results to the front.
void ClassicLayout::showResults(bool force)
{
    const QString& query = m_view.query();
    if (force || m_resultsQuery != query) {
        m_resultsQuery = query;
        m_results = m_view.controller().catalog().search(query, std::nullopt, 60);
        const bool ar = t1ui::t1IsAr(this);
        QList<t1ui::T1ProductGridItem> items;
        items.reserve(m_results.size());
        for (const Product& product : std::as_const(m_results)) {
            t1ui::T1ProductCardArgs args;
            args.name = product.name(ar);
            args.price = product.salePrice;
            args.variant = t1ui::T1ProductCardVariant::list;
            // The icon of a product that is not weighed, for every result.
            args.icon = kProductIcon;
            // Stays 0 whatever the cart holds, which is why a cart change does not have to rebuild
            // the results.
            args.quantityInCart = 0;
            // The first barcode stands for the product, with the SKU as fallback: barcodes 111 and
            // 222 show 111, no barcodes and SKU A7 show A7.
            args.code = product.barcodes.isEmpty() ? product.sku : product.barcodes.first().code;
            // The product is captured by value, so the tap does not depend on m_results, which the
            // next search overwrites.
            args.onTap = [this, product] { addResult(m_view, product); };
            items.append({QStringLiteral("result-") + product.id, args});
        }
        m_results_list->setItems(items);
        // The title quotes the query, so the page is made anew for each search that finds nothing.
        // A search with results leaves the previous page in the stack, unshown.
        if (m_results.isEmpty()) {
            t1ui::T1EmptyStateArgs args;
            args.icon = kSearchIcon;
            args.title = t1ui::t1Tr(this, QStringLiteral("ما فيه نتائج لـ «") + query + QStringLiteral("»"),
                                    QStringLiteral("No results for \"") + query + QStringLiteral("\""));
            args.compact = true;
            args.framed = true;
            auto* holder = new QWidget(m_work);
            auto* layout = new QVBoxLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* empty = new t1ui::T1EmptyState(args, holder);
            empty->setObjectName(QStringLiteral("no-results"));
            layout->addWidget(empty);
            // Holds the message at the top of the page instead of letting it spread over the full
            // height.
            layout->addStretch(1);
            m_work->addWidget(holder);
            m_work->removeWidget(m_noResults);
            retire(m_noResults);
            m_noResults = holder;
        }
    }
    m_work->setCurrentWidget(m_results.isEmpty() ? m_noResults : static_cast<QWidget*>(m_results_list));
}

// Rebuilds the full tile list from the cart, session and online state as they are now, since
// labels and availability both depend on them. Anything new that affects a tile must also lead to
// a call here.
void ClassicLayout::refreshActs()
{
    PosController& controller = m_view.controller();
    Cart& cart = controller.cart();
    const bool hasLines = !cart.isEmpty();
    const std::optional<CashierSession>& session = controller.session();
    // Without a session both permissions are false, so refund and on-account are unavailable until
    // a cashier is signed in.
    const bool mayRefund = session && session->can(QStringLiteral("pos.refund"));
    const bool mayCredit = session && session->can(QStringLiteral("pos.credit_sale"));
    QWidget* screen = m_view.screen();
    // The lambdas capture this reference, which is bound to the SellView itself, so they remain
    // valid after this method returns for as long as the view lives.
    SellView& view = m_view;
    const std::optional<QString>& salesperson = cart.salespersonName();
    const bool standard = cart.invoiceSubtype() == QLatin1String("standard");
    QList<Act> acts{
        {QStringLiteral("hold"), kHold, t1ui::t1Tr(this, QStringLiteral("تعليق"), QStringLiteral("Hold")),
         when(hasLines, [&view] { view.hold(); })},
        {QStringLiteral("recall"), kRecall, t1ui::t1Tr(this, QStringLiteral("استرجاع فاتورة"), QStringLiteral("Recall order")),
         [screen] { startDialog(heldSheet(screen), QStringLiteral("held orders")); }},
        {QStringLiteral("refund"), kRefund, t1ui::t1Tr(this, QStringLiteral("مرتجع"), QStringLiteral("Refund")),
         when(mayRefund, [&view] { openRefund(view); })},
        // The selected line when it is still in the cart, else the whole cart.
        {QStringLiteral("discount"), kDiscount, t1ui::t1Tr(this, QStringLiteral("خصم"), QStringLiteral("Discount")),
         when(hasLines,
              [&view] {
                  // The selection is read at the tap, not when the tile is built, so selecting
                  // another row needs no new tile list.
                  const std::optional<QString>& key = view.selectedKey();
                  view.discount(key ? view.controller().cart().line(*key) : std::nullopt);
              })},
        {QStringLiteral("credit"), kCredit, t1ui::t1Tr(this, QStringLiteral("آجل"), QStringLiteral("On account")),
         when(mayCredit, [&view] { openCustomerSheet(view); })},
        {QStringLiteral("qty"), kQty, t1ui::t1Tr(this, QStringLiteral("الكمية"), QStringLiteral("Quantity")),
         when(hasLines, [&view] { view.qty(); })},
        {QStringLiteral("gift"), kGift, t1ui::t1Tr(this, QStringLiteral("إيصال هدية"), QStringLiteral("Gift receipt")),
         [&view] { view.giftLast(); }},
        {QStringLiteral("price"), kPrice, t1ui::t1Tr(this, QStringLiteral("استعلام سعر"), QStringLiteral("Price check")),
         [&view] { view.priceCheck(); }},
        {QStringLiteral("reprint"), kReprint, t1ui::t1Tr(this, QStringLiteral("إعادة طباعة"), QStringLiteral("Reprint")),
         [&view] { startDialog(receiptsSheet(view.screen(), view.printer()), QStringLiteral("receipts")); }},
        {QStringLiteral("quick"), kQuick, t1ui::t1Tr(this, QStringLiteral("منتج سريع"), QStringLiteral("Quick item")),
         [screen] { startDialog(quickProductDialog(screen), QStringLiteral("quick product")); }},
        {QStringLiteral("salesperson"), kSalesperson,
         salesperson && !salesperson->isEmpty() ? *salesperson
                                                : t1ui::t1Tr(this, QStringLiteral("البائع"), QStringLiteral("Salesperson")),
         [screen] { startDialog(salespersonSheet(screen), QStringLiteral("salesperson")); }},
        {QStringLiteral("quote"), kQuote, t1ui::t1Tr(this, QStringLiteral("عرض سعر"), QStringLiteral("Quote")),
         when(controller.online(),
              [screen] {
                  // The wrapper awaits quoteDialog() and drops its result to give a Task<void>.
                  // The screen is passed as a parameter because a coroutine copies parameters into
                  // its frame, whereas captures would vanish with the temporary lambda.
                  startDialog([](QWidget* on) -> QCoro::Task<void> { co_await quoteDialog(on); }(screen),
                              QStringLiteral("quote"));
              })},
        {QStringLiteral("b2b"), kB2b,
         standard ? t1ui::t1Tr(this, QStringLiteral("فاتورة منشأة ✓"), QStringLiteral("B2B invoice ✓"))
                  : t1ui::t1Tr(this, QStringLiteral("فاتورة منشأة"), QStringLiteral("B2B invoice")),
         when(hasLines, [screen] { toggleStandardInvoice(screen); })},
        {QStringLiteral("drawer"), kDrawer, t1ui::t1Tr(this, QStringLiteral("الدرج"), QStringLiteral("Drawer")),
         [screen] { startDialog(drawerDialog(screen), QStringLiteral("drawer")); }},
        // No camera scanner on this platform: the tile is never enabled.
        {QStringLiteral("camera"), kCamera, t1ui::t1Tr(this, QStringLiteral("مسح بالكاميرا"), QStringLiteral("Camera scan")), {}},
    };
    m_acts->setActs(acts);
}

void ClassicLayout::resizeEvent(QResizeEvent* event)
{
    SellLayout::resizeEvent(event);
    // The panel takes 34% of the width, kept within 340 to 660: a width of 1366 gives 464, 900
    // gives 306 and is raised to 340, and 2000 gives 680 and is cut to 660.
    m_side->setFixedWidth(std::clamp(int(width() * 0.34), 340, 660));
}

void ClassicLayout::changeEvent(QEvent* event)
{
    SellLayout::changeEvent(event);
    // Direction is checked as well as locale because both go into the key that refresh() compares.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        refresh();
}

} // namespace pos
