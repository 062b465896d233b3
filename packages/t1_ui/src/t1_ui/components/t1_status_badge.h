#pragma once

#include "t1_ui/t1_enums.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QPainter;

namespace t1ui {

// A product's stock state; the middle member is not used by the till.
enum class T1StockStatus { inStock, low, out };

// What a badge shows for a state: tone, icon and the two labels.
struct T1StatusSpec {
    T1ToneName tone;
    char16_t icon;
    QString labelAr;
    QString labelEn;

    static const T1StatusSpec& inStock(); // ok, U+E1A1, "متوفر" / "In stock"
    static const T1StatusSpec& out(); // bad, U+E928, "نفد" / "Out of stock"
};

// A status pill: tone soft background and border, icon and label in the
// tone's ink; 24 high (22 compact). Read as one label: the label. Stateless.
class T1StatusBadge : public QWidget {
    Q_OBJECT
public:
    T1StatusBadge(T1ToneName tone, char16_t icon, const QString& label, bool compact = false,
                  QWidget* parent = nullptr);
    // A compact badge of a spec; its label follows the UI language.
    static T1StatusBadge* spec(const T1StatusSpec& spec, QWidget* parent = nullptr);
    // The compact badge of a stock state (null for a state without one).
    static T1StatusBadge* stock(T1StockStatus status, QWidget* parent = nullptr);

    T1ToneName tone() const { return m_tone; }
    bool isCompact() const { return m_compact; }
    QString label() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The badge's look painted into another control (the product card): its
    // size for a label, and the drawing at a top-left point.
    static QSizeF measure(const QWidget* context, const QString& label, bool compact);
    static void paint(QPainter& p, const QWidget* context, const QPointF& topLeft, T1ToneName tone, char16_t icon,
                      const QString& label, bool compact);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:

    T1ToneName m_tone;
    char16_t m_icon;
    QString m_label;
    QString m_labelAr; // set for spec badges: the label is chosen when shown
    QString m_labelEn;
    bool m_compact;
};

} // namespace t1ui
