/*
 * Draws a till keypad with a value display and quick-amount chips, and turns taps and hardware
 * keys into new value text for the caller. Key input goes through press, which asks applyKey for
 * the next text, keeps it as pending and hands it to onChange; a chip hands over its own amount
 * directly. The shown value does not move by itself: the caller answers with setArgs, which either
 * rebuilds the buttons or just refreshes them. build creates the widgets and their painters, then
 * refreshDisplay attaches handlers, labels and selection, so a rebuild must end in a refresh.
 */
#include "t1_ui/pos/t1_numpad.h"

#include "t1_ui/core/t1_errors.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_amount_paint.h"
#include "t1_ui/foundation/t1_motion.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_keys.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace t1ui {

namespace {

// Old parts leave later, not now: the rebuild may run inside one of their own
// click handlers (a caller that rebuilds from its callback).
template <class T>
void retire(QList<T*>& parts)
{
    // Detaching a widget makes Qt drop it from its parent's layout at once, so the new buttons can
    // take the same cells although the old objects live on until the event loop deletes them.
    for (T* w : std::as_const(parts)) {
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    }
    parts.clear();
}

} // namespace

namespace {

const QString kBackspace = QStringLiteral("⌫");
constexpr int kGap = 6;
constexpr int kPad = 8;
constexpr qreal kRadius = 14;

// Decimal text at 2 places without grouping, or nothing for a text that is
// not a plain decimal.
std::optional<QString> plain2(const QString& text)
{
    // Both sides of the chip comparison pass through here, so "50" and "50.00" become the same
    // text and count as equal.
    try {
        return formatDecimalString(text, false, 2);
    } catch (const T1FormatError&) {
        return std::nullopt;
    }
}

bool zeroFraction(const QString& amount)
{
    // Without a dot, or with nothing after it, the fraction counts as zero: "50", "50." and
    // "50.00" give true, "50.50" gives false at its first non-zero digit.
    const int dot = amount.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return true;
    for (int i = dot + 1; i < amount.size(); ++i) {
        if (amount[i] != QLatin1Char('0'))
            return false;
    }
    return true;
}

// The value row and the change row.
class Display : public QWidget {
public:
    // Keeps only the pad pointer and reads the arguments afresh for each paint and size request,
    // so it holds no copy that could go stale. The spoken name starts empty and is filled in by
    // refreshDisplay.
    explicit Display(T1Numpad* pad)
        : QWidget(pad)
        , m_pad(pad)
    {
        setObjectName(QLatin1String(keys::NumpadDisplay));
        T1A11y::set(this, QAccessible::StaticText, QString());
        T1A11y::setLive(this, true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // One row gives 48 pixels and two give 88. paintEvent places its rows by the same measure, the
    // value from 4 to 44 and the change from 44 to 80, so the two must be altered together.
    QSize sizeHint() const override { return QSize(240, rows() * 40 + 8); }
    int rows() const { return m_pad->args().changeText ? 2 : 1; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const T1Palette c = t1c(this);
        const T1Typography type = t1Type(this);
        const T1NumpadArgs& a = m_pad->args();
        QPainter p(this);
        p.setLayoutDirection(layoutDirection());
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // This is a physical side, already swapped for right-to-left, so the value sits opposite
        // the label in both directions.
        const Qt::Alignment end = rtl ? Qt::AlignLeft : Qt::AlignRight;
        const QString label =
            a.displayLabel.value_or(t1Tr(this, QStringLiteral("المستلم"), QStringLiteral("Received")));
        const QRectF row1(0, 4, width(), 40);
        const QFont labelFont = T1Paint::font(type.label);
        // The label may take at most 45% of the width, which keeps room for the value however long
        // a caller's label is. At width 240 the label stops at 108 and the value still has 120
        // after the gap of 12.
        const qreal labelW = std::min<qreal>(T1Paint::width(label, labelFont), width() * 0.45);
        T1Paint::line(p, QRectF(rtl ? width() - labelW : 0, row1.top(), labelW, row1.height()), label, labelFont,
                      c.textSecondary, int(Qt::AlignLeft | Qt::AlignVCenter));
        // The value, scaled down to fit the space beside the label.
        QFont valueFont = T1Paint::font(T1Typography::numeric(type.heading1), 0, 600);
        const QString shown = m_pad->displayText();
        const qreal room = width() - labelW - 12;
        const qreal natural = m_pad->isMoney() ? T1AmountPaint::width(shown, valueFont) : T1Paint::width(shown, valueFont);
        // Scales by the ratio of room to natural width: text 160 wide in a room of 120 takes a 32
        // pixel font down to 24. The cast rounds down, and the size stops at 10 pixels. The test
        // for a positive width also keeps the division valid.
        if (natural > room && natural > 0)
            valueFont.setPixelSize(std::max(10, int(valueFont.pixelSize() * room / natural)));
        const QRectF valueBox(rtl ? 0 : labelW + 12, row1.top(), room, row1.height());
        if (m_pad->isMoney())
            T1AmountPaint::draw(p, valueBox, shown, valueFont, c.text, end);
        else {
            // A number and its unit are laid out left to right in every language. A right-to-left
            // painter would also mirror the alignment under Qt's rules, although it is already a
            // physical side. The direction is put back for the change row.
            p.setLayoutDirection(Qt::LeftToRight);
            T1Paint::line(p, valueBox, shown, valueFont, c.text, int(end | Qt::AlignVCenter));
            p.setLayoutDirection(layoutDirection());
        }
        if (a.changeText) {
            const QRectF row2(0, 44, width(), 36);
            const QString caption = t1Tr(this, QStringLiteral("الباقي للعميل"), QStringLiteral("Change due"));
            T1Paint::line(p, row2, caption, labelFont, c.textSecondary, int(Qt::AlignLeft | Qt::AlignVCenter));
            const QFont changeFont = T1Paint::font(T1Typography::numeric(type.heading2), 0, 600);
            QString change;
            try {
                change = t1Format(this).decimal(*a.changeText, 2);
            } catch (const T1FormatError&) {
                change = *a.changeText;
            }
            T1AmountPaint::draw(p, row2, change, changeFont, t1Status(this).ok.ink, end);
        }
    }

private:
    T1Numpad* m_pad;
};

} // namespace

T1Numpad::T1Numpad(const T1NumpadArgs& args, QWidget* parent)
    : QWidget(parent)
{
    // The name stays empty here because it depends on the language; refreshDisplay sets it at the
    // end of build.
    T1A11y::set(this, QAccessible::Grouping, QString());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPad + 4, kPad, kPad + 4, kPad + 4);
    layout->setSpacing(kGap);
    m_display = new Display(this);
    layout->addWidget(m_display);
    m_chipRow = new QWidget(this);
    m_chipLayout = new QHBoxLayout(m_chipRow);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->setSpacing(kGap);
    layout->addWidget(m_chipRow);
    m_keys = new QWidget(this);
    m_keys->setLayoutDirection(Qt::LeftToRight); // a keypad reads the same in every language
    m_grid = new QGridLayout(m_keys);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(kGap);
    layout->addWidget(m_keys);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // build reads the arguments and fills the containers made above, and its closing refresh
    // touches the display, so these two steps come last.
    m_args = args;
    build();
}

// Pure function of its inputs: a key that is not allowed returns the value unchanged, which press
// takes as "nothing happened". It expects a value with at most one dot, and does not check the
// text it is given.
QString T1Numpad::applyKey(const QString& value, const QString& key, int decimals)
{
    if (key == QLatin1String("C"))
        return QString();
    if (key == kBackspace)
        return value.isEmpty() ? value : value.left(value.size() - 1);
    if (key == QLatin1String(".")) {
        // A leading dot gets a zero, so an empty value becomes "0." and the text never starts with
        // a bare dot. With no decimals, or with a dot already present, the key has no effect.
        if (decimals > 0 && !value.contains(QLatin1Char('.')))
            return value.isEmpty() ? QStringLiteral("0.") : value + QLatin1Char('.');
        return value;
    }
    // Two separate zeros, so each meets the limits below: "12" becomes "1200", "123456" becomes
    // "1234560" and stops at seven digits, and an empty value becomes just "0".
    if (key == QLatin1String("00"))
        return applyKey(applyKey(value, QStringLiteral("0"), decimals), QStringLiteral("0"), decimals);
    if (key.size() == 1 && key[0] >= QLatin1Char('0') && key[0] <= QLatin1Char('9')) {
        const int dot = value.indexOf(QLatin1Char('.'));
        // Counts the digits after the dot. With 2 decimals, "1.2" has one and accepts another,
        // while "1.25" has two and stays. The whole-number limit further down is not applied once
        // there is a dot.
        if (dot >= 0)
            return value.size() - dot - 1 < decimals ? value + key : value;
        // A lone zero is replaced, so "0" then "5" gives "5" and not "05", and repeated zeros stay
        // "0".
        if (value == QLatin1String("0"))
            return key;
        if (value.size() >= 7)
            return value;
        return value + key;
    }
    return value;
}

void T1Numpad::setArgs(const T1NumpadArgs& args)
{
    // A rebuild is needed when buttons differ in number, face or size. The chip count matters
    // most: refreshDisplay indexes quickAmounts by chip position, so leftover chips would read
    // past a shorter list. Amounts alone can change without a rebuild, because chip painters and
    // tap handlers look them up by index when they run.
    const bool relayout = args.decimals != m_args.decimals || args.quickAmounts.size() != m_args.quickAmounts.size()
                          || args.keyHeight != m_args.keyHeight || bool(args.changeText) != bool(m_args.changeText);
    m_args = args;
    m_pending.reset(); // new arguments: the caller has taken the last key
    if (relayout)
        build();
    else
        refreshDisplay();
}

bool T1Numpad::isMoney() const
{
    return m_args.money.value_or(m_args.decimals == 2);
}

QString T1Numpad::displayText() const
{
    const QString v = m_args.value.isEmpty() ? QStringLiteral("0") : m_args.value;
    // Money is shown at 2 places whatever decimals says, so a money entry with decimals 0 still
    // shows a fraction. Other entries use their own count: "5" with decimals 3 is formatted at
    // three places, then followed by the unit.
    const int places = isMoney() ? 2 : m_args.decimals;
    QString text;
    try {
        text = t1Format(this).decimal(v, places);
    } catch (const T1FormatError&) {
        text = v; // a caller's odd text is shown as it is rather than hidden
    }
    if (!isMoney() && !m_args.unit.isEmpty())
        text += QLatin1Char(' ') + m_args.unit;
    return text;
}

int T1Numpad::selectedChip() const
{
    // An empty value is displayed as zero but matches no chip, not even one whose amount is zero.
    if (m_args.value.isEmpty())
        return -1;
    const auto value = plain2(m_args.value);
    if (!value)
        return -1;
    for (int i = 0; i < m_args.quickAmounts.size(); ++i) {
        // An amount that cannot be parsed gives no text and so never equals the parsed value. With
        // duplicate amounts the first one wins, so at most one chip is selected.
        if (plain2(m_args.quickAmounts[i].amount) == value)
            return i;
    }
    return -1;
}

void T1Numpad::press(const QString& key)
{
    if (!m_args.onChange)
        return;
    // Pending text comes first because the caller may not have called setArgs yet. With value "1",
    // quick keys 2 and 3 give "12" and then "123"; building on the value alone would lose the 2.
    const QString base = m_pending.value_or(m_args.value);
    // The value the entry opened with is replaced by the first key that
    // types (Backspace still edits it).
    const bool replace = m_args.replaceOnFirstKey && !m_keyed && key != kBackspace;
    const QString next = applyKey(replace ? QString() : base, key, m_args.decimals);
    // Set before the equality test, since a key can count as typed and still change nothing. If
    // the entry opened with "5" and the first key is 5, no callback runs, but a following 2 gives
    // "52" instead of starting over.
    m_keyed = true;
    if (next == base)
        return;
    if (!m_pending) {
        // Cleared once this frame's events are done: keys of one frame chain.
        QTimer::singleShot(0, this, [this] { m_pending.reset(); });
    }
    m_pending = next;
    // Called through a copy because the callback may call setArgs, which assigns over
    // m_args.onChange and would destroy the function while it is running.
    auto cb = m_args.onChange;
    cb(next);
}

QString T1Numpad::keyFace(const QString& key) const
{
    // Only the visible text is shaped for the locale. The key itself stays ASCII, which is the
    // form applyKey compares against.
    return key == kBackspace ? key : t1Format(this).shape(key);
}

void T1Numpad::build()
{
    retire(m_keyButtons);
    m_keyButtons.clear();
    const QString extra = m_args.decimals > 0 ? QStringLiteral(".") : QStringLiteral("00");
    // Row by row, three to a row, with index 9 as the dot or "00", 10 as zero and 11 as Backspace.
    // refreshDisplay works out each key again from these positions, so a change of order must be
    // made in both places.
    const QStringList keys = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                              QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                              QStringLiteral("9"), extra,              QStringLiteral("0"), kBackspace};
    const int keyH = int(std::max<qreal>(56, m_args.keyHeight));
    for (int i = 0; i < keys.size(); ++i) {
        const QString key = keys[i];
        auto* b = new T1PosPressable(m_keys);
        if (key == kBackspace)
            b->setObjectName(QLatin1String(keys::NumpadBackspace));
        else if (key == QLatin1String("."))
            b->setObjectName(QLatin1String(keys::NumpadDecimal));
        else
            b->setObjectName(QLatin1String(keys::NumpadKeyPrefix) + key);
        b->setMinimumHeight(keyH);
        b->setMaximumHeight(keyH);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumWidth(56);
        b->setTransitionMs(80); // key faces answer quicker than surfaces
        // The painter keeps its key by value but asks for the enabled state and locale at paint
        // time, so an update is enough to show a change in either. The key's face is fixed here,
        // which is why a change of decimals rebuilds.
        b->setPainter([this, key](QPainter& p, const T1PosPressable& w, const T1PressState& s) {
            const T1Palette c = t1c(&w);
            T1Paint::box(p, w.rect(), 10, w.transition(0, s.pressed ? c.surfaceSunken : c.surface),
                         w.transition(1, s.pressed ? c.borderStrong : c.border), 1);
            const QColor ink = isEnabledPad() ? c.text : c.textDisabled;
            if (key == kBackspace)
                T1Paint::icon(p, w.rect(), 0xE14A, 24, ink);
            else
                T1Paint::line(p, w.rect(), keyFace(key), T1Paint::font(t1Type(&w).body, 22, 500), ink,
                              int(Qt::AlignCenter));
        });
        m_grid->addWidget(b, i / 3, i % 3);
        m_keyButtons.append(b);
    }
    // Chips come before the refresh, which gives tap handlers and labels to keys and chips alike;
    // until then the new buttons do nothing.
    buildChips();
    refreshDisplay();
}

