#pragma once

#include <QScrollArea>

#include <functional>
#include <map>

namespace pos {

// A row of equally wide cards that scrolls sideways and makes only the
// cards in view: a kitchen with two hundred tickets builds three or four of
// them per repaint. Cards are made by the
// factory when they come into view and dropped when they leave it.
class TicketRow : public QScrollArea {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*(int index, QWidget* parent)>;

    TicketRow(int count, int cardWidth, int gap, Factory factory, QWidget* parent);

    // Scrolls to an offset from the start once the row has its size.
    void setInitialOffset(int offset);
    // Brings a card into view.
    void reveal(int index);
    int offset() const;
    // The indexes of the cards made now, lowest first.
    QList<int> built() const;
    // The cards made now.
    QList<QWidget*> cards() const;

signals:
    void offsetChanged(int offset);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QRect cardRect(int index) const;
    void fill();
    // Takes a card out of the row and deletes it at once.
    static void drop(QWidget* card);

    int m_count;
    int m_cardWidth;
    int m_gap;
    Factory m_factory;
    QWidget* m_content;
    std::map<int, QWidget*> m_cards;
    int m_pendingOffset = -1;
    int m_pendingReveal = -1;
};

} // namespace pos
