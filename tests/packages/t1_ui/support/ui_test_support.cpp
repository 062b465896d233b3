/*
 * Gives the UI tests a themed window that never appears on screen, ways to send input to its
 * widgets, and readers for accessibility data and pixels. Host sets up the window first; placing a
 * control then shows the window, sizes it and makes it active, after which the input helpers can
 * be used. Input is sent directly to the widget as Qt events, so the real pointer and keyboard
 * play no part. The image check renders a window, saves the result and compares it at half size
 * with a stored picture.
 */
#include "support/ui_test_support.h"

#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_motion.h"
#include "t1_ui/foundation/t1_theme.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_scope.h"

#include <QAccessibleInterface>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <iostream>

namespace t1ui::test {

// Language, direction, theme and digits are all set on the window, and placed controls pick up
// locale and direction from it as its children.
Host::Host(T1Mode mode, bool arabic, T1Digits digits)
    : m_window(std::make_unique<QWidget>())
{
    registerFonts();
    // The switch is static and not tied to this window, so each new Host stops motion for all. A
    // test that needs motion must turn it on after building its last Host.
    T1Motion::setEnabled(false);
    // The window still gets its show events and its layout, but no window appears on the screen.
    m_window->setAttribute(Qt::WA_DontShowOnScreen);
    m_window->setLocale(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")));
    m_window->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    T1Theme::installOn(m_window.get(), mode, !arabic);
    T1Scope::installOn(m_window.get(), digits);
    m_window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(12, 12, 12, 12);
}

// Destroying the window also deletes the controls placed in it, so tests do not delete them.
Host::~Host() = default;

// Adding the control to the layout makes the window its parent and owner. Without a valid size, as
// with a default QSize, the window takes its size hint.
void Host::place(QWidget* control, QSize size)
{
    m_window->layout()->addWidget(control);
    m_window->show();
    if (size.isValid())
        m_window->resize(size);
    else
        m_window->resize(m_window->sizeHint()); // adjustSize would cap it at 2/3 of the offscreen screen
    // Focus goes only to widgets of the active window.
    QApplication::setActiveWindow(m_window.get());
    // Lets layout and activation settle, so that callers can read sizes and move the focus right
    // away.
    QApplication::processEvents();
}

void Host::resize(QSize size)
{
    m_window->resize(size);
    QApplication::processEvents();
}

::testing::AssertionResult longPress(QWidget* pressable)
{
    // A null pointer or a widget of another type becomes a readable test failure here instead of a
    // crash further down.
    auto* p = qobject_cast<T1PosPressable*>(pressable);
    if (!p)
        return ::testing::AssertionFailure() << "not a pressable";
    // The spy must listen before the press, or a signal sent early would be lost.
    QSignalSpy spy(p, &T1PosPressable::longPressed);
    QTest::mousePress(p, Qt::LeftButton, Qt::NoModifier, p->rect().center());
    // Waiting runs the event loop, which the hold needs in order to time out while the button is
    // down. It gives up after 3 seconds.
    const bool fired = spy.wait(3000);
    // The release is sent even when no long press came, so the widget is not left pressed for the
    // next step.
    QTest::mouseRelease(p, Qt::LeftButton, Qt::NoModifier, p->rect().center());
    return fired ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no long press";
}

void key(QWidget* w, int k, const QString& text, Qt::KeyboardModifiers mods)
{
    // Only the press is sent, with no release, so what a test sees must come from the press alone.
    QTest::keyPress(w, Qt::Key(k), mods);
    Q_UNUSED(text);
}

bool keyAccepted(QWidget* w, int k, const QString& text, Qt::KeyboardModifiers mods)
{
    QKeyEvent e(QEvent::KeyPress, k, mods, text);
    e.setAccepted(true);
    // Qt passes an ignored key press on to the parents, so a true result means that the widget or
    // one above it took the key.
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

void hover(QWidget* w, bool inside)
{
    if (inside) {
        const QPointF c = QRectF(w->rect()).center();
        // The event needs the same point three times: within the widget, within its window and on
        // the screen.
        QEnterEvent e(c, w->mapTo(w->window(), c), w->mapToGlobal(c));
        QApplication::sendEvent(w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    }
    QApplication::processEvents();
}

QAccessible::Role role(QWidget* w)
{
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    // A widget without an accessibility interface, or a null one, gives NoRole, so callers need no
    // check of their own.
    return i ? i->role() : QAccessible::NoRole;
}

QAccessible::State state(QWidget* w)
{
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    // Without an interface every flag reads as off.
    return i ? i->state() : QAccessible::State();
}

QColor pixel(QWidget* w, QPoint at)
{
    const QImage img = w->grab().toImage();
    const qreal dpr = img.devicePixelRatio();
    // The point is given in logical pixels but the image is in device pixels: at a ratio of 2,
    // point (40, 6) reads pixel (80, 12).
    return img.pixelColor(int(at.x() * dpr), int(at.y() * dpr));
}

::testing::AssertionResult matchesGolden(QWidget* window, const QString& name)
{
    QApplication::processEvents();
    // RGB32 has four bytes per pixel, which the cast to QRgb in the comparison below relies on.
    const QImage render = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QDir().mkpath(QStringLiteral(T1_UI_RENDER_DIR));
    const QString out = QStringLiteral(T1_UI_RENDER_DIR "/") + name + QStringLiteral(".png");
    // Saved before any comparison, so the picture is there to look at when the check fails.
    render.save(out);
    // Compared at half size: small differences of glyph rasterising between
    // machines fade out, real changes of layout or colour do not.
    const QImage small = render.scaled(render.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The candidate golden: half size in 256 colours keeps the stored files small.
    small.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither)
        .save(QStringLiteral(T1_UI_RENDER_DIR "/") + name + QStringLiteral(".half.png"));
    const QString goldenPath = QStringLiteral(T1_UI_GOLDEN_DIR "/") + name + QStringLiteral(".png");
    QImage golden(goldenPath);
    // The image is null when the file is missing or cannot be read. With CI set to exactly "true"
    // that fails; elsewhere it passes with a note, so that a new picture can be made from the
    // render.
    if (golden.isNull()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            return ::testing::AssertionFailure() << "no golden image " << goldenPath.toStdString();
        std::cout << "[ golden  ] none yet for " << name.toStdString() << "; render in " << out.toStdString() << "\n";
        return ::testing::AssertionSuccess();
    }
    // The stored file may use a colour table with one byte per pixel, so it needs the same format
    // before its rows are read as QRgb.
    golden = golden.convertToFormat(QImage::Format_RGB32);
    // This must come before the loop, which walks the golden image with the width and height of
    // the render.
    if (golden.size() != small.size())
        return ::testing::AssertionFailure() << name.toStdString() << ": size " << small.width() << "x" << small.height()
                                             << " but golden " << golden.width() << "x" << golden.height();
    qint64 differing = 0;
    for (int y = 0; y < small.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(golden.constScanLine(y));
        for (int x = 0; x < small.width(); ++x) {
            // The largest difference of the three channels counts, not their sum. With green at
            // 100 against 141 and the rest equal, d is 41 and the pixel differs; at 140 it does
            // not.
            const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                    std::abs(qBlue(a[x]) - qBlue(b[x]))});
            if (d > 40)
                ++differing;
        }
    }
    const qint64 total = qint64(small.width()) * small.height();
    // Up to 2% may differ, worked out in whole numbers. For 350 x 250 = 87500 pixels, 1750
    // differing ones still pass and 1751 fail.
    if (differing * 100 > total * 2)
        return ::testing::AssertionFailure() << name.toStdString() << ": " << differing << " of " << total
                                             << " pixels differ from the golden image (render: " << out.toStdString()
                                             << ")";
    return ::testing::AssertionSuccess();
}

} // namespace t1ui::test
