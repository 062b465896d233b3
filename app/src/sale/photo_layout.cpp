/*
 * Puts a selling screen together from a category bar, a product area and an order column, and
 * keeps each in step with the catalog, the cart and the view's search and category. The
 * constructor makes the widgets mostly without texts; refresh() then fills them, and a change in
 * the cart refills only the order, the product counts and the action tiles. Each part remembers
 * what it last showed and returns early when that still holds, so a remembered value must be
 * updated together with its widget. Taps are passed on to the SellView or to the sheet and refund
 * functions, not handled here.
 */
#include "sale/photo_layout.h"

#include "pos_controller/pos_controller.h"
#include "sale/layout_actions.h"
#include "sale/layout_figures.h"
#include "sale/order_lines.h"
#include "sale/product_tiles.h"
#include "sale/small_act.h"
#include "sell/cart.h"
#include "sell/catalog.h"
#include "ui/common/pos_card.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/pos/t1_category_bar.h"
#include "t1_ui/pos/t1_order_line.h"
#include "t1_ui/pos/t1_order_panel.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pos {

namespace {

// These values lie in Unicode's private use area, so they show as pictures only in a font that
// draws icons at these points.
constexpr char16_t kCategoryIcon = 0xE574;
constexpr char16_t kProductIcon = 0xE1A1;
constexpr char16_t kCameraIcon = 0xE412;
constexpr char16_t kHoldIcon = 0xE034;
constexpr char16_t kDiscountIcon = 0xF05B;
constexpr char16_t kRefundIcon = 0xE860;
constexpr char16_t kVoidIcon = 0xE5C9;

} // namespace

// Widgets come first, then the cart connection, then refresh(), which reads nearly every widget
// made here. The order column gets its width in resizeEvent, because it depends on the width of
// the whole layout.
PhotoLayout::PhotoLayout(SellView& view, QWidget* parent)
    : SellLayout(parent)
    , m_view(view)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    m_categories = new t1ui::T1CategoryBar(t1ui::T1CategoryBarArgs{}, this);
    m_categories->setObjectName(QStringLiteral("sell-categories"));
    m_categories->setFixedWidth(128);
    row->addWidget(m_categories);

    auto* productArea = new QWidget(this);
    auto* column = new QVBoxLayout(productArea);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(10);
    QWidget* search = m_view.searchField(
        t1ui::t1Tr(this, QStringLiteral("ابحث أو امسح الباركود"), QStringLiteral("Search or scan a barcode")));
    searchRow->addWidget(search, 1);
    // The field may come from a layout that was hidden with it.
    search->show();
    // Scanning with a camera is not offered on this platform: the button
    // stays, without an action, so it shows disabled.
    m_camera = new t1ui::T1Button(QString(), {}, t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::pos, productArea);
    m_camera->setObjectName(QStringLiteral("camera-scan"));
    m_camera->setIcon(kCameraIcon);
    searchRow->addWidget(m_camera);
    column->addLayout(searchRow);
    m_area = new QStackedWidget(productArea);
    m_grid = new ProductTiles(ProductTiles::Form::grid, m_area);
    m_grid->setObjectName(QStringLiteral("sell-products"));
    m_area->addWidget(m_grid);
    // A blank page stands in at first, so refreshProducts can treat m_noProducts as an existing
    // page to replace whenever a list comes out empty.
    m_noProducts = new QWidget(m_area);
    m_area->addWidget(m_noProducts);
    column->addWidget(m_area, 1);
    row->addWidget(productArea, 1);

    auto* orderBody = new QWidget;
    auto* orderLayout = new QVBoxLayout(orderBody);
    orderLayout->setContentsMargins(0, 0, 0, 0);
    orderLayout->setSpacing(10);
    m_panel = new t1ui::T1OrderPanel(t1ui::T1OrderPanelArgs{}, orderBody);
    m_panel->setObjectName(QStringLiteral("sell-order"));
    orderLayout->addWidget(m_panel, 1);
    auto* tiles = new QHBoxLayout;
    tiles->setContentsMargins(8, 0, 8, 8);
    tiles->setSpacing(8);
    // The tiles start with an icon only. refreshTiles gives them label and action, and passes the
    // icon back in from the tile itself.
    m_hold = new SmallAct(QStringLiteral("hold"), kHoldIcon, QString(), {}, orderBody);
    m_discount = new SmallAct(QStringLiteral("discount"), kDiscountIcon, QString(), {}, orderBody);
    m_refund = new SmallAct(QStringLiteral("refund"), kRefundIcon, QString(), {}, orderBody);
    m_void = new SmallAct(QStringLiteral("void"), kVoidIcon, QString(), {}, orderBody);
    for (SmallAct* tile : {m_hold, m_discount, m_refund, m_void})
        tiles->addWidget(tile, 1);
    orderLayout->addLayout(tiles);
    m_orderColumn = new PosCard(orderBody, 0, std::nullopt, std::nullopt, this);
    m_orderColumn->setObjectName(QStringLiteral("sell-order-column"));
    row->addWidget(m_orderColumn);

    // The category bar is left out because nothing it shows comes from the cart. With false
    // passed, the order and the product list are compared with what is shown instead of being
    // rebuilt.
    connect(&m_view.controller().cart(), &Cart::changed, this, [this] { refreshOrder(false); refreshProducts(false); refreshTiles(); });
    refresh();
}