void T1Numpad::buildChips()
{
    retire(m_chips);
    m_chips.clear();
    bool anyExact = false;
    // One exact chip sets the height for the whole row. Its caption takes pixels 4 to 20 and its
    // amount 20 to 48, which needs the 52 pixel height; plain chips have a single line and use 44.
    for (const T1QuickAmount& q : std::as_const(m_args.quickAmounts))
        anyExact = anyExact || q.exact;
    for (int i = 0; i < m_args.quickAmounts.size(); ++i) {
        auto* chip = new T1PosPressable(m_chipRow);
        chip->setObjectName(QLatin1String(keys::NumpadChipPrefix) + QString::number(i));
        chip->setFocusable(true);
        chip->setFixedHeight(anyExact ? 52 : 44); // one height for the row
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        chip->setMinimumWidth(64);
        chip->setPainter([this, i](QPainter& p, const T1PosPressable& w, const T1PressState& s) {
            // setArgs replaces the arguments before the chips are rebuilt, and retired chips are
            // deleted later, so a chip can outlive the list its index was made for.
            if (i >= m_args.quickAmounts.size())
                return;
            const T1QuickAmount& q = m_args.quickAmounts[i];
            const T1Palette c = t1c(&w);
            const bool selected = w.isSelected();
            // Selection wins over pressed, and pressed over hovered, so a selected chip keeps its
            // primary fill while it is touched.
            QColor fill = selected ? c.primary : s.pressed ? c.surfaceSunken : s.hovered ? c.surfaceHover : c.surface;
            QColor border = selected ? c.primary : c.border;
            QColor ink = selected ? c.onPrimary : isEnabledPad() ? c.text : c.textDisabled;
            const QRectF r = w.rect();
            T1Paint::box(p, r, 10, w.transition(0, fill), w.transition(1, border), 1);
            if (s.focused)
                T1Paint::focusRing(p, r, 10, t1(&w));
            const T1Typography type = t1Type(&w);
            const QFont f = T1Paint::font(T1Typography::numeric(type.label), 14, selected ? 600 : 400);
            // A round suggestion drops its fraction, so "50.00" is drawn at 0 places and "12.50"
            // at 2. An exact amount keeps both places even when they are zeros.
            const bool whole = !q.exact && zeroFraction(q.amount);
            QString amount;
            try {
                amount = t1Format(&w).decimal(q.amount, whole ? 0 : 2);
            } catch (const T1FormatError&) {
                amount = q.amount;
            }
            if (q.exact) {
                const QFont small = T1Paint::font(type.caption, 11, selected ? 600 : 400);
                T1Paint::line(p, QRectF(4, 4, r.width() - 8, 16), t1Tr(&w, QStringLiteral("المبلغ بالضبط"),
                                                                        QStringLiteral("Exact amount")),
                              small, ink, int(Qt::AlignCenter));
                T1AmountPaint::draw(p, QRectF(0, 20, r.width(), r.height() - 24), amount, f, ink, Qt::AlignHCenter);
            } else {
                T1AmountPaint::draw(p, r, amount, f, ink, Qt::AlignHCenter);
            }
        });
        m_chipLayout->addWidget(chip);
        m_chips.append(chip);
    }
    // Hiding an empty row also removes its spacing from the outer layout, so no gap is left
    // between display and keys.
    m_chipRow->setVisible(!m_chips.isEmpty());
}

