/*
 * Gives the sale layout tests a paired till with a real cart, a catalog built from editable parts,
 * and a fake view that records what a layout asks for. SetUp() makes the screen and the view; a
 * test then calls use() to put in one layout, changes the cart or the catalog, and settles before
 * it looks at widgets. A single search field is lent to each layout in turn, so it must be taken
 * back before a layout is deleted. At the end the screen and its children go first, then the view,
 * then the base fixture.
 */
#pragma once

#include "screen_fixture.h"

#include "pos_controller/controller_print_host.h"
#include "sale/sell_view.h"
#include "sell/cart.h"
#include "sell/catalog.h"
#include "ui/printing/print_service.h"

#include <QLineEdit>
#include <QStringList>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace pos::test {

// The sale screen as the layouts see it: its view state and a record of the
// actions they call. A product add puts the product in the real cart.
class FakeSellView : public SellView {
public:
    FakeSellView(QWidget* screen, PosController& controller, PrintService& printer)
        : m_screen(screen)
        , m_controller(controller)
        , m_printer(printer)
    {
        // The screen owns the field as its parent; the view keeps only a raw pointer.
        m_search = new QLineEdit(screen);
        m_search->setObjectName(QStringLiteral("sell-search"));
    }

    QWidget* screen() override { return m_screen; }
    PosController& controller() override { return m_controller; }
    PrintService& printer() override { return m_printer; }

    const QString& query() const override { return m_query; }
    const std::optional<QString>& categoryId() const override { return m_category; }
    // The id is stored before the refresh, so the layout already reads the new category while it
    // refreshes. Setting the same id again still records a call.
    void setCategoryId(std::optional<QString> id) override
    {
        m_category = std::move(id);
        calls << QStringLiteral("category");
        refresh();
    }
    const std::optional<QString>& selectedKey() const override { return m_selected; }
    void selectLine(std::optional<QString> key) override
    {
        m_selected = std::move(key);
        // Clearing the selection is recorded as "select:" with nothing after the colon.
        calls << QStringLiteral("select:") + m_selected.value_or(QString());
        refresh();
    }
    void clearSearch() override
    {
        calls << QStringLiteral("clearSearch");
        setQuery(QString());
    }

    // Hands out the same field each time and neither shows nor places it, which is left to the
    // layout.
    QWidget* searchField(const QString& hint) override
    {
        hints << hint;
        m_search->setPlaceholderText(hint);
        return m_search;
    }
    QWidget* emptyCatalog(QWidget* parent) override
    {
        auto* panel = new QWidget(parent);
        panel->setObjectName(QStringLiteral("empty-catalog"));
        return panel;
    }

    // The product is taken by value, so the coroutine keeps its own copy while it runs. The scan
    // hit is ignored and the cart gets its default options. There is no refresh() here: a layout
    // has to learn of the new line from the cart.
    QCoro::Task<std::optional<CartLine>> addProduct(Product product, std::optional<ScanHit>) override
    {
        calls << QStringLiteral("add:") + product.id;
        co_return m_controller.cart().add(product);
    }
    void qty() override { calls << QStringLiteral("qty"); }
    void discount(std::optional<CartLine> line) override
    {
        calls << QStringLiteral("discount:") + (line ? line->key : QStringLiteral("cart"));
    }
    void hold() override { calls << QStringLiteral("hold"); }
    void pay() override
    {
        // Whether the cart sheet was still open when paying started.
        QWidget* sheet = m_screen->findChild<QWidget*>(QStringLiteral("cart-sheet"));
        calls << (sheet && sheet->isVisible() ? QStringLiteral("pay:sheet-open") : QStringLiteral("pay"));
    }
    void voidCart() override { calls << QStringLiteral("void"); }
    void priceCheck() override { calls << QStringLiteral("price"); }
    void giftLast() override { calls << QStringLiteral("gift"); }
    void lineMenu(CartLine line) override { calls << QStringLiteral("menu:") + line.key; }

    // Stands for typing in the tests and records no call. The query is stored before the field's
    // text changes, so whatever reacts to the text change already reads the new query.
    void setQuery(const QString& text)
    {
        m_query = text;
        m_search->setText(text);
        refresh();
    }
    // The screen keeps its one search field when a layout goes.
    void takeBackSearch()
    {
        // A layout that placed the field among its own widgets became its parent, and deleting
        // that layout would delete the field and leave m_search dangling. Moving it back to the
        // screen first prevents this.
        m_search->hide();
        m_search->setParent(m_screen);
    }
    void refresh()
    {
        // There is no layout before the first use(), and reloading the catalog must work then too.
        if (layout)
            layout->refresh();
    }

