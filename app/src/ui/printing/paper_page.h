#pragma once

#include <QVBoxLayout>
#include <QWidget>

namespace pos {

// The white sheet a printed page is laid out on: right to left, corners
// rounded by 2 px, and in preview a paper shadow. Subclasses add their
// blocks to column().
class PaperPage : public QWidget {
    Q_OBJECT
public:
    PaperPage(int width, const QMargins& padding, bool preview, QWidget* parent = nullptr);

    int pageWidth() const { return m_width; }
    // Width of the content inside the padding.
    int contentWidth() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    QVBoxLayout* column() const { return m_column; }
    void paintEvent(QPaintEvent* event) override;

private:
    int m_width;
    QVBoxLayout* m_column;
};

} // namespace pos
