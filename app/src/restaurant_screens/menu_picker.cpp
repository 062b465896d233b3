/*
 * Turns the catalog into the cards of the menu chooser: it searches by the typed query or the
 * chosen category, drops products not served at tables and hands one card per product left to
 * MenuResults. rebuild() renews the category chips and the results together, while setQuery(),
 * choose() and setInCart() renew the results at once. refreshResults() also decides whether the
 * stacked area shows the cards or an empty-state page, which m_empty tracks. Taps and long presses
 * start the host's actions as coroutines that hold their own action and product, so later
 * refreshes do not disturb them.
 */
#include "restaurant_screens/menu_picker.h"

#include "restaurant_screens/menu_results.h"
#include "restaurant_screens/nutrition_facts.h"
#include "restaurant_screens/rest_keys.h"

#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/menu_rules.h"
#include "restaurant/rest_order.h"
#include "restaurant/restaurant_controller.h"
#include "ui/common/guard.h"
#include "ui/common/pos_scope.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_status_badge.h"
#include "t1_ui/core/t1_format.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/forms/t1_search_field.h"
#include "t1_ui/pos/t1_category_bar.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

namespace pos {

namespace {

constexpr char16_t kMenuItemIcon = 0xE56C; // restaurant_menu
constexpr char16_t kCategoryIcon = 0xE574; // category
constexpr char16_t kEmptyMenuIcon = 0xE561; // restaurant
constexpr char16_t kNoMatchIcon = 0xE8B6; // search
constexpr char16_t kRefreshIcon = 0xE5D5; // refresh
constexpr int kSideWidth = 128;
constexpr int kBarHeight = 52;
// A category tile gets 128 - 2 * 6 - 1 = 115 of the column's width: both margins and the line come
// off. The constructor's margins and the tile width in refreshCategories() both rest on this and
// have to change together.
constexpr int kSideMargin = 6;

using Action = std::function<QCoro::Task<void>(Product)>;

// The side column of the categories, set off from the results by a line on
// its end side.
class SideColumn : public QWidget {
public:
    explicit SideColumn(QWidget* parent)
        : QWidget(parent)
    {
        setFixedWidth(kSideWidth);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int x = isRightToLeft() ? 0 : width() - 1;
        p.fillRect(QRect(x, 0, 1, height()), t1ui::t1c(this).border);
    }
};

// Runs the host's action for a product. The action is held by a shared
// pointer for as long as it runs, so its captures outlive the picker.
QCoro::Task<void> runAction(QPointer<QWidget> context, std::shared_ptr<const Action> action, Product product)
{
    if (!context)
        co_return;
    // The action is called through the pointer in this coroutine's own frame, because a coroutine
    // lambda reads its captures from the function object itself each time it resumes.
    co_await guard(context.data(), (*action)(std::move(product)));
}

// An ordinary catalog pull (only what changed since the last one); a
// refusal shows as a notice.
QCoro::Task<void> pullCatalog(QPointer<QWidget> context)
{
    if (context)
        co_await guard(context.data(), PosScope::of(context.data()).pullCatalog());
}

// The English name is optional, and an empty one counts as missing: an English screen then shows
// the Arabic name rather than a card without text.
QString nameOf(bool ar, const QString& nameAr, const std::optional<QString>& nameEn)
{
    if (ar || !nameEn || nameEn->isEmpty())
        return nameAr;
    return *nameEn;
}

} // namespace

MenuPicker::MenuPicker(MenuPickerArgs args, QWidget* parent)
    : RestaurantView(parent)
    , m_args(std::move(args))
{
    setObjectName(rest_keys::menuPicker);
    m_search = new t1ui::T1SearchField(QString(), [this](const QString& text) { setQuery(text); }, this);
    m_search->input()->setObjectName(rest_keys::menuSearch);
    m_categories = new t1ui::T1CategoryBar(t1ui::T1CategoryBarArgs{}, this);
    m_categories->setObjectName(rest_keys::menuCategories);
    m_area = new QStackedWidget(this);
    m_view = new MenuResults(m_area);
    m_view->setObjectName(rest_keys::menuResults);
    m_area->addWidget(m_view);

    auto* main = new QVBoxLayout;
    main->setContentsMargins(12, 12, 12, 12);
    main->setSpacing(10);
    main->addWidget(m_search);
    if (m_args.sideCategories) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* side = new SideColumn(this);
        auto* sideLayout = new QVBoxLayout(side);
        // The start side's margin matches the end side's with its line.
        sideLayout->setContentsMargins(kSideMargin, 8, kSideMargin + 1, 8);
        m_categories->setParent(side);
        sideLayout->addWidget(m_categories);
        row->addWidget(side);
        row->addLayout(main, 1);
    } else {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_categories->setFixedHeight(kBarHeight);
        main->addWidget(m_categories);
        column->addLayout(main, 1);
    }
    main->addWidget(m_area, 1);
    // Comes last, when all the widgets that rebuild() touches exist.
    follow();
}