void T1Numpad::refreshDisplay()
{
    const bool enabled = isEnabledPad();
    // A pad without onChange must not hold the keyboard. The policy only governs how focus is
    // gained, so focus already held is given up separately.
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    if (!enabled && hasFocus())
        clearFocus();
    for (int i = 0; i < m_keyButtons.size(); ++i) {
        T1PosPressable* b = m_keyButtons[i];
        // Mirrors the key order in build: indexes 0 to 8 are the digits 1 to 9, and the last row
        // is named case by case.
        const QString key = i == 9 ? (m_args.decimals > 0 ? QStringLiteral(".") : QStringLiteral("00"))
                            : i == 10 ? QStringLiteral("0")
                            : i == 11 ? kBackspace
                                      : QString::number(i + 1);
        // Handlers are set again on each refresh because setArgs can add or remove onChange
        // without a rebuild; an empty function leaves the key with no action.
        b->setOnTap(enabled ? std::function<void()>([this, key] { press(key); }) : std::function<void()>());
        b->setLabel(key == kBackspace           ? t1Tr(this, QStringLiteral("مسح آخر رقم"), QStringLiteral("Backspace"))
                    : key == QLatin1String(".") ? t1Tr(this, QStringLiteral("فاصلة عشرية"), QStringLiteral("Decimal point"))
                                                : keyFace(key));
        b->update();
    }
    const int sel = selectedChip();
    const QString exactLabel = t1Tr(this, QStringLiteral("المبلغ بالضبط"), QStringLiteral("Exact amount"));
    const QString sar = t1Tr(this, QStringLiteral("ريال"), QStringLiteral("SAR"));
    for (int i = 0; i < m_chips.size(); ++i) {
        const T1QuickAmount q = m_args.quickAmounts[i];
        T1PosPressable* chip = m_chips[i];
        chip->setSelected(i == sel);
        chip->setOnTap(enabled ? std::function<void()>([this, i] {
            if (!m_args.onChange || i >= m_args.quickAmounts.size())
                return;
            // The chip's amount counts as typed, so with replaceOnFirstKey the next digit extends
            // it instead of wiping it.
            m_keyed = true;
            auto cb = m_args.onChange;
            cb(m_args.quickAmounts[i].amount); // replaces the value as given
        })
                               : std::function<void()>());
        QString amount;
        try {
            amount = t1Format(this).decimal(q.amount, 2);
        } catch (const T1FormatError&) {
            amount = q.amount;
        }
        // The spoken label uses 2 places even where the chip is drawn without a fraction, and
        // names the currency in words, as in "Exact amount 50.00 SAR".
        chip->setLabel(((q.exact ? exactLabel + QLatin1Char(' ') : QString()) + amount + QLatin1Char(' ') + sar).trimmed());
        chip->update();
    }
    T1A11y::setName(this, t1Tr(this, QStringLiteral("لوحة الأرقام"), QStringLiteral("Keypad")));
    // The display says what it shows: "Received 50.00", and the change due.
    QString spoken = m_args.displayLabel.value_or(t1Tr(this, QStringLiteral("المستلم"), QStringLiteral("Received")))
                     + QLatin1Char(' ') + displayText();
    if (m_args.changeText) {
        QString change;
        try {
            change = t1Format(this).decimal(*m_args.changeText, 2);
        } catch (const T1FormatError&) {
            change = *m_args.changeText;
        }
        spoken += (t1IsAr(this) ? QStringLiteral("، ") : QStringLiteral(", "))
                  + t1Tr(this, QStringLiteral("الباقي للعميل"), QStringLiteral("Change due")) + QLatin1Char(' ') + change;
    }
    T1A11y::setName(m_display, spoken.trimmed());
    // The display's height depends on whether there is a change row, so the layout has to ask for
    // its size again.
    m_display->updateGeometry();
    m_display->update();
    update();
}

