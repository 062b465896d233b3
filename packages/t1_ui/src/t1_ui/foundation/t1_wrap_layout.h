#pragma once

#include <QLayout>
#include <QList>

namespace t1ui {

// Lays its widgets out in rows, moving to a new row when the next one does
// not fit, with the same gap between items and between rows. Rows gather at
// the reading start, the centre or the reading end (mirrored in a
// right-to-left widget). Its height follows its width.
class T1WrapLayout : public QLayout {
public:
    explicit T1WrapLayout(QWidget* parent = nullptr, int gap = 8, Qt::Alignment rowAlignment = Qt::AlignLeading);
    ~T1WrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_gap;
    Qt::Alignment m_rowAlignment;
};

} // namespace t1ui
