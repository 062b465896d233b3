#pragma once

#include "sale/sell_view.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QShortcut;
class QVBoxLayout;

namespace pos {

class BarcodeWedge;
class ControllerPrintHost;
class PosMenu;
class PosTopBar;
class SaleBanners;
class SellSearchField;

// The retail sale screen ("/sell"): the top bar with its side menu, the
// banners, and one of three layouts (chosen by the window's width and the
// till's layout setting) over the controller's cart and catalog. Takes
// products from the keyboard-wedge scanner, the search field and taps, and
// runs every sale action the layouts and the menu offer. Keeps only view
// state: the search text, the chosen category and the selected line.
class SellScreen : public QWidget, public SellView {
    Q_OBJECT
public:
    // Below this width the compact layout is used whatever the setting.
    static constexpr int kCompactBelow = 600;

    // Turns a picked product into a cart line (addToCart unless replaced).
    using AddStep = std::function<QCoro::Task<std::optional<CartLine>>(QWidget*, Product, std::optional<ScanHit>)>;

    SellScreen(PrintService& printer, QWidget* parent = nullptr);
    ~SellScreen() override;

    // "photo", "compact" or "classic" for a width and the layout setting.
    static QString layoutFor(int width, const QString& setting);
    // The layout shown now.
    const QString& layoutKind() const { return m_kind; }
    SellLayout* currentLayout() const { return m_layout; }

    // Replaces the add step, for tests that watch what reaches the cart.
    void setAddStep(AddStep step);
    // The scanner's timing, for tests that type as a scanner does.
    BarcodeWedge& wedge() const { return *m_wedge; }

    // A code from the scanner or typed exactly: adds its product, or shows
    // what partly matches, or offers to make the product.
    QCoro::Task<void> scan(QString code);
    // Enter in the search field.
    QCoro::Task<void> submitSearch(QString text);
    // The X report of the open shift.
    void xReport();

    // SellView.
    QWidget* screen() override { return this; }
    PosController& controller() override;
    PrintService& printer() override { return m_printer; }
    const QString& query() const override { return m_query; }
    const std::optional<QString>& categoryId() const override { return m_categoryId; }
    void setCategoryId(std::optional<QString> id) override;
    const std::optional<QString>& selectedKey() const override { return m_selectedKey; }
    void selectLine(std::optional<QString> key) override;
    void clearSearch() override;
    QWidget* searchField(const QString& hint = QString()) override;
    QWidget* emptyCatalog(QWidget* parent) override;
    QCoro::Task<std::optional<CartLine>> addProduct(Product product, std::optional<ScanHit> hit = std::nullopt) override;
    void qty() override;
    void discount(std::optional<CartLine> line = std::nullopt) override;
    void hold() override;
    void pay() override;
    void voidCart() override;
    void priceCheck() override;
    void giftLast() override;
    void lineMenu(CartLine line) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int screenWidth() const;
    // The UI language and direction the layout was worded in.
    QString languageKey() const;
    void buildShortcuts();
    void buildTopBar();
    // Chooses the layout for the width and setting now; replaces the shown
    // one when the choice changed, else brings it up to date.
    void refresh();
    // The same; newLayout replaces the layout even when the choice stands.
    void rebuild(bool newLayout);
    void refreshLayout();
    void setQuery(const QString& text);
    void focusSearch();

    QCoro::Task<void> runQty();
    QCoro::Task<void> runDiscount(std::optional<CartLine> line);
    QCoro::Task<void> runPay();
    QCoro::Task<void> runVoid();
    QCoro::Task<void> runPriceCheck();
    QCoro::Task<void> runGiftLast();
    QCoro::Task<void> runXReport();
    QCoro::Task<void> runLineMenu(CartLine line);
    QCoro::Task<void> runSubmit(QString text);

    PrintService& m_printer;
    std::unique_ptr<ControllerPrintHost> m_printHost;
    AddStep m_addStep;
    QString m_query;
    std::optional<QString> m_categoryId;
    std::optional<QString> m_selectedKey;

    QVBoxLayout* m_column = nullptr;
    PosTopBar* m_topBar = nullptr;
    PosMenu* m_menu = nullptr;
    SaleBanners* m_banners = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    SellSearchField* m_search = nullptr;
    BarcodeWedge* m_wedge = nullptr;
    QList<QShortcut*> m_shortcuts;
    QPointer<SellLayout> m_layout;
    QString m_kind;
    QString m_hintsKind;
    QString m_layoutLanguage;
    bool m_shown = false;
};

} // namespace pos
