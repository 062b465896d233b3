#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <array>

class QWidget;
class QTimer;

namespace t1ui {

// The one switch for motion in the design system. The app sets it from the
// platform's "reduce motion" preference when it knows one (Qt 6.4 has no such
// query); tests switch it off so every state change shows its end look at
// once. Off: transitions jump, the skeleton stays flat, the spinner stands.
class T1Motion : public QObject {
    Q_OBJECT
public:
    static T1Motion* instance();
    static bool enabled();
    static void setEnabled(bool enabled);

signals:
    void enabledChanged(bool enabled);

private:
    using QObject::QObject;
    bool m_enabled = true;
};

// Colour and number transitions driven from paint: a control asks for the
// value of a slot with its current target; when the target differs from the
// last one, the slot eases from what it showed to the new target over the
// duration and the widget is repainted until it arrives. The first target of
// a slot is shown at once (a control appears in its end look). Owned by the
// widget it repaints.
class T1Fade : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlots = 8;

    T1Fade(QWidget* widget, int durationMs);

    QColor color(int slot, const QColor& target);
    qreal number(int slot, qreal target);
    // True while any slot is still moving.
    bool running() const;
    // Jump every slot to its target (e.g. when the widget is hidden).
    void finish();

private:
    struct Slot {
        bool used = false;
        QColor fromC, toC;
        qreal fromN = 0, toN = 0;
        qint64 start = -1; // ms on m_clock; -1: at rest
    };
    qreal progress(Slot& s);
    void tick();

    QPointer<QWidget> m_widget;
    int m_duration;
    QElapsedTimer m_clock;
    QTimer* m_timer = nullptr;
    std::array<Slot, kSlots> m_slots;
};

} // namespace t1ui