    // Owned by the screen it is a child of, not by the view; use() deletes and replaces it.
    SellLayout* layout = nullptr;
    // Kept in call order, so comparing the whole list also catches extra, repeated or swapped
    // calls.
    QStringList calls;
    QStringList hints;

private:
    QWidget* m_screen;
    PosController& m_controller;
    PrintService& m_printer;
    QLineEdit* m_search;
    QString m_query;
    std::optional<QString> m_category;
    std::optional<QString> m_selected;
};

// The shop every layout test sells from.
inline Product product(const QString& id, const QString& ar, const QString& en, const QString& price,
                       std::optional<QString> category = std::nullopt)
{
    Product p;
    p.id = id;
    // The sku is the id in capitals, for example WATER for water. A caller that wants a product
    // without one clears it afterwards.
    p.sku = id.toUpper();
    p.nameAr = ar;
    p.nameEn = en;
    p.type = QStringLiteral("stocked");
    p.tracking = QStringLiteral("none");
    p.salePrice = price;
    p.categoryId = std::move(category);
    return p;
}

// Four products with distinct traits and 70 juices make 74, a total the tests check. Water has a
// barcode, apples are weighed, the phone is tracked by serial and loose has no sku. Apples are the
// only fruit, and the phone and loose have no category. Changing this set changes expected lists
// and counts.
inline CatalogParts shopParts()
{
    CatalogParts parts;
    parts.categories = {{QStringLiteral("c-drinks"), QStringLiteral("مشروبات"), QStringLiteral("Drinks"), 1},
                        {QStringLiteral("c-fruit"), QStringLiteral("فواكه"), QStringLiteral("Fruit"), 2}};
    Product water = product(QStringLiteral("water"), QStringLiteral("ماء"), QStringLiteral("Water"), QStringLiteral("2.00"),
                            QStringLiteral("c-drinks"));
    water.barcodes = {{QStringLiteral("6281000000011"), std::nullopt, std::nullopt}};
    Product apples = product(QStringLiteral("apples"), QStringLiteral("تفاح"), QStringLiteral("Apples"),
                             QStringLiteral("8.00"), QStringLiteral("c-fruit"));
    apples.isWeighted = true;
    Product phone = product(QStringLiteral("phone"), QStringLiteral("جوال"), QStringLiteral("Phone"),
                            QStringLiteral("900.00"));
    phone.tracking = QStringLiteral("serial");
    Product loose = product(QStringLiteral("loose"), QStringLiteral("كيس"), QStringLiteral("Bag"), QStringLiteral("0.50"));
    loose.sku.clear();
    parts.products = {water, apples, phone, loose};
    for (int n = 1; n <= 70; ++n) {
        // Padding to two digits gives juice-01 to juice-70, and tests build such ids by hand.
        const QString number = QString::number(n).rightJustified(2, QLatin1Char('0'));
        parts.products.append(product(QStringLiteral("juice-") + number, QStringLiteral("عصير ") + number,
                                      QStringLiteral("Juice ") + number, QStringLiteral("3.00"),
                                      QStringLiteral("c-drinks")));
    }
    return parts;
}

// A paired till with the shop's catalog and a signed-in cashier, and a
// screen under the root holding one layout.
class LayoutFixture : public ScreenFixture {
protected:
    LayoutFixture()
    {
        // The demo cashier sells but may not refund; the owner may do all.
        for (FakeStaff& staff : office.state().staff) {
            if (staff.userId == QLatin1String("u-cashier"))
                staff.permissions.removeAll(QStringLiteral("pos.refund"));
        }
        // Each pull builds the catalog from parts as they are at that moment, so a test edits
        // parts and pulls again. The argument is ignored.
        catalogSource = [this](std::optional<QString>) -> QCoro::Task<Catalog> { co_return Catalog(parts); };
    }

