#pragma once

#include "t1_ui/components/t1_status_badge.h"
#include "t1_ui/pos/t1_pos_pressable.h"

#include <QString>

#include <functional>
#include <optional>

namespace t1ui {

enum class T1ProductCardVariant { grid, list };

struct T1ProductCardArgs {
    QString name;
    QString price; // decimal text
    T1ProductCardVariant variant = T1ProductCardVariant::grid;
    char16_t icon = 0; // thumbnail glyph; 0: initials
    std::optional<T1StockStatus> stock;
    bool hasOptions = false;
    int quantityInCart = 0;
    QString subtitle; // list variant
    QString code; // list variant, SKU or barcode
    std::function<void()> onTap;
    std::function<void()> onLongPress;
};

// The tile (grid) or row (list) of one product, painted in one pass so a
// grid of thousands stays cheap.
//
// Contract:
// - Reacts to taps (and long press) only with an on-tap action and a stock
//   state other than out; out of stock draws at 60 % opacity with the
//   out-of-stock badge and muted name and price, takes no tap, and answers
//   only a long press when one is given.
// - Selected (announced, 2 px primary border) while the cart holds it; the
//   quantity bubble shows the count.
// - Focus stop with the focus ring; hover shows borderStrong, press surfaceHover.
// - Spoken label: name, price + "ريال"/"SAR", stock label, "في السلة n" /
//   "n in cart", "له إضافات" / "Has options", joined by "، " or ", ".
class T1ProductCard : public T1PosPressable {
    Q_OBJECT
public:
    explicit T1ProductCard(const T1ProductCardArgs& args, QWidget* parent = nullptr);

    void setArgs(const T1ProductCardArgs& args);
    const T1ProductCardArgs& args() const { return m_args; }
    bool isOutOfStock() const { return m_args.stock == T1StockStatus::out; }
    // First letter of the first word and of the second, ignoring "-" and "–".
    static QString initialsOf(const QString& name);
    QString spokenLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& p, const T1PressState& state) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void sync();
    void applyActions();
    void paintGrid(QPainter& p, const T1PressState& state);
    void paintList(QPainter& p, const T1PressState& state);
    void paintFrame(QPainter& p, const T1PressState& state, qreal radius);
    void paintThumb(QPainter& p, const QRectF& box, qreal glyph, qreal initialsSize, qreal radius);
    void paintBubble(QPainter& p, const QPointF& corner, bool alignEnd);
    QString priceText() const;

    QString cacheKey(const T1PressState& state) const;

    T1ProductCardArgs m_args;
    quint64 m_id; // unique per card, for its cached paintings
    quint64 m_generation = 0; // bumped by every setArgs
};

} // namespace t1ui