// Equal counts return early, so the host can call this freely without the cards being made again.
// The chips do not depend on the counts and are left alone.
void MenuPicker::setInCart(QHash<QString, int> inCart)
{
    if (inCart == m_args.inCart)
        return;
    m_args.inCart = std::move(inCart);
    refreshResults();
}

void MenuPicker::refresh()
{
    rebuild();
}

void MenuPicker::rebuild()
{
    m_search->input()->setPlaceholderText(
        t1ui::t1Tr(this, QStringLiteral("ابحث أو امسح الباركود"), QStringLiteral("Search or scan a barcode")));
    t1ui::T1A11y::setName(m_view, t1ui::t1Tr(this, QStringLiteral("أصناف المنيو"), QStringLiteral("Menu items")));
    refreshCategories();
    refreshResults();
}

// m_categoryId is not touched, so clearing the text brings back the category chosen before. An
// unchanged text returns early and keeps the scroll position.
void MenuPicker::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    refreshResults();
    // New results are read from their top; a rebuild keeps the place.
    m_view->verticalScrollBar()->setValue(0);
}

// No id means all categories. While a query is typed the choice is stored, but the results stay
// those of the query. The timer has the picker as its context, so the pending call is dropped if
// the picker is destroyed first.
void MenuPicker::choose(const std::optional<QString>& categoryId)
{
    m_categoryId = categoryId;
    refreshResults();
    m_view->verticalScrollBar()->setValue(0);
    // The chips are made again after the tapped chip's own handler has
    // returned.
    QTimer::singleShot(0, this, [this] { refreshCategories(); });
}

void MenuPicker::refreshCategories()
{
    const Catalog& catalog = PosScope::of(this).catalog();
    const bool ar = t1ui::t1IsAr(this);
    const bool vertical = m_args.sideCategories;
    t1ui::T1CategoryBarArgs args;
    for (const Category& category : catalog.categories())
        args.categories.append({category.id, nameOf(ar, category.nameAr, category.nameEn),
                                vertical ? kCategoryIcon : char16_t(0), std::nullopt});
    args.selectedId = m_categoryId;
    args.onSelect = [this](const std::optional<QString>& id) { choose(id); };
    args.axis = vertical ? t1ui::T1CategoryBarAxis::vertical : t1ui::T1CategoryBarAxis::horizontal;
    args.showAll = true;
    args.totalCount = int(catalog.productCount());
    args.compact = !vertical;
    if (vertical)
        args.tileWidth = kSideWidth - 2 * kSideMargin - 1;
    // The chips are made again only when what they show changed, so a tick
    // of the till keeps the bar's scroll position and focus.
    const auto sameChips = [&](const t1ui::T1CategoryBarArgs& shown) {
        // Sizes come first so that one index is valid in both lists below. Comparing labels
        // catches a change of language; icons and tile width need no check, as they depend only on
        // sideCategories, which is fixed.
        if (shown.categories.size() != args.categories.size() || shown.selectedId != args.selectedId
            || shown.totalCount != args.totalCount || shown.axis != args.axis)
            return false;
        for (int i = 0; i < args.categories.size(); ++i) {
            if (shown.categories[i].id != args.categories[i].id || shown.categories[i].label != args.categories[i].label)
                return false;
        }
        return true;
    };
    // A bar without onSelect still has the blank arguments from the constructor. They could
    // compare equal to those of an empty catalog, and the bar would then be left without its
    // handler.
    if (!m_categories->args().onSelect || !sameChips(m_categories->args()))
        m_categories->setArgs(args);
    // The horizontal bar shows only when there is a category to choose.
    m_categories->setVisible(vertical || !catalog.categories().isEmpty());
}

