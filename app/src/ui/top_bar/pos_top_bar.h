#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace t1ui {
class T1Button;
class T1Text;
}

namespace pos {

class ConnectionPill;
class LiveClock;
class PosMenu;

// The bar over every till screen after sign-in (66 high): leading control,
// brand tile, title and subtitle, shortcut hints (1500 wide and more), the
// connection pill, the printer button, the cashier chip, the clock, and the
// Menu button that opens the screen's side menu. Below 600 wide only the
// tile, title, pill and Menu remain. Follows the controller.
class PosTopBar : public QWidget {
    Q_OBJECT
public:
    using Hint = QPair<QString, QString>; // key text, label

    PosTopBar(const QString& title, std::optional<QString> subtitle, QList<Hint> hints, QWidget* leading,
              PosMenu* menu, QWidget* parent);

    static constexpr int kHeight = 66;
    // The subtitle when the screen gives none: device and branch name.
    static QString defaultSubtitle(const QWidget* context);
    // The chip's letter and first word of a cashier's name.
    static QString avatarLetter(const QString& name);
    static QString firstWord(const QString& name);

    QSize sizeHint() const override { return {800, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();

    QString m_title;
    std::optional<QString> m_subtitle;
    QList<Hint> m_hints;
    PosMenu* m_menu;
    t1ui::T1Text* m_titleText;
    t1ui::T1Text* m_subtitleText;
    QWidget* m_hintBox;
    ConnectionPill* m_pill;
    t1ui::T1Button* m_printer;
    QWidget* m_chip;
    LiveClock* m_clock;
    t1ui::T1Button* m_menuButton;
};

} // namespace pos
