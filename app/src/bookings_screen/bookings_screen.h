#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace t1ui {
class T1InlineAlert;
}

namespace pos {

class BookingsController;
class PosBooking;
class PosMenu;
class PosTopBar;
class PrintService;

// Today's appointments ("/bookings"): the day's bookings of the branch, the
// detail panel of the selected one beside the list (900 wide and more) or
// under it, and the actions check-in, assign performer, complete and pay.
// All state lives in the screen's BookingsController; the screen keeps the
// selected id and a busy flag, and rebuilds on every change of either
// controller. The payment goes through the shared payment dialog with the
// app's print service.
class BookingsScreen : public QWidget {
    Q_OBJECT
public:
    BookingsScreen(PrintService& printer, QWidget* parent);
    ~BookingsScreen() override;

    static constexpr int kSideBySideFrom = 900;

    BookingsController& bookings() const { return *m_b; }
    const std::optional<QString>& selected() const { return m_selected; }
    bool busy() const { return m_busy; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void buildTopBar();
    QWidget* buildContent();
    QWidget* buildList();
    QWidget* buildPanel();
    void syncBanner();
    void select(const QString& id);

    void start(QCoro::Task<void> task, const QString& what);
    QCoro::Task<void> run(QCoro::Task<void> action);
    QCoro::Task<void> checkIn(QString bookingId);
    QCoro::Task<void> assign(QString bookingId);
    QCoro::Task<void> pay(QString bookingId);
    QCoro::Task<void> syncThenRefresh();

    PrintService& m_printer;
    BookingsController* m_b;
    QVBoxLayout* m_page;
    PosTopBar* m_topBar = nullptr;
    PosMenu* m_menu = nullptr;
    t1ui::T1InlineAlert* m_banner;
    QWidget* m_content = nullptr;
    QScrollArea* m_listScroll = nullptr;
    std::optional<QString> m_selected;
    bool m_busy = false;
    bool m_started = false;
    bool m_rebuildPending = false;
    bool m_sideBySide = false;
    QString m_barLanguage;
};

} // namespace pos
