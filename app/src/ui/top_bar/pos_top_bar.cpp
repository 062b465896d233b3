/*
 * Lays out the bar at the top of a screen, from the brand and title at one end to the menu button
 * at the other. The constructor builds the parts once; sync() then fills in, shows or hides those
 * that depend on the controller or on the width. It runs at the end of construction, on each
 * controller change and on each resize, so state and width limits are handled in one place. The
 * pill and the clock keep their own content up to date.
 */
#include "ui/top_bar/pos_top_bar.h"

#include "pos_controller/pos_controller.h"
#include "router/pos_router.h"
#include "ui/common/app_scope.h"
#include "ui/common/brand_tile.h"
#include "ui/common/letter_avatar.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/top_bar/connection_pill.h"
#include "ui/top_bar/live_clock.h"
#include "ui/top_bar/pos_menu.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_kbd.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace pos {

QString PosTopBar::defaultSubtitle(const QWidget* context)
{
    const PosController& c = PosScope::of(context);
    if (!c.device())
        return QString();
    const DeviceInfo& device = *c.device();
    // The Arabic name is also the fallback in other languages when the English one is missing or
    // empty.
    const QString branch = t1ui::t1IsAr(context) || !device.branchNameEn || device.branchNameEn->isEmpty()
                               ? device.branchNameAr
                               : *device.branchNameEn;
    // Empty parts are left out so that no separator stands without a neighbour: "Till 1" and
    // "Main" give "Till 1 · Main", and "Till 1" alone stays "Till 1".
    QStringList parts;
    if (!device.name.isEmpty())
        parts << device.name;
    if (!branch.isEmpty())
        parts << branch;
    return parts.join(QStringLiteral(" · "));
}

QString PosTopBar::avatarLetter(const QString& name)
{
    // Going through the first word keeps a leading space from becoming the letter; an empty or
    // all-space name gets the question mark.
    const QString word = firstWord(name);
    if (word.isEmpty())
        return QStringLiteral("؟");
    // The first character, whole even outside the basic plane.
    return word.left(word.at(0).isHighSurrogate() ? 2 : 1);
}

QString PosTopBar::firstWord(const QString& name)
{
    // Skipping empty parts drops leading and repeated spaces: "  Sara Ali" gives "Sara".
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.first();
}