// One flag stands for a new catalog, a new language or a new direction, since each of them makes
// the shown texts stale. It is true on the first call, when m_catalog is still empty, so the
// constructor's refresh fills everything.
void PhotoLayout::refresh()
{
    const Catalog& catalog = m_view.controller().catalog();
    // The direction is part of the key, so a switch of direction alone also counts as a change:
    // "ar" laid out right to left becomes "ar-rtl".
    const QString language = t1ui::t1Format(this).language() + QLatin1String(isRightToLeft() ? "-rtl" : "");
    // Copies of a catalog share its data; a new catalog has data of its own.
    const bool catalogChanged = !m_catalog || !m_catalog->sameAs(catalog) || language != m_language;
    // Stored only after the comparison above; storing earlier would make each catalog look like
    // the one already shown.
    m_catalog = catalog;
    m_language = language;
    if (catalogChanged) {
        const QString camera = t1ui::t1Tr(this, QStringLiteral("مسح بالكاميرا"), QStringLiteral("Camera scan"));
        m_camera->setLabel(camera);
        m_camera->setTooltip(camera);
    }
    refreshCategories(catalogChanged);
    refreshProducts(catalogChanged);
    refreshOrder(catalogChanged);
    refreshTiles();
}

void PhotoLayout::refreshCategories(bool catalogChanged)
{
    // An empty selection is a valid state and also the initial value of m_shownCategory.
    // m_categoriesShown tells "filled with nothing selected" from "not filled yet".
    const std::optional<QString>& selected = m_view.categoryId();
    if (!catalogChanged && m_categoriesShown && selected == m_shownCategory)
        return;
    const Catalog& catalog = m_view.controller().catalog();
    t1ui::T1CategoryBarArgs args;
    for (const Category& category : catalog.categories())
        args.categories.append({category.id, displayName(this, category.nameAr, category.nameEn), kCategoryIcon, std::nullopt});
    args.selectedId = selected;
    args.onSelect = [this](const std::optional<QString>& id) { m_view.setCategoryId(id); };
    args.axis = t1ui::T1CategoryBarAxis::vertical;
    args.showAll = true;
    args.totalCount = int(catalog.productCount());
    args.tileWidth = 118;
    m_categories->setArgs(args);
    m_shownCategory = selected;
    m_categoriesShown = true;
}