void MenuPicker::refreshResults()
{
    PosController& till = PosScope::of(this);
    RestaurantController& rest = RestaurantScope::of(this);
    const Catalog& catalog = till.catalog();
    if (catalog.isEmpty()) {
        m_results.clear();
        m_view->setResults(m_view->form(), false, {});
        showEmptyCatalog();
        return;
    }
    // A typed query searches every category; the category comes back when
    // the query is cleared.
    const std::optional<QString> category = m_query.isEmpty() ? m_categoryId : std::nullopt;
    m_results = catalog.search(m_query, category);
    m_results.removeIf([&catalog](const Product& p) { return !servedAtTables(p, catalog); });
    if (m_results.isEmpty()) {
        m_view->setResults(m_view->form(), false, {});
        showNoItems();
        return;
    }

    const bool ar = t1ui::t1IsAr(this);
    const bool list = m_args.asList;
    // One product with nutrition facts is enough to give every tile room for the line, which keeps
    // the grid's rows even. List cards carry the facts as their subtitle instead.
    const bool withLine =
        !list && std::any_of(m_results.begin(), m_results.end(), [](const Product& p) { return hasNutrition(p); });
    const QSet<QString>& soldOut = rest.soldOut();
    // One shared copy of each action serves all the cards. A null pointer stands for an action the
    // host did not give, and the cards then get no handler for it.
    const auto pick = m_args.onPick ? std::make_shared<const Action>(m_args.onPick) : nullptr;
    const auto longPress = m_args.onLongPress ? std::make_shared<const Action>(m_args.onLongPress) : nullptr;
    const QPointer<QWidget> self(this);

    QList<MenuResult> items;
    items.reserve(m_results.size());
    for (const Product& product : std::as_const(m_results)) {
        MenuResult item;
        item.productId = product.id;
        t1ui::T1ProductCardArgs& card = item.card;
        card.name = nameOf(ar, product.nameAr, product.nameEn);
        std::optional<QString> price = m_args.priceText ? m_args.priceText(product) : std::nullopt;
        card.price = price ? *price : rest.menuPrice(product);
        card.variant = list ? t1ui::T1ProductCardVariant::list : t1ui::T1ProductCardVariant::grid;
        card.icon = list ? char16_t(0) : kMenuItemIcon;
        card.hasOptions = !rest.optionsFor(product.id).isEmpty();
        card.quantityInCart = std::max(0, m_args.inCart.value(product.id, 0));
        if (list)
            card.subtitle = nutritionLine(this, product, true).value_or(QString());
        else if (withLine)
            item.nutrition = nutritionLine(this, product, false).value_or(QString());
        if (soldOut.contains(product.id)) {
            // Sold out: the card shows it and takes no tap; a long press
            // (where the screen gives one) asks to bring it back.
            card.stock = t1ui::T1StockStatus::out;
            if (longPress)
                card.onLongPress = [self, longPress, product] {
                    spawn(runAction(self, longPress, product), QStringLiteral("menu long press"));
                };
        } else {
            // The handlers hold the product by value, since m_results may be replaced while an
            // action is still running.
            if (pick)
                card.onTap = [self, pick, product] { spawn(runAction(self, pick, product), QStringLiteral("menu pick")); };
            if (longPress)
                card.onLongPress = [self, longPress, product] {
                    spawn(runAction(self, longPress, product), QStringLiteral("menu long press"));
                };
        }
        items.append(std::move(item));
    }
    m_view->setResults(list ? MenuResults::Form::list : MenuResults::Form::grid, withLine, std::move(items));
    m_area->setCurrentWidget(m_view);
    // deleteLater() keeps the page alive until control is back in the event loop, in case a
    // handler on it is still running. m_empty is cleared by hand because a QPointer turns null
    // only on the real deletion; until then showEmptyCatalog() could reuse a page that is about to
    // go.
    if (m_empty) {
        m_empty->hide();
        m_empty->deleteLater();
        m_empty = nullptr;
    }
}

