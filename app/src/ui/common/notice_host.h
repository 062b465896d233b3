#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class QWidget;

namespace pos {

class NoticeBubble;

// The place where a screen's floating notices appear: one per root widget
// (the root view installs it), found from any widget below by walking up the
// parents. It shows one notice at a time at the bottom of the root: a new one
// replaces the one showing.
class NoticeHost : public QObject {
    Q_OBJECT
public:
    static NoticeHost* installOn(QWidget* root);
    static NoticeHost* maybeOf(const QWidget* widget);

    // Shows text for durationMs; key becomes the notice's objectName.
    void show(const QString& text, int durationMs, const QString& key = QString());
    void hide();
    // The notice showing now, or null.
    QWidget* current() const;
    QString currentText() const;

private:
    explicit NoticeHost(QWidget* root);
    void place();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QWidget* m_root;
    QPointer<NoticeBubble> m_bubble;
    QTimer* m_timer;
};

} // namespace pos
