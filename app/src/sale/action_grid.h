#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace pos {

class SmallAct;

// One action of the classic grid; no action means disabled.
struct Act {
    QString id;
    char16_t icon = 0;
    QString label;
    std::function<void()> onTap;
};

// The classic layout's grid of action tiles: four to a row, each
// (W − 30) / 4 wide and 72 high, 10 apart both ways. setActs keeps the tiles
// whose ids stay and changes only what they show and do.
class ActionGrid : public QWidget {
    Q_OBJECT
public:
    explicit ActionGrid(QWidget* parent = nullptr);

    void setActs(const QList<Act>& acts);
    QList<SmallAct*> tiles() const { return m_tiles; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QList<SmallAct*> m_tiles;
};

} // namespace pos
