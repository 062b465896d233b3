#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

namespace pos {

// How large the tiles of a board panel are: the largest width a tile may
// take, its height and the size of its number.
struct TileSize {
    int maxWidth = 180;
    int height = 96;
    int numberSize = 48;

    bool operator==(const TileSize&) const = default;
};

// One order number on the ready board: a rounded tile with the number
// centred in the UI's digit shapes, heavy and always left to right. Read as
// "Order 12".
class BoardTile : public QWidget {
    Q_OBJECT
public:
    enum class Look { preparing, ready, newest };
    BoardTile(const QString& number, Look look, QWidget* parent);

    QString number() const { return m_number; }
    Look look() const { return m_look; }
    // The number as drawn.
    QString shownNumber() const;
    int numberSize() const { return m_numberSize; }
    void setNumberSize(int size);
    QColor fill() const;
    QColor ink() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_number;
    Look m_look;
    int m_numberSize = 48;
};

// A grid of tiles filling its width: as many columns as fit tiles no wider
// than the largest width, the tiles sharing the width, 20 apart in both
// directions. Grows as tall as its rows; or, keeping the newest, takes the
// height it is given and shows only the last tiles that fit in it (in their
// order, the last at the end), the earlier ones hidden: a board nobody
// scrolls keeps its latest numbers in view.
class TileGrid : public QWidget {
    Q_OBJECT
public:
    explicit TileGrid(QWidget* parent);

    void add(BoardTile* tile);
    void setTileSize(const TileSize& size);
    const TileSize& tileSize() const { return m_size; }
    void setKeepNewest(bool keep);
    int columnsFor(int width) const;
    // How many tiles a grid of that size shows when it keeps the newest.
    int capacityFor(const QSize& size) const;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QList<BoardTile*> m_tiles;
    TileSize m_size;
    bool m_keepNewest = false;
};

} // namespace pos
