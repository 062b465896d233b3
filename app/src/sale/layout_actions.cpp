/*
 * Lets plain control handlers start the sale screen's coroutines without waiting for them. The
 * public functions hand a task to spawn() with a label, and the local coroutines await the add and
 * do what follows it.
 */
#include "sale/layout_actions.h"

#include "core/spawn.h"
#include "router/pos_router.h"
#include "sale/sell_view.h"
#include "sale/sheets.h"
#include "ui/common/app_scope.h"

#include <QPointer>

namespace pos {

namespace {

// The product comes by value so that it lives in the coroutine's frame; the caller's reference may
// end before the add does.
QCoro::Task<void> addAndForget(SellView* view, Product product)
{
    co_await view->addProduct(std::move(product));
}

QCoro::Task<void> addThenClear(SellView* view, Product product)
{
    // The view is a bare pointer, so its screen is guarded instead: once the screen is gone, the
    // view is not touched.
    QPointer<QWidget> screen = view->screen();
    co_await view->addProduct(std::move(product));
    if (screen)
        view->clearSearch();
}

} // namespace

void addTapped(SellView& view, const Product& product)
{
    spawn(addAndForget(&view, product), QStringLiteral("add a product"));
}

QList<t1ui::T1ProductGridItem> productItems(SellView& view, const QList<Product>& products,
                                            const QHash<QString, int>& inCart, t1ui::T1ProductCardVariant variant,
                                            bool ar)
{
    constexpr char16_t kWeighedIcon = 0xEB5F;
    constexpr char16_t kProductIcon = 0xE1A1;
    QList<t1ui::T1ProductGridItem> items;
    items.reserve(products.size());
    for (const Product& product : products) {
        t1ui::T1ProductCardArgs args;
        args.name = product.name(ar);
        args.price = product.salePrice;
        args.variant = variant;
        args.icon = product.isWeighted ? kWeighedIcon : kProductIcon;
        // A product that is not in the cart has no entry and shows 0.
        args.quantityInCart = inCart.value(product.id, 0);
        // Keeps its own copy of the product but only a reference to the view, which must therefore
        // outlive the tiles.
        args.onTap = [&view, product] { addTapped(view, product); };
        items.append({QStringLiteral("product-") + product.id, args});
    }
    return items;
}

void addResult(SellView& view, const Product& product)
{
    spawn(addThenClear(&view, product), QStringLiteral("add a search result"));
}

void openCustomerSheet(SellView& view)
{
    spawn(customerSheet(view.screen()), QStringLiteral("customer sheet"));
}

void openRefund(SellView& view)
{
    // Without an app scope around the screen the call does nothing.
    if (AppScope* app = AppScope::maybeOf(view.screen()))
        app->push(QString::fromUtf16(routes::refund));
}

void startDialog(QCoro::Task<void> task, const QString& what)
{
    spawn(std::move(task), what);
}

} // namespace pos
