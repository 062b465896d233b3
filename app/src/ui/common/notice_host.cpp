/*
 * Shows one floating text bubble at a time over a root widget and removes it when a timer runs
 * out. A static map ties each root to its host, which is how a widget further down finds the
 * nearest one. Showing a notice clears the earlier bubble, places the new one and starts the
 * timer; an event filter places it again when the root is resized.
 */
#include "ui/common/notice_host.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace pos {

// The floating notice: inverse surface, body text in the inverse ink.
class NoticeBubble : public QWidget {
public:
    NoticeBubble(const QString& text, QWidget* parent)
        : QWidget(parent)
        , m_text(text)
    {
        // The bubble lies over the screen's controls, so clicks pass through to them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        t1ui::T1A11y::set(this, QAccessible::StaticText, text);
        t1ui::T1A11y::setLive(this, true);
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFont font = t1ui::T1Paint::font(t1ui::t1Type(this).body);
        // A root 400 wide allows a bubble of 368. The 32 taken off for wrapping and the 28 added
        // to the height match the insets of 16 and 14 in paintEvent, so the measured text fits
        // when drawn.
        const int maxWidth = parentWidget() ? qMax(160, qMin(560, parentWidget()->width() - 32)) : 560;
        const QRect bounds = QFontMetrics(font).boundingRect(QRect(0, 0, maxWidth - 32, 1000),
                                                             Qt::TextWordWrap, m_text);
        return {qMin(maxWidth, bounds.width() + 32), bounds.height() + 28};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const t1ui::T1Palette c = t1ui::t1c(this);
        t1ui::T1Paint::box(p, rect(), 10, c.inverseSurface);
        p.setFont(t1ui::T1Paint::font(t1ui::t1Type(this).body));
        p.setPen(c.onInverse);
        p.setLayoutDirection(layoutDirection());
        p.drawText(rect().adjusted(16, 14, -16, -14), Qt::TextWordWrap | Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

namespace {

QHash<const QWidget*, NoticeHost*>& hosts()
{
    static QHash<const QWidget*, NoticeHost*> map;
    return map;
}

} // namespace

NoticeHost::NoticeHost(QWidget* root)
    : QObject(root)
    , m_root(root)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &NoticeHost::hide);
    hosts().insert(root, this);
    // The root may itself be going down when its child host is destroyed, so its pointer serves
    // only as a key here. A stale entry would hand out a dead host.
    connect(this, &QObject::destroyed, [root] { hosts().remove(root); });
    root->installEventFilter(this);
}

NoticeHost* NoticeHost::installOn(QWidget* root)
{
    // Installing twice on one root gives back the first host.
    if (NoticeHost* host = hosts().value(root))
        return host;
    return new NoticeHost(root);
}

NoticeHost* NoticeHost::maybeOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (NoticeHost* host = hosts().value(w))
            return host;
    }
    return nullptr;
}

void NoticeHost::show(const QString& text, int durationMs, const QString& key)
{
    hide();
    m_bubble = new NoticeBubble(text, m_root);
    m_bubble->setObjectName(key);
    place();
    m_bubble->show();
    m_bubble->raise();
    m_timer->start(durationMs);
}

void NoticeHost::hide()
{
    // Deleting the bubble also clears the QPointer, so current() is null right after this.
    m_timer->stop();
    if (m_bubble)
        delete m_bubble.data();
}

QWidget* NoticeHost::current() const
{
    return m_bubble.data();
}

QString NoticeHost::currentText() const
{
    return m_bubble ? m_bubble->text() : QString();
}

void NoticeHost::place()
{
    if (!m_bubble)
        return;
    const QSize size = m_bubble->sizeHint();
    // Centred, 24 above the bottom edge: a bubble of 300 x 48 on a root of 800 x 600 lands at 250,
    // 528.
    m_bubble->setGeometry((m_root->width() - size.width()) / 2, m_root->height() - size.height() - 24, size.width(),
                          size.height());
}

bool NoticeHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_root && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}

} // namespace pos
