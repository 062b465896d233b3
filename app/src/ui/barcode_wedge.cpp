/*
 * Gathers key presses from the whole application into a buffer and, on Enter, hands the result to
 * the scan callback. The filter passes its gates in order (a key press at a window, wedge enabled,
 * screen in front, no auto-repeat, no editable field in focus) before it touches the clock or the
 * buffer. Characters still travel on to the focus widget; only the Enter that ends a long enough
 * code is swallowed.
 */
#include "ui/barcode_wedge.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

#include <limits>

namespace pos {

namespace {

qint64 monotonicMicros()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.nsecsElapsed() / 1000;
}

// The nearest matching ancestor decides, since focus may sit on an inner child of a compound
// input. A read-only field or a combo box that is not editable gives false, so scans still work
// there.
bool isTextField(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* line = qobject_cast<const QLineEdit*>(w))
            return !line->isReadOnly();
        if (auto* text = qobject_cast<const QTextEdit*>(w))
            return !text->isReadOnly();
        if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
            return !plain->isReadOnly();
        if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
            return !spin->isReadOnly();
        if (auto* combo = qobject_cast<const QComboBox*>(w))
            return combo->isEditable();
    }
    return false;
}

} // namespace

// The last key time starts at half the minimum because subtracting the full minimum from a
// positive time in eventFilter would overflow.
BarcodeWedge::BarcodeWedge(QWidget* screen, OnScan onScan, QObject* parent)
    : QObject(parent)
    , m_screen(screen)
    , m_onScan(std::move(onScan))
    , m_now(monotonicMicros)
    // So that the first key always starts a new code.
    , m_lastKeyUs(std::numeric_limits<qint64>::min() / 2)
{
    qApp->installEventFilter(this);
}

BarcodeWedge::~BarcodeWedge()
{
    // qApp is null once the application object has gone.
    if (qApp)
        qApp->removeEventFilter(this);
}

void BarcodeWedge::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Cleared on every call, so half a code from before the switch never joins later keys.
    m_buffer.clear();
}

void BarcodeWedge::setClock(Now now)
{
    m_now = std::move(now);
}

bool BarcodeWedge::screenInFront() const
{
    if (!m_screen || !m_screen->isVisible())
        return false;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    return true;
}

bool BarcodeWedge::eventFilter(QObject* watched, QEvent* event)
{
    // Every hardware key reaches its window first and then the focus widget
    // (and its parents when unhandled); reading it at the window sees each
    // key press exactly once.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType())
        return false;
    if (!m_enabled || !screenInFront())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat())
        return false;
    if (isTextField(QApplication::focusWidget()))
        return false;

    const qint64 now = m_now();
    // A gap of exactly 60000 microseconds still continues the code; 60001 drops what was gathered.
    if (now - m_lastKeyUs > kMaxGapUs)
        m_buffer.clear();
    m_lastKeyUs = now;

    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const QString code = m_buffer;
        // Emptied before the callback runs, so anything the callback sets off finds no old
        // characters.
        m_buffer.clear();
        if (code.size() >= kMinLength) {
            m_onScan(code);
            return true;
        }
        return false;
    }
    const QString text = key->text();
    // Shift and other keys without printable text add nothing, though they have already renewed
    // the gap time above.
    if (text.size() == 1 && text.at(0).unicode() >= 0x20)
        m_buffer.append(text);
    return false;
}

} // namespace pos
