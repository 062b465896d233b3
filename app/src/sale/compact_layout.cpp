/*
 * Builds a single-column sell screen whose product list also tracks the quantities in the cart.
 * refresh() updates the category strip, then the products, then the pay bar, using the last shown
 * catalog, language and category to skip needless work. A cart change skips the strip and runs
 * only the last two steps. Query and category live in the SellView; this class keeps copies just
 * to detect changes.
 */
#include "sale/compact_layout.h"

#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "sale/cart_sheet.h"
#include "sale/layout_actions.h"
#include "sale/layout_figures.h"
#include "sale/product_tiles.h"
#include "sell/cart.h"
#include "sell/catalog.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/pos/t1_category_bar.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pos {

// The closing refresh() fills the still empty strip, list and pay button, so it has to come after
// all of them exist.
CompactLayout::CompactLayout(SellView& view, QWidget* parent)
    : SellLayout(parent)
    , m_view(view)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    QWidget* search = m_view.searchField(t1ui::t1Tr(this, QStringLiteral("ابحث أو امسح"), QStringLiteral("Search or scan")));
    column->addWidget(search);
    // The field may come from a layout that was hidden with it.
    search->show();
    m_categories = new t1ui::T1CategoryBar(t1ui::T1CategoryBarArgs{}, this);
    m_categories->setObjectName(QStringLiteral("sell-categories"));
    m_categories->setFixedHeight(52);
    column->addWidget(m_categories);
    m_area = new QStackedWidget(this);
    m_list = new ProductTiles(ProductTiles::Form::list, m_area);
    m_list->setObjectName(QStringLiteral("sell-products"));
    m_area->addWidget(m_list);
    // An empty product list shows nothing at all.
    m_blank = new QWidget(m_area);
    m_area->addWidget(m_blank);
    column->addWidget(m_area, 1);
    m_pay = new t1ui::T1Button(QString(), {}, t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::pos, this);
    m_pay->setObjectName(QStringLiteral("compact-pay"));
    m_pay->setExpand(true);
    column->addWidget(m_pay);

    // Passing false says the catalog is the same, so the search is reused and only changed
    // quantities cause the list to be refilled.
    connect(&m_view.controller().cart(), &Cart::changed, this, [this] {
        refreshProducts(false);
        refreshPayBar();
    });
    refresh();
}

// The first run always counts as a catalog change, because m_catalog is still unset.
void CompactLayout::refresh()
{
    const Catalog& catalog = m_view.controller().catalog();
    const QString language = t1ui::t1Format(this).language() + QLatin1String(isRightToLeft() ? "-rtl" : "");
    // Copies of a catalog share its data; a new catalog has data of its own.
    const bool catalogChanged = !m_catalog || !m_catalog->sameAs(catalog) || language != m_language;
    m_catalog = catalog;
    m_language = language;

    const std::optional<QString>& selected = m_view.categoryId();
    // Skipping the strip when nothing changed avoids resetting its arguments on each refresh, for
    // example while the cashier types a query.
    if (catalogChanged || !m_categoriesShown || selected != m_shownCategory) {
        t1ui::T1CategoryBarArgs args;
        for (const Category& category : catalog.categories())
            args.categories.append({category.id, displayName(this, category.nameAr, category.nameEn), 0, std::nullopt});
        args.selectedId = selected;
        // A tap only tells the view; the strip's selection and the list follow when refresh() next
        // reads categoryId().
        args.onSelect = [this](const std::optional<QString>& id) { m_view.setCategoryId(id); };
        args.axis = t1ui::T1CategoryBarAxis::horizontal;
        args.showAll = true;
        args.compact = true;
        m_categories->setArgs(args);
        m_categories->setVisible(!catalog.categories().isEmpty());
        m_shownCategory = selected;
        m_categoriesShown = true;
    }
    refreshProducts(catalogChanged);
    refreshPayBar();
}

// Works in two stages: the search runs again only if its inputs changed, and the tiles are
// refilled if the search ran or the cart quantities differ.
void CompactLayout::refreshProducts(bool catalogChanged)
{
    PosController& controller = m_view.controller();
    const Catalog& catalog = controller.catalog();
    if (catalog.isEmpty()) {
        // Marks the kept search as stale, so the list is searched afresh once the catalog has
        // products.
        m_listed = false;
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
        return;
    }
    // The page is dropped together with its online state, so a catalog that empties again gets a
    // new one.
    if (m_emptyCatalog) {
        m_area->removeWidget(m_emptyCatalog);
        retire(m_emptyCatalog);
        m_emptyCatalog = nullptr;
        m_emptyCatalogOnline.reset();
    }
    const QString& query = m_view.query();
    // A typed query searches across all categories. With "drinks" selected, typing "milk" passes
    // no category; clearing the text brings "drinks" back, as the view still holds it.
    const std::optional<QString> category = query.isEmpty() ? m_view.categoryId() : std::nullopt;
    const bool listChanged = catalogChanged || !m_listed || query != m_listQuery || category != m_listCategory;
    if (listChanged) {
        m_products = catalog.search(query, category);
        m_listQuery = query;
        m_listCategory = category;
        m_listed = true;
    }
    // Comes before the early return below, so the right page is in front even when the tiles need
    // no refill.
    m_area->setCurrentWidget(m_products.isEmpty() ? m_blank : static_cast<QWidget*>(m_list));
    const QHash<QString, int> inCart = quantitiesInCart(controller.cart().lines());
    // A cart change that leaves the quantities alone, such as a new customer, stops here and
    // leaves the tiles untouched.
    if (!listChanged && inCart == m_inCart)
        return;
    m_inCart = inCart;
    m_list->setItems(productItems(m_view, m_products, inCart, t1ui::T1ProductCardVariant::list, t1ui::t1IsAr(this)));
}

// The label and the press action are set together: an empty cart clears the action, and the first
// line added puts it back.
void CompactLayout::refreshPayBar()
{
    Cart& cart = m_view.controller().cart();
    if (cart.isEmpty()) {
        m_pay->setLabel(t1ui::t1Tr(this, QStringLiteral("السلة فاضية"), QStringLiteral("Cart is empty")));
        m_pay->setOnPressed({});
        return;
    }
    const CartTotals totals = cart.totals();
    const t1ui::T1Format format = t1ui::t1Format(this);
    const QString count = format.number(std::int64_t(itemCountOf(totals)));
    // The unformatted amount is the fallback: if money() throws, the button still shows the
    // payable total as the cart gave it.
    QString total = totals.doc.payable;
    try {
        total = format.money(totals.doc.payable);
    } catch (const std::exception&) {
    }
    // One item is counted in the singular.
    m_pay->setLabel(itemCountOf(totals) == 1
                        ? t1ui::t1TrFill(this, QStringLiteral("{0} أصناف · الدفع {1}"), QStringLiteral("{0} item · Pay {1}"),
                                         {count, total})
                        : t1ui::t1TrFill(this, QStringLiteral("{0} أصناف · الدفع {1}"), QStringLiteral("{0} items · Pay {1}"),
                                         {count, total}));
    m_pay->setOnPressed([this] { spawn(cartSheet(m_view), QStringLiteral("cart sheet")); });
}

void CompactLayout::changeEvent(QEvent* event)
{
    SellLayout::changeEvent(event);
    // A direction change alone also needs a refresh, as "-rtl" is part of the language key.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        refresh();
}

} // namespace pos
