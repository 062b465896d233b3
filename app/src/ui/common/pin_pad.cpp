/*
 * Builds a grid of painted keys and turns taps and physical key presses into calls of the owner's
 * callbacks. The constructor creates and places the keys without actions; sync() then sets their
 * names and tap actions from the enabled flag and the callbacks, and runs again when the flag, the
 * clear action or the locale changes. Physical keys do not go through the on-screen ones:
 * keyPressEvent checks the flag and calls the callbacks itself.
 */
#include "ui/common/pin_pad.h"

#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QPainter>

namespace pos {

namespace {

// Tells the delete key from the digits in the lookup label, the painter and sync(); the key itself
// shows an icon, not this text.
const QString kDelete = QStringLiteral("⌫");
constexpr char16_t kBackspaceIcon = 0xE14A;

} // namespace

PinPad::PinPad(std::function<void(const QString&)> onDigit, std::function<void()> onDelete, QSize keySize,
               bool enabled, QWidget* parent)
    : QWidget(parent)
    , m_onDigit(std::move(onDigit))
    , m_onDelete(std::move(onDelete))
    , m_enabled(enabled)
{
    // A keypad reads the same in every language: 1 at the top left.
    setLayoutDirection(Qt::LeftToRight);
    auto* grid = new QGridLayout(this);
    // Room for the focus ring around the keys.
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(10);
    const QStringList labels{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                             QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                             QStringLiteral("9"), QString(),           QStringLiteral("0"), kDelete};
    // Three keys to a row: index 9, the empty label, lands in row 3, column 0, and "0" at index 10
    // in column 1. The list needs its empty label, since m_blank and m_clear are created only
    // there and sync() uses m_clear unchecked.
    for (int i = 0; i < labels.size(); ++i) {
        const QString label = labels[i];
        if (label.isEmpty()) {
            m_blank = new QWidget(this);
            m_blank->setFixedSize(keySize);
            grid->addWidget(m_blank, i / 3, i % 3);
            // The clear key takes the blank's place when the owner gives a
            // clear action.
            m_clear = new t1ui::T1PosPressable(this);
            m_clear->setObjectName(QStringLiteral("pin-key-C"));
            m_clear->setFixedSize(keySize);
            m_clear->setPainter([](QPainter& p, const t1ui::T1PosPressable& w, const t1ui::T1PressState& state) {
                const t1ui::T1Palette c = t1ui::t1c(&w);
                const QRectF r = QRectF(w.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
                const QColor fill = !state.enabled ? c.surfaceSunken : state.pressed ? c.surfaceHover : c.surface;
                t1ui::T1Paint::box(p, r, 16, w.transition(0, fill), c.border, 1);
                p.setFont(t1ui::T1Paint::font(t1ui::t1Type(&w).display3, 26));
                p.setPen(state.enabled ? c.text : c.textDisabled);
                p.drawText(r, Qt::AlignCenter, QStringLiteral("C"));
            });
            m_clear->hide();
            grid->addWidget(m_clear, i / 3, i % 3);
            continue;
        }
        auto* key = new t1ui::T1PosPressable(this);
        key->setObjectName(QStringLiteral("pin-key-") + label);
        key->setFixedSize(keySize);
        // Kept apart from the key's label, which sync() translates for the delete key.
        key->setProperty("padLabel", label);
        key->setPainter([label](QPainter& p, const t1ui::T1PosPressable& w, const t1ui::T1PressState& state) {
            const t1ui::T1Palette c = t1ui::t1c(&w);
            const QRectF r = QRectF(w.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            const QColor fill = !state.enabled ? c.surfaceSunken : state.pressed ? c.surfaceHover : c.surface;
            t1ui::T1Paint::box(p, r, 16, w.transition(0, fill), c.border, 1);
            const QColor ink = state.enabled ? c.text : c.textDisabled;
            if (label == kDelete) {
                // The backspace arrow points towards the reading start, as for
                // right-to-left text, whatever the UI language.
                p.save();
                // Mirrors around the key's centre: with the centre at x = 40, a point at 10 is
                // drawn at 70.
                p.translate(r.center());
                p.scale(-1, 1);
                p.translate(-r.center());
                t1ui::T1Paint::icon(p, r, kBackspaceIcon, 28, ink);
                p.restore();
                return;
            }
            p.setFont(t1ui::T1Paint::font(t1ui::t1Type(&w).display3, 30));
            p.setPen(ink);
            p.drawText(r, Qt::AlignCenter, t1ui::t1Format(&w).shape(label));
        });
        grid->addWidget(key, i / 3, i % 3);
        m_keys.append(key);
    }
    setFocusPolicy(Qt::StrongFocus);
    sync();
}

// Swaps the blank and the clear key in their shared cell; an empty function brings the blank back.
// sync() must follow, as it ties the tap action to m_onClear.
void PinPad::setOnClear(std::function<void()> onClear)
{
    m_onClear = std::move(onClear);
    m_clear->setVisible(bool(m_onClear));
    m_blank->setVisible(!m_onClear);
    sync();
}

void PinPad::setPadEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    sync();
}

// Finds a key by its untranslated label. The clear key is not in m_keys, so "C" gives null.
t1ui::T1PosPressable* PinPad::key(const QString& label) const
{
    for (t1ui::T1PosPressable* key : m_keys) {
        if (key->property("padLabel").toString() == label)
            return key;
    }
    return nullptr;
}

void PinPad::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        sync();
}

void PinPad::keyPressEvent(QKeyEvent* event)
{
    // The base class ignores the key, so a parent can still handle it.
    if (!m_enabled) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const QString text = event->text();
    if (key == Qt::Key_Backspace) {
        if (m_onDelete)
            m_onDelete();
        return;
    }
    // Without a submit action Enter falls through to the base class at the end, as its text is no
    // digit; so do Escape and Delete without a clear action.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_onSubmit) {
        m_onSubmit();
        return;
    }
    if ((key == Qt::Key_Escape || key == Qt::Key_Delete) && m_onClear) {
        m_onClear();
        return;
    }
    // digitValue() reduces other scripts to plain digits: "٣" reaches the owner as "3", the same
    // text a tap sends.
    if (text.size() == 1 && text.at(0).isDigit() && text.at(0).digitValue() >= 0) {
        if (m_onDigit)
            m_onDigit(QString::number(text.at(0).digitValue()));
        return;
    }
    QWidget::keyPressEvent(event);
}