// Works at two levels: a new list replaces all cards through setItems, while a mere change of cart
// counts refills single cards through setItem. m_inCart holds the counts the cards show and is the
// base for the next comparison.
void PhotoLayout::refreshProducts(bool catalogChanged)
{
    PosController& controller = m_view.controller();
    const Catalog& catalog = controller.catalog();
    // Has to run before m_listed is read below: it clears that flag when the empty catalog page is
    // involved, which forces the list to be searched and shown again.
    showProductArea();
    if (catalog.isEmpty())
        return;
    // The category narrows the list only while nothing is typed.
    const QString& query = m_view.query();
    const std::optional<QString> category = query.isEmpty() ? m_view.categoryId() : std::nullopt;
    // The search runs again only when one of its inputs changed. The category compared is the
    // effective one, so choosing another category while text is typed does not count as a change.
    const bool listChanged = catalogChanged || !m_listed || query != m_listQuery || category != m_listCategory;
    if (listChanged) {
        m_products = catalog.search(query, category);
        m_listQuery = query;
        m_listCategory = category;
        m_listed = true;
        m_area->setCurrentWidget(m_products.isEmpty() ? m_noProducts : static_cast<QWidget*>(m_grid));
        if (m_products.isEmpty()) {
            // The empty state is made for the texts of now.
            QWidget* old = m_noProducts;
            t1ui::T1EmptyStateArgs args;
            args.icon = kProductIcon;
            args.title = t1ui::t1Tr(this, QStringLiteral("ما فيه منتجات هنا"), QStringLiteral("No products here"));
            args.compact = true;
            args.framed = true;
            // The new page is added and made current before the old one is taken out. Removing the
            // current page first would make the stack switch to some other page in between.
            auto* holder = new QWidget(m_area);
            auto* holderLayout = new QVBoxLayout(holder);
            holderLayout->setContentsMargins(0, 0, 0, 0);
            auto* empty = new t1ui::T1EmptyState(args, holder);
            empty->setObjectName(QStringLiteral("no-products"));
            holderLayout->addWidget(empty);
            holderLayout->addStretch(1);
            m_noProducts = holder;
            m_area->addWidget(holder);
            m_area->setCurrentWidget(holder);
            m_area->removeWidget(old);
            retire(old);
        }
    }
    const QHash<QString, int> inCart = quantitiesInCart(controller.cart().lines());
    if (!listChanged && inCart == m_inCart)
        return;
    const bool ar = t1ui::t1IsAr(this);
    if (listChanged) {
        // The index holds positions in the previous list, so it must go with it. It is built again
        // only when a cart change needs it.
        m_productIndex.clear();
        m_inCart = inCart;
        m_grid->setItems(productItems(m_view, m_products, inCart, t1ui::T1ProductCardVariant::grid, ar));
        return;
    }
    // A cart change refills only the products whose count in the cart
    // changed, never the whole list.
    if (m_productIndex.isEmpty()) {
        // A multi hash keeps each position when the same product id stands in the list more than
        // once, so all its cards get the new count.
        m_productIndex.reserve(m_products.size());
        for (int i = 0; i < m_products.size(); ++i)
            m_productIndex.insert(m_products[i].id, i);
    }
    // Two passes are needed, as a product can also leave the cart. With A:2, B:1 shown and A:3,
    // C:1 in the cart, the first pass finds A (2 to 3) and C (a missing id reads as 0, now 1), and
    // the second finds B, which is gone.
    QSet<QString> changed;
    for (auto it = inCart.cbegin(); it != inCart.cend(); ++it) {
        if (m_inCart.value(it.key()) != it.value())
            changed.insert(it.key());
    }
    for (auto it = m_inCart.cbegin(); it != m_inCart.cend(); ++it) {
        if (!inCart.contains(it.key()))
            changed.insert(it.key());
    }
    // Replaced only after both passes, which compare against the old counts.
    m_inCart = inCart;
    for (const QString& id : std::as_const(changed)) {
        // Entries with equal keys follow one another in the hash, so the walk ends at the first
        // other key. An id that is in the cart but not in the current list gives no step at all.
        for (auto at = m_productIndex.constFind(id); at != m_productIndex.cend() && at.key() == id; ++at) {
            const QList<t1ui::T1ProductGridItem> item
                = productItems(m_view, {m_products[at.value()]}, inCart, t1ui::T1ProductCardVariant::grid, ar);
            m_grid->setItem(at.value(), item.first());
        }
    }
}

// Shows the view's empty catalog page while the catalog has no products, and removes it once there
// are some. It does not pick the page that follows; clearing m_listed makes refreshProducts do
// that.
void PhotoLayout::showProductArea()
{
    PosController& controller = m_view.controller();
    const bool empty = controller.catalog().isEmpty();
    if (!empty) {
        if (m_emptyCatalog) {
            m_area->removeWidget(m_emptyCatalog);
            retire(m_emptyCatalog);
            m_emptyCatalog = nullptr;
            m_emptyCatalogOnline.reset();
            m_listed = false;
        }
        return;
    }
    m_listed = false;
    // The page is made for one connection state and is replaced when the till goes online or
    // offline. In between, the same page stays.
    if (!m_emptyCatalog || m_emptyCatalogOnline != controller.online()) {
        if (m_emptyCatalog) {
            m_area->removeWidget(m_emptyCatalog);
            retire(m_emptyCatalog);
        }
        m_emptyCatalog = m_view.emptyCatalog(m_area);
        m_emptyCatalogOnline = controller.online();
        m_area->addWidget(m_emptyCatalog);
    }
    m_area->setCurrentWidget(m_emptyCatalog);
}