// Runs on every refresh while the catalog is empty. The key joins the connection state and the
// language, "catalog-1-" and the language when online, so a new page is built only when one of
// them changes or no page is left.
void MenuPicker::showEmptyCatalog()
{
    const bool online = PosScope::of(this).online();
    // Kept while it would say the same, so a tick does not take the focus
    // off its button.
    const QString shown = QStringLiteral("catalog-%1-%2").arg(online).arg(t1ui::t1Format(this).language());
    // Both tests are needed: m_emptyShown keeps its text after refreshResults() has dropped the
    // page.
    if (m_empty && m_emptyShown == shown) {
        m_area->setCurrentWidget(m_empty);
        return;
    }
    t1ui::T1EmptyStateArgs args;
    args.icon = kEmptyMenuIcon;
    args.title = t1ui::t1Tr(this, QStringLiteral("ما فيه أصناف على الجهاز"), QStringLiteral("No items on this device"));
    if (online) {
        args.description = t1ui::t1Tr(this, QStringLiteral("أضف المنيو من لوحة التحكم ثم حدّث."),
                                      QStringLiteral("Add the menu in the dashboard, then refresh."));
        args.actionLabel = t1ui::t1Tr(this, QStringLiteral("تحديث"), QStringLiteral("Refresh"));
        args.actionIcon = kRefreshIcon;
        const QPointer<MenuPicker> self(this);
        args.onAction = [self] {
            if (!self)
                return;
            // An ordinary pull: only what changed since the last one.
            spawn(pullCatalog(QPointer<QWidget>(self.data())), QStringLiteral("menu catalog refresh"));
        };
    } else {
        args.description = t1ui::t1Tr(this, QStringLiteral("الجهاز غير متصل ولم يحمّل المنيو بعد."),
                                      QStringLiteral("The device is offline and has not loaded the menu yet."));
    }
    auto* holder = new QWidget(m_area);
    holder->setObjectName(rest_keys::menuEmptyCatalog);
    auto* layout = new QVBoxLayout(holder);
    layout->addStretch(1);
    auto* empty = new t1ui::T1EmptyState(args, holder);
    layout->addWidget(empty, 0, Qt::AlignCenter);
    layout->addStretch(1);
    if (t1ui::T1Button* action = empty->actionButton())
        action->setObjectName(rest_keys::menuRefresh);
    m_area->addWidget(holder);
    m_area->setCurrentWidget(holder);
    if (m_empty) {
        m_empty->hide();
        m_empty->deleteLater();
    }
    m_empty = holder;
    m_emptyShown = shown;
}

// This page has no button whose focus could be lost, so it is simply built anew on each call.
void MenuPicker::showNoItems()
{
    t1ui::T1EmptyStateArgs args;
    args.icon = kNoMatchIcon;
    args.title = t1ui::t1Tr(this, QStringLiteral("ما فيه أصناف هنا"), QStringLiteral("No items here"));
    args.compact = true;
    args.framed = true;
    auto* holder = new QWidget(m_area);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* empty = new t1ui::T1EmptyState(args, holder);
    empty->setObjectName(rest_keys::menuNoItems);
    layout->addWidget(empty);
    layout->addStretch(1);
    m_area->addWidget(holder);
    m_area->setCurrentWidget(holder);
    if (m_empty) {
        m_empty->hide();
        m_empty->deleteLater();
    }
    m_empty = holder;
    // Both empty states share m_empty; clearing the key keeps showEmptyCatalog() from taking this
    // page for its own.
    m_emptyShown.clear();
}

// Quantities are cut to whole numbers per item, before the sum: 2.5 and 1.7 of one product count
// as 2 + 1 = 3, not 4. A product with only 0.5 gets an entry of 0.
QHash<QString, int> menuCounts(const RestOrder& order)
{
    QHash<QString, int> counts;
    for (const RestItem& item : order.live()) {
        if (!item.productId)
            continue;
        const qint64 whole = item.qty.toIntTruncated();
        // The bounds turn a negative quantity into 0 and bring the 64-bit value into the range of
        // int before the cast. They apply to each item, not to the sum.
        counts[*item.productId] += int(std::clamp<qint64>(whole, 0, 1'000'000));
    }
    return counts;
}

} // namespace pos