void T1Numpad::keyPressEvent(QKeyEvent* event)
{
    if (!isEnabledPad()) {
        event->ignore();
        return;
    }
    const int k = event->key();
    auto handled = [&](const QString& key) {
        press(key);
        event->accept();
    };
    switch (k) {
    case Qt::Key_Backspace:
        return handled(kBackspace);
    case Qt::Key_Delete:
    case Qt::Key_Escape:
        // No button carries "C"; here it is sent by Delete and Escape.
        if (m_args.value.isEmpty()) {
            event->ignore(); // left to the screen, e.g. to close the dialog
            return;
        }
        return handled(QStringLiteral("C"));
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_args.onSubmit) {
            event->ignore();
            return;
        }
        {
            // The copy keeps the function alive if the callback replaces the arguments. The event
            // is accepted first, so nothing of the pad or the event is used after the callback
            // returns, even if it closes the screen.
            auto cb = m_args.onSubmit;
            event->accept();
            // Pending text is preferred here too: with value "12", a quick 5 followed by Enter
            // submits "125" even if the caller has not yet passed the new value back.
            cb(m_pending.value_or(m_args.value));
        }
        return;
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return handled(QStringLiteral("."));
    default:
        break;
    }
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return handled(QString(QChar(u'0' + (k - Qt::Key_0))));
    // Some keyboard layouts report digits only through the text, not the key code. Each range is
    // shifted to ASCII by its offset, so U+0665 minus U+0660 is 5 and becomes "5"; applyKey would
    // ignore the original character.
    const QString typed = event->text();
    if (typed.size() == 1) {
        const char16_t ch = typed[0].unicode();
        if (ch >= u'0' && ch <= u'9')
            return handled(typed);
        if (ch >= 0x0660 && ch <= 0x0669)
            return handled(QString(QChar(u'0' + (ch - 0x0660))));
        if (ch >= 0x06F0 && ch <= 0x06F9)
            return handled(QString(QChar(u'0' + (ch - 0x06F0))));
    }
    // Ignoring the event lets Qt offer it to the parent widget, so shortcuts of the surrounding
    // screen keep working while the pad has focus.
    event->ignore();
}

void T1Numpad::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    const T1Palette c = t1c(this);
    T1Paint::box(p, rect(), kRadius, c.surfaceSunken);
    if (hasFocus())
        T1Paint::focusRing(p, rect(), kRadius, t1(this));
}

void T1Numpad::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Autofocus is considered on the first show only, so hiding and showing the pad again does not
    // pull focus away from another field.
    if (!m_shown) {
        m_shown = true;
        if (m_args.autofocus && isEnabledPad())
            setFocus(Qt::OtherFocusReason);
    }
}

void T1Numpad::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The focus ring is drawn in paintEvent from hasFocus, so gaining or losing focus needs a
    // repaint.
    update();
}

void T1Numpad::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void T1Numpad::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Labels and spoken names are stored as finished text in the language of the last refresh,
    // unlike painted text, which is looked up on each paint. A new locale or parent can change
    // that language, so they are written again.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange)
        refreshDisplay();
}

} // namespace t1ui
