/*
 * Shows the till's settings as rows of choices (language, theme, digits, sale screen) and a button
 * that unpairs the device. A choice is written straight to AppSettings or PosController; their
 * changed signals, like a change of locale or direction, lead through scheduleRebuild() to a
 * rebuild() that replaces the whole content. The rows therefore keep no state of their own and
 * show what those two objects hold at build time. Unpairing runs as a coroutine through a
 * confirmation dialog and a permission check before the till is asked.
 */
#include "screens/settings_card.h"

#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "settings/app_settings.h"
#include "ui/common/app_scope.h"
#include "ui/common/device_action_gate.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/guard.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/forms/t1_segmented.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace pos {

namespace {

// A label over a segmented control that fills the width (key "setting-" + id).
QWidget* settingRow(QWidget* parent, const QString& id, const QString& label, const QVariant& value,
                    const QList<t1ui::T1Segment>& segments, std::function<void(const QVariant&)> onChanged)
{
    // The id gives both object names: "theme" yields "setting-theme" for the row and
    // "setting-theme-choice" for the control.
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("setting-") + id);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(posText(label, &t1ui::T1Typography::label, &t1ui::T1Palette::textSecondary, row));
    auto* control = new t1ui::T1Segmented(value, segments, std::move(onChanged), 44, true, row);
    control->setObjectName(QStringLiteral("setting-") + id + QStringLiteral("-choice"));
    // The visible label is a separate widget, so the control and the row are given its text as
    // well for assistive technology.
    control->setAccessibleName(label);
    control->setSingleChoice(true);
    column->addWidget(control);
    t1ui::T1A11y::set(row, QAccessible::Grouping, label);
    return row;
}

} // namespace

// The card starts with an empty child widget, and m_column is the layout placed on it. That layout
// stays for the card's lifetime, while the content inside it is exchanged.
SettingsCard::SettingsCard(QWidget* parent)
    : PosCard(new QWidget, 16, std::nullopt, std::nullopt, parent)
{
    setObjectName(QStringLiteral("settings-card"));
    m_column = new QVBoxLayout(child());
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    connect(&controller(), &PosController::changed, this, &SettingsCard::scheduleRebuild);
    connect(&AppScope::of(this).settings(), &AppSettings::changed, this, &SettingsCard::scheduleRebuild);
    rebuild();
}

PosController& SettingsCard::controller() const
{
    return PosScope::of(this);
}

// Texts and alignment are fixed when the rows are built, so a new language or direction needs new
// rows. The event still goes on to the base class.
void SettingsCard::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        scheduleRebuild();
    PosCard::changeEvent(event);
}

// Merges several changes into one rebuild: if three signals arrive before the event loop runs
// again, the first queues the call and the other two return at the flag.
void SettingsCard::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // The queued call lets the handler that caused the change finish before its control is
    // deleted. With the card as context object, Qt drops the call if the card is destroyed first.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void SettingsCard::rebuild()
{
    // Cleared before building, so a change that arrives during build() queues another rebuild and
    // is not lost.
    m_rebuildPending = false;
    // Runs from the loop (or the constructor), never inside a control's own
    // handler, so the old rows can go at once.
    QWidget* next = build();
    if (m_content) {
        // replaceWidget() hands the old layout item back to the caller and leaves the old widget
        // alive, so each needs its own delete.
        delete m_column->replaceWidget(m_content, next);
        delete m_content;
    } else {
        m_column->addWidget(next);
    }
    m_content = next;
    // A child made under a visible parent does not appear by itself. In the constructor the card
    // is not visible yet, and the content is shown along with it.
    if (isVisible())
        next->show();
}

