#pragma once

#include "core/json.h"

#include <QHash>
#include <QList>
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
    void dropList();
    QWidget* buildPanel();
    // What the panel shows, to tell whether it must be made again.
    struct PanelShows {
        std::optional<Json> booking;
        bool busy = false;
        bool online = false;
        bool sideBySide = false;
        QString language;
        std::optional<QString> sessionUsed;
        QString blocked;
        QString due;
        bool operator==(const PanelShows&) const = default;
    };
    PanelShows panelShows(const QString& language) const;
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
    // The list outlives rebuilds: a row is made again only when what it
    // shows changed (its booking, selection, actions or language).
    QScrollArea* m_listScroll = nullptr;
    QVBoxLayout* m_rows = nullptr;
    struct ShownRow {
        Json json;
        bool selected = false;
        bool canAct = false;
        QString language;
        QWidget* row = nullptr;
        quint32 pass = 0; // the last rebuild that listed it
    };
    QHash<QString, ShownRow> m_shownRows;
    QList<QWidget*> m_extraRows; // rows of an id the list holds twice
    QList<QWidget*> m_rowOrder;  // the rows as the layout holds them
    quint32 m_rowPass = 0;
    QWidget* m_listHolder = nullptr;
    QVBoxLayout* m_panelSlot = nullptr;
    QWidget* m_panel = nullptr;
    PanelShows m_panelShows;
    std::optional<QString> m_selected;
    bool m_busy = false;
    bool m_started = false;
    bool m_rebuildPending = false;
    bool m_sideBySide = false;
    bool m_holderRtl = false;
    QString m_barLanguage;
};

} // namespace pos
