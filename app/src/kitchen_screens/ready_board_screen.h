#pragma once

#include "kitchen_screens/board_tiles.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace t1ui {
class T1Button;
}

namespace pos {

class LoopTimer;
class RestaurantController;
class ScreenMenu;

// The pick-up board guests see (route "/board"): the numbers of the orders
// in preparation and of those ready to collect, in two large panels, side by
// side from 700 wide (Preparing on the start side), else stacked with Ready
// on top. Only the most recently readied number is highlighted.
//
// It loads the board once after its first frame while online, then every 20
// seconds while online and no branch-network link carries the board (the
// link neither connected nor this device's own hub). It installs the
// restaurant side's alert handler: "ready" plays the alert while the sound
// is on, other events are silent. The handler keeps nothing of the screen,
// so it stays safe to call after the screen has gone.
class ReadyBoardScreen : public QWidget {
    Q_OBJECT
public:
    // pollTimer: a QtLoopTimer when none; playAlert: the system's alert sound when none.
    explicit ReadyBoardScreen(QWidget* parent, std::unique_ptr<LoopTimer> pollTimer = {},
                              std::function<void()> playAlert = {});
    ~ReadyBoardScreen() override;

    static constexpr int kPollMs = 20'000;
    static constexpr int kWide = 1200;
    static constexpr int kSideBySide = 700;

    // The tile sizes of a panel at a screen width.
    static TileSize tileSizeFor(bool readyPanel, int screenWidth);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build(QWidget* context, RestaurantController& rest);
    void poll();
    void openMenu();
    void placeGear();

    std::unique_ptr<LoopTimer> m_poll;
    t1ui::T1Button* m_gear = nullptr;
    QWidget* m_content = nullptr;
    QPointer<ScreenMenu> m_menu;
};

} // namespace pos