// With force the rows are all made anew, as a new language needs; without it they are reused by
// line key. The panel receives the full list of rows in cart order each time.
void PhotoLayout::refreshOrder(bool force)
{
    PosController& controller = m_view.controller();
    Cart& cart = controller.cart();
    // The cart's revision tells whether anything the panel shows changed, so
    // a tick (or the second refresh of one scan) that changed nothing in the
    // cart leaves the panel alone.
    if (!force && m_orderShown && *m_orderShown == cart.revision())
        return;
    m_orderShown = cart.revision();
    t1ui::T1OrderPanelArgs args;
    // A line the panel already shows is kept, and refilled only when it
    // shows something new: a scan adds one row and repaints that row and the
    // totals, not the whole list. The panel frees the rows it is not given.
    QHash<QString, QPointer<t1ui::T1OrderLine>> rows;
    // The line this change added or changed (the last such in cart order, or
    // the selected one among them): marked and scrolled into view.
    std::optional<QString> touched;
    const std::optional<QString>& selected = m_view.selectedKey();
    for (const CartLine& line : cart.lines()) {
        // Looked up apart from the row itself, so a forced rebuild, which makes new rows for known
        // lines, does not count them all as just added.
        const bool known = m_orderRows.contains(line.key);
        QPointer<t1ui::T1OrderLine> row = force ? nullptr : m_orderRows.value(line.key);
        t1ui::T1OrderLineArgs lineArgs = orderLineArgs(m_view, line, OrderLineUse::panel, nullptr);
        bool changed = !known;
        if (!row) {
            // Made inside the panel's list, so its texts are worded for the
            // screen once and the panel places it without moving it to a
            // new parent.
            row = new t1ui::T1OrderLine(lineArgs, m_panel->linesParent());
            row->setObjectName(QStringLiteral("order-line-") + line.key);
        } else if (!sameOrderLineLook(row->args(), lineArgs)) {
            // Only a new quantity or total marks the line as touched. Any other difference in look
            // refills the row without moving the mark or the scroll position.
            changed = changed || row->args().quantity != lineArgs.quantity || row->args().lineTotal != lineArgs.lineTotal
                      || row->args().quantityText != lineArgs.quantityText;
            row->setArgs(lineArgs);
        }
        // A later line replaces an earlier one until the selected line is taken. If A, B and C
        // changed and B is selected, touched goes from A to B and stays there.
        if (changed && !(touched && selected && *touched == *selected))
            touched = line.key;
        rows.insert(line.key, row);
        args.lines.append(row.data());
    }
    // Lines no longer in the cart drop out here. The map holds guarded pointers, so a row the
    // panel frees reads as null instead of dangling.
    m_orderRows = rows;
    if (touched)
        m_markedLine = touched;
    // When nothing was touched the earlier mark stays. If the marked line has left the cart, no
    // key matches and no row is marked.
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        it.value()->setMarked(m_markedLine && it.key() == *m_markedLine);
    args.totals = orderTotalsOf(cart);
    // A cart without a number of its own shows the controller's next one, so the panel has a
    // number to show in either case.
    const qint64 number = cart.orderNo() ? *cart.orderNo() : controller.nextOrderNo();
    args.orderNumber = QString::number(number);
    if (const std::optional<Customer>& customer = cart.customer()) {
        const QString name = displayName(this, customer->nameAr, customer->nameEn);
        args.subtitle = name;
        args.customerName = name;
    }
    args.onCustomer = [this] { openCustomerSheet(m_view); };
    args.payLabel = t1ui::t1Tr(this, QStringLiteral("الدفع"), QStringLiteral("Pay"));
    if (!cart.isEmpty())
        args.onPay = [this] { m_view.pay(); };
    args.busy = false;
    m_panel->setArgs(args);
    // Comes after setArgs, which gives the panel its current rows; a row made in this pass is not
    // in the panel's list before that.
    if (touched)
        m_panel->showLine(rows.value(*touched));
}

// Sets labels and actions together, so both follow a change of language. Discount and void need a
// line in the cart, and refund needs a session with the "pos.refund" right; otherwise they get an
// empty function. Hold keeps its action even with an empty cart.
void PhotoLayout::refreshTiles()
{
    PosController& controller = m_view.controller();
    const bool hasLines = !controller.cart().isEmpty();
    const bool mayRefund = controller.session() && controller.session()->can(QStringLiteral("pos.refund"));
    m_hold->setAct(m_hold->icon(), t1ui::t1Tr(this, QStringLiteral("تعليق"), QStringLiteral("Hold")),
                   [this] { m_view.hold(); });
    m_discount->setAct(m_discount->icon(), t1ui::t1Tr(this, QStringLiteral("خصم"), QStringLiteral("Discount")),
                       hasLines ? std::function<void()>([this] { m_view.discount(); }) : std::function<void()>());
    m_refund->setAct(m_refund->icon(), t1ui::t1Tr(this, QStringLiteral("مرتجع"), QStringLiteral("Refund")),
                     mayRefund ? std::function<void()>([this] { openRefund(m_view); }) : std::function<void()>());
    m_void->setAct(m_void->icon(), t1ui::t1Tr(this, QStringLiteral("إلغاء"), QStringLiteral("Void")),
                   hasLines ? std::function<void()>([this] { m_view.voidCart(); }) : std::function<void()>());
}

void PhotoLayout::resizeEvent(QResizeEvent* event)
{
    SellLayout::resizeEvent(event);
    // About a quarter of the width, kept between 320 and 420: a width of 1000 gives 240 and is
    // raised to 320, 1600 gives about 384, and 1920 gives 460 and is cut to 420.
    m_orderColumn->setFixedWidth(std::clamp(int(width() * 0.24), 320, 420));
}

void PhotoLayout::changeEvent(QEvent* event)
{
    SellLayout::changeEvent(event);
    // The language key in refresh() takes in both language and direction, so either event leads to
    // a full refill there.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        refresh();
}

} // namespace pos