    // The order follows the dependencies: the base comes first, the print service needs its host,
    // and the view needs the screen and the service. Neither use() nor signIn() is called here, so
    // a test does that itself when it needs a layout or a cashier.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        pairDemo();
        printHost = std::make_unique<ControllerPrintHost>(*controller);
        printService = std::make_unique<PrintService>(*printHost);
        screenWidget = new QWidget(root.get());
        screenWidget->setObjectName(QStringLiteral("sell-screen"));
        screenWidget->setGeometry(root->rect());
        new QVBoxLayout(screenWidget);
        screenWidget->layout()->setContentsMargins(0, 0, 0, 0);
        view = std::make_unique<FakeSellView>(screenWidget, *controller, *printService);
        root->show();
    }

    void TearDown() override
    {
        // Layouts and cards under the screen hold references to the view and the controller, so
        // they are deleted before either goes. The view's own destruction does not touch the
        // widget pointers it still holds.
        delete screenWidget;
        screenWidget = nullptr;
        view.reset();
        ScreenFixture::TearDown();
    }

    // The default user is the cashier whose refund permission the constructor removed; a test
    // about refunds signs in the owner.
    void signIn(const QString& userId = QStringLiteral("u-cashier"), const QString& pin = QStringLiteral("1111"))
    {
        await(controller->pinLogin(member(userId), pin));
    }

    // Replaces the layout under the screen with one made by the maker.
    SellLayout* use(SellLayout* (*maker)(SellView&, QWidget*), int width = 1280)
    {
        // The search field has to leave the old layout before that layout is deleted. Deleting
        // null on the first call does nothing. Root and screen are resized before the maker runs,
        // so the new layout is built at the width under test.
        view->takeBackSearch();
        delete view->layout;
        root->resize(width, 820);
        screenWidget->setGeometry(root->rect());
        view->layout = maker(*view, screenWidget);
        screenWidget->layout()->addWidget(view->layout);
        view->layout->show();
        settle();
        return view->layout;
    }

    // Reloads the catalog from changed parts.
    void reloadCatalog()
    {
        // The pull must finish before the refresh, or the layout would read the old catalog again.
        await(controller->pullCatalog());
        view->refresh();
        settle();
    }

    // Three waters at 1.50 and 1.25 kg of tomatoes at 6.00, with a 20 %
    // order discount (2.40): subtotal 12.00, total 9.59, VAT worked out line
    // by line. Returns the cart's lines.
    void sellTheDiscountedBasket()
    {
        parts.products.append(product(QStringLiteral("still"), QStringLiteral("مياه"), QStringLiteral("Still water"),
                                      QStringLiteral("1.50")));
        Product tomatoes = product(QStringLiteral("tomatoes"), QStringLiteral("طماطم"), QStringLiteral("Tomatoes"),
                                   QStringLiteral("6.00"));
        tomatoes.isWeighted = true;
        parts.products.append(tomatoes);
        // add() looks products up in the controller's catalog, so the two new ones must be pulled
        // in first.
        reloadCatalog();
        add(QStringLiteral("still"), {.quantity = Dec::fromInt(3)});
        add(QStringLiteral("tomatoes"), {.quantity = Dec::parse("1.25"), .weighed = true});
        // 3 × 1.50 = 4.50 and 1.25 × 6.00 = 7.50 give the subtotal of 12.00, and 20 % of that is
        // the 2.40 passed here as an amount.
        controller->cart().setCartDiscount(Dec::parse("2.40"), std::nullopt, std::nullopt);
        settle();
    }

    // Runs what the last changes posted, deletions of replaced parts too.
    void settle()
    {
        // processEvents() alone may leave objects given to deleteLater() alive, so their deletion
        // events are sent explicitly. The second pass runs what those deletions posted in turn.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Adds straight to the cart, past the view, so no "add:" call is recorded. The id must already
    // be in the controller's catalog. The returned line is a copy from the moment of adding; read
    // the current one from the cart by its key.
    CartLine add(const QString& productId, const AddOptions& options = {})
    {
        const Product* p = controller->catalog().productById(productId);
        EXPECT_NE(p, nullptr) << productId.toStdString();
        const CartLine line = controller->cart().add(*p, options);
        settle();
        return line;
    }

    CatalogParts parts = shopParts();
    // Members are destroyed in reverse order, so the host declared here outlives the service that
    // refers to it.
    std::unique_ptr<ControllerPrintHost> printHost;
    std::unique_ptr<PrintService> printService;
    QWidget* screenWidget = nullptr;
    std::unique_ptr<FakeSellView> view;
};

} // namespace pos::test
