#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace t1ui {

class T1PosPressable;

struct T1OrderLineArgs {
    QString name;
    int quantity = 1;
    QString lineTotal; // decimal text, after the line's discounts
    QStringList details; // joined by " · "
    QString note; // shown after U+E745 in warnInk
    std::function<void()> onIncrease;
    std::function<void()> onDecrease;
    std::function<void()> onRemove;
    std::function<void()> onEdit;
    std::optional<QString> quantityText; // shown instead of the quantity (a weight "1.250 kg")
};

// One line of the order panel: the body (keys::LineBody; tap = edit) and the
// stepper row: first key (keys::LineFirstKey), the quantity, plus
// (keys::LinePlus), and a trailing bin (keys::LineRemove).
//
// Contract:
// - At its minimum (quantity 1 or less and no quantity text) the first key is
//   the bin when onRemove is given ("حذف name" / "Remove name"), else a
//   disabled minus; otherwise it is the minus ("إنقاص الكمية" / "Decrease
//   quantity") and, with onRemove, the trailing bin is shown.
// - A key without its action is shown disabled. Step keys are 56 square with
//   the touch flag (48 without); their spoken label is also their tooltip.
// - The line is one group: "name, quantity q, total SAR, details…, note"
//   ("name، الكمية q، …" in Arabic).
// The caller gives the line its key ("order-line-" + SKU) as objectName.
class T1OrderLine : public QWidget {
    Q_OBJECT
public:
    explicit T1OrderLine(const T1OrderLineArgs& args, QWidget* parent = nullptr);

    void setArgs(const T1OrderLineArgs& args);
    const T1OrderLineArgs& args() const { return m_args; }
    bool atMinimum() const;
    QString shownQuantity() const;

    T1PosPressable* body() const { return m_body; }
    T1PosPressable* firstKey() const { return m_first; }
    T1PosPressable* plusKey() const { return m_plus; }
    // The trailing bin, or null while it is not shown.
    T1PosPressable* trailingRemove() const;
    // Glyph the first key shows: U+E92E (bin) or U+E15B (minus).
    char16_t firstGlyph() const;
    // The line just added or changed: a soft selected fill with an accent
    // bar at its start edge; announced as selected.
    void setMarked(bool marked);
    bool marked() const { return m_marked; }
    // The line as a screen reader says it: name and quantity, total in
    // riyals, the details and the note, joined by "، " / ", ".
    QString spokenName() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    int bodyHeight(int width) const;
    // The language and key size the texts and keys are made for.
    QString contextKey() const;
    // Width of the name in the font, measured once for the height and the
    // paint.
    qreal nameWidth(const QFont& font) const;

    T1OrderLineArgs m_args;
    T1PosPressable* m_body;
    T1PosPressable* m_first;
    T1PosPressable* m_plus;
    T1PosPressable* m_remove;
    QWidget* m_quantity;
    QString m_syncedFor;
    bool m_marked = false;
    mutable QString m_measuredName;
    mutable QFont m_measuredFont;
    mutable qreal m_nameWidth = -1;
};

} // namespace t1ui
