// The sale screen's layouts over a catalog of 100,000 products: what a cart
// change costs the photo layout (the in-cart counts of the listed cards and
// the order panel; the list itself stays), what a typed letter costs it (a
// search of the catalog, at most 200 cards), and the classic layout's
// results (at most 60). The yardstick beside them is the catalog search
// alone, the part no layout can avoid. Target: a frame (16 ms) at most.

#include "pos_controller/pos_controller.h"
#include "sale/sell_view.h"
#include "sell/cart.h"
#include "sell/catalog.h"
#include "t1_ui/foundation/t1_fonts.h"

#include "support/bench_exit.h"
#include "support/bench_till.h"
#include "support/big_catalog.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

constexpr int kProducts = 100'000;

using t1bench::run;
using t1bench::runVoid;

// The sale screen as the layouts see it, without the screen's own work.
class View : public pos::SellView {
public:
    View(QWidget* screen, pos::PosController& controller)
        : m_screen(screen)
        , m_controller(controller)
    {
    }
    QWidget* screen() override { return m_screen; }
    pos::PosController& controller() override { return m_controller; }
    pos::PrintService& printer() override { std::abort(); }
    const QString& query() const override { return m_query; }
    const std::optional<QString>& categoryId() const override { return m_category; }
    void setCategoryId(std::optional<QString> id) override { m_category = std::move(id); }
    const std::optional<QString>& selectedKey() const override { return m_selected; }
    void selectLine(std::optional<QString> key) override { m_selected = std::move(key); }
    void clearSearch() override { m_query.clear(); }
    // A layout deleted with the field in it takes the field along; the next
    // one gets a new field.
    QWidget* searchField(const QString&) override
    {
        if (!m_search)
            m_search = new QLineEdit(m_screen);
        return m_search;
    }
    QWidget* emptyCatalog(QWidget* parent) override { return new QWidget(parent); }
    QCoro::Task<std::optional<pos::CartLine>> addProduct(pos::Product, std::optional<pos::ScanHit>) override
    {
        co_return std::nullopt;
    }
    void qty() override {}
    void discount(std::optional<pos::CartLine>) override {}
    void hold() override {}
    void pay() override {}
    void voidCart() override {}
    void priceCheck() override {}
    void giftLast() override {}
    void lineMenu(pos::CartLine) override {}

    void setQuery(const QString& query) { m_query = query; }

private:
    QWidget* m_screen;
    pos::PosController& m_controller;
    QPointer<QLineEdit> m_search;
    QString m_query;
    std::optional<QString> m_category;
    std::optional<QString> m_selected;
};

// A paired till whose catalog holds the big one, and a screen-sized window.
struct Till : t1bench::BenchTill {
    std::unique_ptr<QWidget> window;
    std::unique_ptr<View> view;

    Till()
        : BenchTill({.signIn = false, .catalog = pos::bench::bigCatalog(kProducts)})
    {
        t1ui::registerFonts();
        window = t1bench::tillWindow(*controller);
        new QVBoxLayout(window.get());
        view = std::make_unique<View>(window.get(), *controller);
        window->show();
    }

    pos::SellLayout* layout(pos::SellLayout* (*maker)(pos::SellView&, QWidget*))
    {
        pos::SellLayout* made = maker(*view, window.get());
        window->layout()->addWidget(made);
        QCoreApplication::processEvents();
        return made;
    }
};

// Kept for the whole run and dropped before the application: its windows
// cannot outlive it.
Till& till()
{
    return t1bench::forTheRun<Till>();
}

// A product added and taken away again: both cart changes reach the layout,
// which updates the counts of the 200 listed cards and the order panel.
void BM_PhotoCartChange(benchmark::State& state)
{
    Till& t = till();
    std::unique_ptr<pos::SellLayout> layout(t.layout(pos::makePhotoLayout));
    const pos::Product& product = t.controller->catalog().products().at(3);
    for (auto _ : state) {
        const pos::CartLine line = t.controller->cart().add(product);
        t.controller->cart().remove(line.key);
    }
    state.counters["products"] = double(t.controller->catalog().products().size());
}
BENCHMARK(BM_PhotoCartChange)->Unit(benchmark::kMillisecond);

// One letter more in the search field: the list is searched again.
void BM_PhotoQueryChange(benchmark::State& state)
{
    Till& t = till();
    std::unique_ptr<pos::SellLayout> layout(t.layout(pos::makePhotoLayout));
    int n = 0;
    for (auto _ : state) {
        t.view->setQuery(++n % 2 ? QStringLiteral("Product 09") : QStringLiteral("Product 0"));
        layout->refresh();
    }
}
BENCHMARK(BM_PhotoQueryChange)->Unit(benchmark::kMillisecond);

void BM_ClassicResults(benchmark::State& state)
{
    Till& t = till();
    std::unique_ptr<pos::SellLayout> layout(t.layout(pos::makeClassicLayout));
    int n = 0;
    for (auto _ : state) {
        t.view->setQuery(++n % 2 ? QStringLiteral("Product 09") : QStringLiteral("Product 0"));
        layout->refresh();
    }
    t.view->setQuery(QString());
}
BENCHMARK(BM_ClassicResults)->Unit(benchmark::kMillisecond);

// The yardstick: the same searches without any layout.
void BM_SearchAlone(benchmark::State& state)
{
    Till& t = till();
    int n = 0;
    for (auto _ : state) {
        const QString query = ++n % 2 ? QStringLiteral("Product 09") : QStringLiteral("Product 0");
        benchmark::DoNotOptimize(t.controller->catalog().search(query));
    }
}
BENCHMARK(BM_SearchAlone)->Unit(benchmark::kMillisecond);

} // namespace
