#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

class QVBoxLayout;

namespace pos {

// The frame of the sale's own payment windows: a modal window of its own
// without a title bar, in the language and direction of the screen it opens
// over, drawn as a raised card with its shadow. It is as large as its frame
// may be (the frame's maximum size, which a subclass changes as its content
// changes, then calls place()), centred in the window it opens over.
class FramedDialog : public QDialog {
    Q_OBJECT
protected:
    FramedDialog(QWidget* context, const QString& key, QSize most);

    void place();
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    QWidget* m_frame = nullptr;
    QVBoxLayout* m_frameLayout = nullptr;
};

} // namespace pos
