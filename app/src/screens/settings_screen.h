#pragma once

#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace pos {

// Makes the update banner under a parent, or returns null while there is
// no update controller yet. The root view gives it: the banner's area lies
// beside the screens, not under them.
using UpdateBannerFactory = std::function<QWidget*(QWidget* parent)>;

// The "Language & appearance" page ("/settings"), reachable before pairing:
// theme (key "theme-mode"), the six interface languages (rows "lang-" +
// code), digit shapes (key "digits") and the back-office address in use,
// under the update banner. Every choice applies at once through the UI
// settings, which the whole program follows; the page is rebuilt when they
// change.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget* parent, UpdateBannerFactory banner = {});

    // Back (key "settings-back"): the page under this one, else the main
    // screen (which the router turns into the pairing screen when unpaired).
    void back();

protected:
    void changeEvent(QEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();
    QWidget* buildBar();
    QWidget* buildList();

    QVBoxLayout* m_page;
    QWidget* m_bar = nullptr;
    QScrollArea* m_scroll;
    QWidget* m_banner = nullptr;
    QVBoxLayout* m_column;
    QWidget* m_list = nullptr;
    bool m_rebuildPending = false;
};

} // namespace pos
