#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace t1ui {

class T1PosPressable;
class T1Text;

// The figures of the totals block, as decimal texts the caller worked out.
struct T1OrderTotals {
    QString subtotal;
    std::optional<QString> discount; // negative amount; none: no discount row
    QString discountNote;
    QString vat;
    QString total;
    QString vatRate = QStringLiteral("15");
    bool vatInclusive = true;
    std::optional<int> itemCount;
    // Signed amount by which the total differs from subtotal less discount;
    // none: no rounding row (keys::OrderRounding)
    std::optional<QString> rounding;
};

struct T1OrderPanelArgs {
    QList<QWidget*> lines; // normally T1OrderLines, keyed by the caller; the panel takes them
    T1OrderTotals totals;
    std::optional<QString> orderNumber;
    QString subtitle;
    std::optional<QString> tableLabel;
    std::function<void()> onTable;
    std::optional<QString> customerName;
    std::function<void()> onCustomer;
    std::function<void()> onPay;
    QString payLabel;
    bool busy = false; // changes nothing
};

// The order column: header (title, subtitle, table chip keys::OrderTable,
// customer chip keys::OrderCustomer), the lines with 1 px dividers or the
// empty state (keys::OrderEmpty), the totals block (only with lines) and the
// pay button (keys::OrderPay). Computes nothing.
//
// Contract:
// - Title "طلب جديد" / "New order", or "طلب #n" / "Order #n".
// - Table chip only with a table label or an on-table action. Customer chip
//   always; icon-only (tooltip "إضافة عميل" / "Add customer") when there is
//   no customer and the table chip is shown.
// - The pay button is enabled only with lines and onPay; its caption adds
//   " · " and the total when there are lines; spoken: label, total, "ريال"/"SAR".
// - With a bounded height the lines scroll; otherwise the panel fits them.
class T1OrderPanel : public QWidget {
    Q_OBJECT
public:
    explicit T1OrderPanel(const T1OrderPanelArgs& args, QWidget* parent = nullptr);

    void setArgs(const T1OrderPanelArgs& args);
    const T1OrderPanelArgs& args() const { return m_args; }

    QString title() const;
    T1PosPressable* payButton() const { return m_pay; }
    T1PosPressable* tableChip() const;
    T1PosPressable* customerChip() const { return m_customer; }
    bool customerCompact() const;
    QWidget* totalsBlock() const { return m_totals; }
    QWidget* emptyState() const { return m_empty; }
    // The widget the lines sit in: a line made as its child is placed
    // without a new parent (no refill, no focus chain moved).
    QWidget* linesParent() const { return m_list; }
    // Scrolls the lines so that `line` (one of the lines given) is wholly in
    // view, once the list has laid it out.
    void showLine(QWidget* line);
    // The captions of the totals rows as shown, top to bottom.
    QStringList totalsCaptions() const;
    QString vatCaption() const;
    QString payCaption() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void sync();
    void placeLines();

    T1OrderPanelArgs m_args;
    T1Text* m_title;
    T1Text* m_subtitle;
    T1PosPressable* m_table;
    T1PosPressable* m_customer;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QWidget* m_empty;
    QWidget* m_totals;
    T1PosPressable* m_pay;
    QList<QWidget*> m_dividers;
    QList<QWidget*> m_placed; // the lines as the list holds them

};

} // namespace t1ui