PosTopBar::PosTopBar(const QString& title, std::optional<QString> subtitle, QList<Hint> hints, QWidget* leading,
                     PosMenu* menu, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_subtitle(std::move(subtitle))
    , m_hints(std::move(hints))
    , m_menu(menu)
{
    setObjectName(QStringLiteral("top-bar"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the children off the last pixel row, where paintEvent() draws
    // the border.
    row->setContentsMargins(16, 0, 16, 1);
    row->setSpacing(0);
    if (leading) {
        // The bar takes ownership of the widget passed in and deletes it along with itself.
        leading->setParent(this);
        row->addWidget(leading);
        row->addSpacing(8);
    }
    row->addWidget(new BrandTile(40, this));
    row->addSpacing(10);
    auto* titles = new QWidget(this);
    auto* titleColumn = new QVBoxLayout(titles);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(0);
    titleColumn->addStretch();
    m_titleText = posText(title, &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, titles);
    m_titleText->setObjectName(QStringLiteral("top-title"));
    titleColumn->addWidget(m_titleText);
    m_subtitleText = posText(QString(), &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, titles);
    m_subtitleText->setObjectName(QStringLiteral("top-subtitle"));
    titleColumn->addWidget(m_subtitleText);
    titleColumn->addStretch();
    // The titles get all the stretch, which pushes everything added after them to the far end.
    row->addWidget(titles, 1);

    m_hintBox = new QWidget(this);
    auto* hintRow = new QHBoxLayout(m_hintBox);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(0);
    for (const Hint& hint : m_hints) {
        hintRow->addWidget(new t1ui::T1Kbd(hint.first, m_hintBox));
        hintRow->addSpacing(4);
        hintRow->addWidget(posText(hint.second, &t1ui::T1Typography::caption, &t1ui::T1Palette::textSecondary, m_hintBox));
        hintRow->addSpacing(10);
    }
    row->addWidget(m_hintBox);

    m_pill = new ConnectionPill(this);
    row->addWidget(m_pill);
    row->addSpacing(8);

    const QString printerTip = t1ui::t1Tr(this, QStringLiteral("الطابعة"), QStringLiteral("Printer"));
    m_printer = new t1ui::T1Button(printerTip, [this] {
        if (AppScope* scope = AppScope::maybeOf(this))
            scope->push(QString::fromUtf16(routes::status));
    }, t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::md, this);
    m_printer->setObjectName(QStringLiteral("top-printer"));
    // No icon is set here, since sync() picks it from the printer's health.
    m_printer->setIconOnly(true);
    m_printer->setTooltip(printerTip);
    row->addWidget(m_printer);

    auto* chip = new t1ui::T1PosPressable(this);
    chip->setObjectName(QStringLiteral("cashier-chip"));
    chip->setTip(t1ui::t1Tr(this, QStringLiteral("تبديل الكاشير"), QStringLiteral("Switch cashier")));
    chip->setFixedHeight(48);
    // Switching cashier is done by locking the till.
    chip->setOnTap([this] { PosScope::read(this).lock(); });
    chip->setPainter([](QPainter& p, const t1ui::T1PosPressable& w, const t1ui::T1PressState&) {
        const t1ui::T1Palette c = t1ui::t1c(&w);
        // Moved in by half a pixel on each side, so that a 1-pixel outline centred on the
        // rectangle's edge is not cut off by the widget's bounds.
        t1ui::T1Paint::box(p, QRectF(w.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, c.surface, c.border, 1);
    });
    auto* chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(10, 0, 10, 0);
    chipRow->setSpacing(0);
    auto* avatar = new LetterAvatar(QString(), 30, chip);
    // sync() finds the avatar and the name by object name and type and uses the result without a
    // null check, so a rename has to be made in both places.
    avatar->setObjectName(QStringLiteral("cashier-avatar"));
    // Mouse events pass through the chip's children to the chip itself, so a tap on the letter or
    // the name counts as a tap on the chip.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    chipRow->addWidget(avatar);
    chipRow->addSpacing(8);
    auto* chipName = posText(QString(), &t1ui::T1Typography::label, &t1ui::T1Palette::text, chip);
    chipName->setObjectName(QStringLiteral("cashier-name"));
    chipName->setAttribute(Qt::WA_TransparentForMouseEvents);
    chipRow->addWidget(chipName);
    chipRow->addSpacing(6);
    auto* swap = new QWidget(chip);
    swap->setFixedSize(18, 18);
    swap->setAttribute(Qt::WA_TransparentForMouseEvents);
    chipRow->addWidget(swap);
    m_chip = chip;
    row->addSpacing(6);
    row->addWidget(m_chip);
    row->addSpacing(12);
    m_clock = new LiveClock(this);
    row->addWidget(m_clock);
    row->addSpacing(8);

    const QString menuTip = t1ui::t1Tr(this, QStringLiteral("القائمة"), QStringLiteral("Menu"));
    m_menuButton = new t1ui::T1Button(menuTip, [this] {
        // The menu may be null, in which case the button does nothing.
        if (m_menu)
            m_menu->open();
    }, t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md, this);
    m_menuButton->setObjectName(QStringLiteral("open-menu"));
    m_menuButton->setIcon(0xE5D2);
    m_menuButton->setIconOnly(true);
    m_menuButton->setTooltip(menuTip);
    row->addWidget(m_menuButton);

    // Comes last because sync() uses the labels, buttons, chip and clock created above.
    connect(&PosScope::of(this), &PosController::changed, this, &PosTopBar::sync);
    sync();
}

void PosTopBar::sync()
{
    const PosController& c = PosScope::read(this);
    // Below 600 the subtitle, printer, chip and clock are hidden, while the title, pill and menu
    // button remain. Hiding the clock also stops its timer through its hide event.
    const bool narrow = width() < 600;
    // A subtitle given by the caller wins even if it is empty, which hides the line; only an unset
    // one brings in the device and branch.
    const QString subtitle = m_subtitle.value_or(defaultSubtitle(this));
    m_subtitleText->setText(subtitle);
    m_subtitleText->setVisible(!subtitle.isEmpty() && !narrow);
    // The hints need the most room: a bar 1499 wide hides them, one 1500 wide shows them if there
    // are any.
    m_hintBox->setVisible(width() >= 1500 && !m_hints.isEmpty());
    m_printer->setVisible(!narrow);
    const PrinterHealth health = c.printerHealth();
    // Offline and out of paper are treated alike: both swap the icon and set the "warning"
    // property. Any other state gets the normal icon.
    m_printer->setIcon(health == PrinterHealth::offline || health == PrinterHealth::paperOut ? 0xE9CF : 0xE8AD);
    m_printer->setProperty("warning", health == PrinterHealth::offline || health == PrinterHealth::paperOut);
    const bool signedIn = c.session().has_value();
    m_chip->setVisible(signedIn && !narrow);
    // Without a session there is no name to read; the chip is hidden by then and simply keeps its
    // old texts.
    if (signedIn) {
        const QString name = c.session()->name;
        m_chip->findChild<LetterAvatar*>(QStringLiteral("cashier-avatar"))->setLetter(avatarLetter(name));
        m_chip->findChild<t1ui::T1Text*>(QStringLiteral("cashier-name"))->setText(firstWord(name));
        // Read out as what a tap does and whose chip it is.
        static_cast<t1ui::T1PosPressable*>(m_chip)->setLabel(t1ui::t1TrFill(this, QStringLiteral("تبديل الكاشير · {0}"), QStringLiteral("Switch cashier · {0}"),
                                        {name}));
    }
    m_clock->setVisible(!narrow);
}

void PosTopBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Visibility depends on the width, and the width seen in the constructor comes from before the
    // bar is laid out, so it is worked out again here.
    sync();
}

void PosTopBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const t1ui::T1Palette c = t1ui::t1c(this);
    p.fillRect(rect(), c.surface);
    // Painted after the surface, which would otherwise cover the line.
    p.fillRect(QRect(0, height() - 1, width(), 1), c.border);
}

} // namespace pos
