#include "kitchen_screens/ticket_row.h"

#include "kitchen_screens/kds_scroll_bar.h"

#include <QScrollBar>

#include <memory>

namespace pos {

namespace {

constexpr int kPadding = 16;

} // namespace

TicketRow::TicketRow(int count, int cardWidth, int gap, Factory factory, QWidget* parent)
    : QScrollArea(parent)
    , m_count(count)
    , m_cardWidth(cardWidth)
    , m_gap(gap)
    , m_factory(std::move(factory))
    , m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBar(new KdsScrollBar(Qt::Horizontal, this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    const int width = 2 * kPadding + m_count * m_cardWidth + std::max(0, m_count - 1) * m_gap;
    m_content->setFixedWidth(width);
    setWidget(m_content);
    m_content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        fill();
        emit offsetChanged(value);
    });
}

void TicketRow::setInitialOffset(int offset)
{
    m_pendingOffset = offset;
    if (horizontalScrollBar()->maximum() > 0) {
        horizontalScrollBar()->setValue(offset);
        m_pendingOffset = -1;
    }
}

void TicketRow::reveal(int index)
{
    if (index < 0 || index >= m_count)
        return;
    // Before the row is shown its viewport has no real width yet.
    if (!isVisible()) {
        m_pendingReveal = index;
        return;
    }
    // The scroll value counts from the reading start in either direction.
    const int fromStart = kPadding + index * (m_cardWidth + m_gap);
    QScrollBar* bar = horizontalScrollBar();
    const int seen = viewport()->width();
    if (fromStart - kPadding < bar->value())
        bar->setValue(fromStart - kPadding);
    else if (fromStart + m_cardWidth + kPadding > bar->value() + seen)
        bar->setValue(fromStart + m_cardWidth + kPadding - seen);
    fill();
}

int TicketRow::offset() const
{
    return horizontalScrollBar()->value();
}

QList<int> TicketRow::built() const
{
    QList<int> out;
    for (const auto& [index, card] : m_cards)
        out.append(index);
    return out;
}

QList<QWidget*> TicketRow::cards() const
{
    QList<QWidget*> out;
    for (const auto& [index, card] : m_cards)
        out.append(card);
    return out;
}

void TicketRow::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    m_content->setFixedHeight(viewport()->height());
    if (m_pendingOffset >= 0 && horizontalScrollBar()->maximum() > 0) {
        horizontalScrollBar()->setValue(m_pendingOffset);
        m_pendingOffset = -1;
    }
    if (m_pendingReveal >= 0) {
        const int index = std::exchange(m_pendingReveal, -1);
        reveal(index);
    }
    fill();
}

void TicketRow::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    if (m_pendingReveal >= 0)
        reveal(std::exchange(m_pendingReveal, -1));
    fill();
}

QRect TicketRow::cardRect(int index) const
{
    // Cards run from the reading start: the right edge in a right-to-left row.
    const int fromStart = kPadding + index * (m_cardWidth + m_gap);
    const int x = isRightToLeft() ? m_content->width() - fromStart - m_cardWidth : fromStart;
    return QRect(x, 0, m_cardWidth, std::max(0, m_content->height() - kPadding / 2));
}

void TicketRow::drop(QWidget* card)
{
    // A card that leaves the view leaves the widget tree, and with it what a
    // screen reader walks, and goes at once: left hidden in the tree until a
    // later turn, it is handed to the accessibility bridge and deleted under
    // it. A card out of view handles no event of its own while the row scrolls.
    std::unique_ptr<QWidget> gone(card);
    gone->hide();
    gone->setParent(nullptr);
}

void TicketRow::fill()
{
    const QRect wide(-m_content->pos(), viewport()->size());
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!cardRect(it->first).intersects(wide)) {
            drop(it->second);
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = 0; i < m_count; ++i) {
        const QRect r = cardRect(i);
        if (!r.intersects(wide)) {
            continue;
        }
        auto found = m_cards.find(i);
        QWidget* card = found != m_cards.end() ? found->second : nullptr;
        if (!card) {
            card = m_factory(i, m_content);
            if (!card)
                continue;
            m_cards.emplace(i, card);
        }
        card->setGeometry(r);
        card->show();
    }
}

} // namespace pos