// Builds a complete new content widget from the current settings and leaves placing it to
// rebuild(). It must not touch m_content, which still holds the old rows at this point.
QWidget* SettingsCard::build()
{
    AppSettings& settings = AppScope::of(this).settings();
    auto* content = new QWidget(child());
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // Only Arabic and English are offered here; another language selects
    // neither (the language screen offers all of them).
    const QString locale = settings.locale();
    // An invalid QVariant equals neither segment value: with the locale "fr", for example, neither
    // Arabic nor English is marked.
    const QVariant language = locale == u"ar" || locale == u"en" ? QVariant(locale) : QVariant();
    column->addWidget(settingRow(content, QStringLiteral("lang"),
                                 t1ui::t1Tr(this, QStringLiteral("لغة الواجهة"), QStringLiteral("Interface language")),
                                 language,
                                 {{QStringLiteral("ar"), QStringLiteral("العربية")}, {QStringLiteral("en"), QStringLiteral("English")}},
                                 [&settings](const QVariant& value) {
                                     settings.setLocale(value.toString() == u"ar" ? QStringLiteral("ar") : QStringLiteral("en"));
                                 }));
    // The enum values pass through QVariant as int, both as the current value and in the segments,
    // and are cast back in the handler. Current value and segments must use the same type to
    // match; the digits row works the same way.
    column->addWidget(settingRow(
        content, QStringLiteral("theme"), t1ui::t1Tr(this, QStringLiteral("الوضع"), QStringLiteral("Theme")),
        int(settings.mode()),
        {{int(t1ui::T1Mode::light), t1ui::t1Tr(this, QStringLiteral("فاتح"), QStringLiteral("Light"))},
         {int(t1ui::T1Mode::dark), t1ui::t1Tr(this, QStringLiteral("داكن"), QStringLiteral("Dark"))},
         {int(t1ui::T1Mode::highContrast), t1ui::t1Tr(this, QStringLiteral("تباين عالي"), QStringLiteral("Contrast"))}},
        [&settings](const QVariant& value) { settings.setMode(static_cast<t1ui::T1Mode>(value.toInt())); }));
    column->addWidget(settingRow(content, QStringLiteral("digits"),
                                 t1ui::t1Tr(this, QStringLiteral("الأرقام"), QStringLiteral("Digits")),
                                 int(settings.digits()),
                                 {{int(t1ui::T1Digits::latin), QStringLiteral("123")},
                                  {int(t1ui::T1Digits::arabicIndic), QStringLiteral("١٢٣")}},
                                 [&settings](const QVariant& value) {
                                     settings.setDigits(static_cast<t1ui::T1Digits>(value.toInt()));
                                 }));
    // Capturing this reference by reference binds the handler to the controller itself, not to the
    // local name, so it stays valid after build() returns. The settings handlers above rely on the
    // same rule.
    PosController& till = controller();
    column->addWidget(settingRow(content, QStringLiteral("layout"),
                                 t1ui::t1Tr(this, QStringLiteral("شاشة البيع"), QStringLiteral("Sale screen")),
                                 till.layout(),
                                 {{QStringLiteral("auto"), t1ui::t1Tr(this, QStringLiteral("تلقائي"), QStringLiteral("Auto"))},
                                  {QStringLiteral("classic"), t1ui::t1Tr(this, QStringLiteral("كلاسيكية"), QStringLiteral("Classic"))},
                                  {QStringLiteral("photo"), t1ui::t1Tr(this, QStringLiteral("بالصور"), QStringLiteral("Photos"))}},
                                 [&till](const QVariant& value) { till.setLayout(value.toString()); }));

    auto* line = new QFrame(content);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    // The border colour is copied into the style text, so a different theme reaches this line only
    // with the next rebuild.
    line->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(t1ui::t1c(this).border.name()));
    t1ui::T1A11y::setDecorative(line);
    column->addWidget(line);
    // Made without a parent; it gets content as its parent when the row layout holding it is added
    // to the column, and is deleted with the old content.
    auto* unpairButton = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("فك ربط الجهاز"), QStringLiteral("Unpair device")),
                                            [this] { spawn(unpair(), QStringLiteral("unpair")); },
                                            t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::md);
    unpairButton->setObjectName(QStringLiteral("unpair"));
    unpairButton->setIcon(0xE1E0); // link_off
    auto* start = new QHBoxLayout;
    start->setContentsMargins(0, 0, 0, 0);
    start->addWidget(unpairButton);
    start->addStretch(1);
    column->addLayout(start);
    column->addStretch(1);
    // Set on the card itself at each build, so that its accessible name follows the language too.
    t1ui::T1A11y::set(this, QAccessible::Grouping, t1ui::t1Tr(this, QStringLiteral("الإعدادات"), QStringLiteral("Settings")));
    return content;
}

// Goes through three stages, each of which can end it: the user's confirmation, the permission to
// manage the device, and the till's own unpairing. The card can disappear during each wait, so
// self is checked before the card is used again.
QCoro::Task<void> SettingsCard::unpair()
{
    QPointer<SettingsCard> self(this);
    // The dialog is a child of the card and is destroyed with it, so it is held by a QPointer
    // across the wait.
    QPointer<t1ui::T1Dialog> dialog =
        new t1ui::T1Dialog(t1ui::t1Tr(this, QStringLiteral("فك ربط الجهاز؟"), QStringLiteral("Unpair this device?")), this);
    dialog->setObjectName(QStringLiteral("unpair-dialog"));
    // A window of its own: it takes the page's language and direction.
    dialog->setLayoutDirection(layoutDirection());
    dialog->setLocale(locale());
    dialog->setDescription(t1ui::t1Tr(this, QStringLiteral("تنحذف بيانات الجهاز المحلية ويحتاج رمز ربط جديد."),
                                      QStringLiteral("Local device data is removed and a new pairing code is needed.")));
    dialog->setDialogSize(t1ui::T1DialogSize::sm);
    dialog->setShowClose(true);
    dialog->setDestructive(true);
    t1ui::T1Dialog* raw = dialog.data();
    auto* back = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("رجوع"), QStringLiteral("Back")),
                                    [raw] { raw->reject(); }, t1ui::T1ButtonVariant::outline);
    back->setObjectName(QStringLiteral("unpair-back"));
    auto* confirm = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("فك الربط"), QStringLiteral("Unpair")),
                                       [raw] { raw->accept(); }, t1ui::T1ButtonVariant::danger);
    confirm->setObjectName(QStringLiteral("unpair-confirm"));
    dialog->setActions({back, confirm});
    const int answer = co_await openAndWait(dialog);
    // Released before the answer is examined, so that cancelling frees the dialog as well.
    if (dialog)
        dialog->deleteLater();
    if (answer != QDialog::Accepted || !self)
        co_return;
    // The page opens without a cashier: a staff member who may manage the
    // device confirms unless the signed-in cashier may.
    PosController& till = controller();
    // The operands run from left to right: self is read only after the wait for the permission has
    // ended, so it also covers a card destroyed in the meantime.
    if (!co_await authorizeDeviceAction(this, QString::fromLatin1(kDeviceManagePermission)) || !self)
        co_return;
    // Nothing is awaited between the check of self and this call, so the card still exists when it
    // is passed on.
    co_await guard(this, till.unpair());
}

} // namespace pos