void PinPad::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void PinPad::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

// Draws only the focus ring; the focus handlers request the repaint that shows or removes it.
void PinPad::paintEvent(QPaintEvent*)
{
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    t1ui::T1Paint::focusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), 16, t1ui::t1(this));
}

// Replaces names and actions instead of adding to them, so it can be repeated. The actions look up
// the callbacks at tap time.
void PinPad::sync()
{
    m_clear->setLabel(t1ui::t1Tr(this, QStringLiteral("مسح الكل"), QStringLiteral("Clear")));
    m_clear->setTip(m_clear->label());
    if (m_enabled && m_onClear)
        m_clear->setOnTap([this] {
            if (m_onClear)
                m_onClear();
        });
    else
        m_clear->setOnTap({});
    for (t1ui::T1PosPressable* key : m_keys) {
        const QString label = key->property("padLabel").toString();
        key->setLabel(label == kDelete ? t1ui::t1Tr(this, QStringLiteral("حذف"), QStringLiteral("Delete")) : label);
        if (!m_enabled) {
            key->setOnTap({});
        } else if (label == kDelete) {
            key->setOnTap([this] {
                if (m_onDelete)
                    m_onDelete();
            });
        } else {
            key->setOnTap([this, label] {
                if (m_onDigit)
                    m_onDigit(label);
            });
        }
    }
}

} // namespace pos
