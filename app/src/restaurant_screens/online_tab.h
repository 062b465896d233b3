#pragma once

#include "pos_controller/loop_timer.h"

#include "t1_ui/pos/t1_pos_pressable.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <memory>

namespace t1ui {
class T1Text;
}

namespace pos {

class PosController;
class RestaurantController;

// The cashier's tab of waiting delivery-app orders ("type-online", its text
// "online-count"): "Online · <n>", read as "Online orders waiting: <n>".
// With orders waiting it is warn toned, filled while the flash phase is on
// and soft while it is off; with none it has the plain look. The screen
// keeps one and shows each new count or phase in place (setState), so a tap
// or the focus on it is never lost to the flash.
class OnlineTab : public t1ui::T1PosPressable {
    Q_OBJECT
public:
    OnlineTab(int waiting, bool flashOn, std::function<void()> onTap, QWidget* parent = nullptr);

    int waiting() const { return m_waiting; }
    bool flashOn() const { return m_flashOn; }
    // Another count or flash phase: the text and name change, the tab repaints.
    void setState(int waiting, bool flashOn);
    // The count and phase the tab shows on a screen now, when it is shown there.
    static std::optional<std::pair<int, bool>> stateFor(const PosController& pos, const RestaurantController& rest);

    // The tab for the cashier screen, or none when it is not shown (the
    // device does not serve restaurant orders, or the signed-in staff member
    // may not view orders). A tap opens the queue over `screen`, which must
    // outlive the tab's rebuilds.
    static OnlineTab* forScreen(QWidget* screen, PosController& pos, RestaurantController& rest, QWidget* parent);
    // The flash phase now: on while a new order's flash lasts, in alternate
    // 800 ms slices of the till clock.
    static bool phaseOn(const PosController& pos, const RestaurantController& rest);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override;

private:
    void showTexts();

    int m_waiting;
    bool m_flashOn;
    t1ui::T1Text* m_text;
};

// The repaint rhythm of a screen that shows the online tab: every 800 ms,
// while the screen is shown and a new delivery-app order's flash has not been
// seen (RestaurantController::pendingFlashUntil is set: it stays set after the
// flash period until the queue is opened), calls `repaint`. After the
// screen's first frame it refreshes the waiting orders silently, once.
// Belongs to the screen (its parent) and stops with it. `timer` is for
// tests; a Qt timer otherwise. Throws StateError when the screen reaches no
// restaurant side.
class OnlineFlash : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 800;

    OnlineFlash(QWidget* screen, std::function<void()> repaint, std::unique_ptr<LoopTimer> timer = nullptr);
    ~OnlineFlash() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();
    void firstFrame();

    QPointer<QWidget> m_screen;
    QPointer<RestaurantController> m_rest;
    std::function<void()> m_repaint;
    std::unique_ptr<LoopTimer> m_timer;
    bool m_framed = false;
};

} // namespace pos
