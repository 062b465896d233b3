/*
 * Builds the appearance page as a bar above a scrolling column and keeps it in step with the
 * settings. The constructor lays out the frame once, with the scroll area and the optional banner;
 * later only the bar and the list are replaced. The controls write straight to AppSettings, whose
 * changed signal leads through scheduleRebuild() to a single queued rebuild(); language and
 * direction changes take the same path. The new widgets read the settings again, so the page holds
 * no copy of a choice.
 */
#include "screens/settings_screen.h"

#include "pos_controller/pos_controller.h"
#include "router/pos_router.h"
#include "screens/language_row.h"
#include "settings/app_settings.h"
#include "ui/common/app_scope.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/top_bar/restaurant_mode.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/forms/t1_segmented.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr int kMaxWidth = 640;

// The page's bar: the back button at the start and the title.
class SettingsBar : public QWidget {
public:
    explicit SettingsBar(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(64);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The palette is fetched at each paint, so the bar keeps no colours of its own. The last
        // pixel row is the divider: row 63 at the fixed height of 64.
        QPainter p(this);
        const t1ui::T1Palette c = t1ui::t1c(this);
        p.fillRect(rect(), c.surface);
        p.fillRect(QRect(0, height() - 1, width(), 1), c.border);
    }
};

// A section: its heading over its control.
QWidget* section(QWidget* parent, const QString& key, const QString& title, const QList<QWidget*>& controls)
{
    auto* box = new QWidget(parent);
    box->setObjectName(key);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = posText(title, &t1ui::T1Typography::title, &t1ui::T1Palette::text, box);
    heading->setHeading(true);
    column->addWidget(heading);
    for (QWidget* control : controls) {
        // The segmented controls arrive without a parent being named and the language rows arrive
        // under the list. Here both come to belong to the box, so deleting the list later deletes
        // them too.
        control->setParent(box);
        column->addWidget(control);
    }
    return box;
}

} // namespace

SettingsScreen::SettingsScreen(QWidget* parent, UpdateBannerFactory banner)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settings-screen"));
    setProperty(kFollowsLanguage, true);
    m_page = new QVBoxLayout(this);
    m_page->setContentsMargins(0, 0, 0, 0);
    m_page->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("settings-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made under the screen, so what it holds finds the scopes from the start.
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("settings-body"));
    auto* outer = new QHBoxLayout(body);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* inner = new QWidget(body);
    inner->setMaximumWidth(kMaxWidth);
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    outer->addStretch(1);
    // The factors 1:100:1 give the column nearly all the width until it reaches kMaxWidth; beyond
    // that the side stretches share the rest and keep it centred. With 1000 pixels, 968 remain
    // inside the margins: 640 for the column and about 164 on each side.
    outer->addWidget(inner, 100);
    outer->addStretch(1);
    // The banner follows its own controller; it is made once.
    if (banner)
        m_banner = banner(inner);
    // Added before the first rebuild() appends the list, so the banner stays above it. With no
    // factory, or a null result, the list is the first item.
    if (m_banner)
        m_column->addWidget(m_banner);
    m_scroll->setWidget(body);
    m_page->addWidget(m_scroll, 1);
    connect(&AppScope::of(this).settings(), &AppSettings::changed, this, &SettingsScreen::scheduleRebuild);
    // Called directly, not queued, so the page has its bar and list as soon as it is constructed.
    rebuild();
}

void SettingsScreen::back()
{
    AppScope* scope = AppScope::maybeOf(this);
    if (!scope)
        return;
    if (scope->canPop()) {
        scope->pop();
        return;
    }
    // Opened without a page under it: the main screen, which the router
    // turns into the pairing or PIN screen as the till stands.
    const PosScope* till = PosScope::maybeOf(this);
    // A missing till scope counts as having no session, so both cases lead to the PIN route; only
    // an open session leads to the cashier's home.
    PosController* controller = till ? &till->controller() : nullptr;
    scope->go(QString::fromUtf16(controller && controller->session() ? cashierHome(*controller) : routes::pin));
}

void SettingsScreen::changeEvent(QEvent* event)
{
    // Labels and the direction of the back arrow are fixed when the widgets are built, so either
    // event needs new widgets.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        scheduleRebuild();
    QWidget::changeEvent(event);
}

void SettingsScreen::scheduleRebuild()
{
    // Several requests in one turn, such as a locale and a direction change together, end in one
    // rebuild.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // Queued because the request can start in a control's own callback, and rebuild() deletes that
    // control. With this as the context object, Qt drops the call if the page is destroyed first.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void SettingsScreen::rebuild()
{
    // Cleared before building, so a change that arrives meanwhile can queue another pass.
    m_rebuildPending = false;
    // Runs from the loop (or the constructor), never inside a control's own
    // handler, so the old bar and list can go at once.
    QWidget* bar = buildBar();
    if (m_bar) {
        // replaceWidget() returns the old layout item, which now belongs to the caller. Deleting
        // it does not delete the widget, hence the second delete.
        delete m_page->replaceWidget(m_bar, bar);
        delete m_bar;
    } else {
        m_page->insertWidget(0, bar);
    }
    m_bar = bar;
    QWidget* list = buildList();
    if (m_list) {
        delete m_column->replaceWidget(m_list, list);
        delete m_list;
    } else {
        m_column->addWidget(list);
        // Added once, on the first pass, to keep the content at the top of a tall window. Later
        // lists take the old one's place before this stretch.
        m_column->addStretch(1);
    }
    m_list = list;
    // Qt would show widgets added to a visible parent only on a later turn, which could leave the
    // page blank for a moment.
    if (isVisible()) {
        bar->show();
        list->show();
    }
}

QWidget* SettingsScreen::buildBar()
{
    auto* bar = new SettingsBar(this);
    bar->setObjectName(QStringLiteral("settings-bar"));
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(12, 0, 16, 0);
    line->setSpacing(8);
    const QString backLabel = t1ui::t1Tr(this, QStringLiteral("رجوع"), QStringLiteral("Back"));
    auto* backButton = new t1ui::T1Button(backLabel, [this] { back(); }, t1ui::T1ButtonVariant::ghost,
                                          t1ui::T1ButtonSize::md, bar);
    backButton->setObjectName(QStringLiteral("settings-back"));
    backButton->setIcon(isRightToLeft() ? 0xE5C8 : 0xE5C4); // points to the reading start
    backButton->setIconOnly(true);
    backButton->setTooltip(backLabel);
    line->addWidget(backButton);
    auto* title = posText(t1ui::t1Tr(this, QStringLiteral("اللغة والمظهر"), QStringLiteral("Language & appearance")),
                          &t1ui::T1Typography::titleLg, &t1ui::T1Palette::text, bar);
    title->setObjectName(QStringLiteral("settings-title"));
    title->setHeading(true);
    line->addWidget(title, 1);
    return bar;
}

QWidget* SettingsScreen::buildList()
{
    // The callbacks below keep this reference, so the settings must outlive the controls.
    AppSettings& settings = AppScope::of(this).settings();
    auto* list = new QWidget(m_column->parentWidget());
    list->setObjectName(QStringLiteral("settings-list"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    const QString appearance = t1ui::t1Tr(this, QStringLiteral("المظهر"), QStringLiteral("Appearance"));
    // The option ids are the enum values as integers, which lets the callback cast the chosen id
    // straight back.
    auto* mode = new t1ui::T1Segmented(
        int(settings.mode()),
        {{int(t1ui::T1Mode::light), t1ui::t1Tr(this, QStringLiteral("فاتح"), QStringLiteral("Light")), 0xE518},
         {int(t1ui::T1Mode::dark), t1ui::t1Tr(this, QStringLiteral("داكن"), QStringLiteral("Dark")), 0xE51C},
         {int(t1ui::T1Mode::highContrast), t1ui::t1Tr(this, QStringLiteral("تباين عالٍ"), QStringLiteral("High contrast")),
          0xEB37}},
        [&settings](const QVariant& value) { settings.setMode(static_cast<t1ui::T1Mode>(value.toInt())); }, 48, true);
    mode->setObjectName(QStringLiteral("theme-mode"));
    mode->setSingleChoice(true);
    mode->setAccessibleName(appearance);
    column->addWidget(section(list, QStringLiteral("settings-appearance"), appearance, {mode}));

    const QString languageTitle = t1ui::t1Tr(this, QStringLiteral("اللغة"), QStringLiteral("Language"));
    QList<QWidget*> rows;
    for (const QString& code : AppSettings::supportedLocales()) {
        // The code is captured by copy, because the callback runs long after the loop variable is
        // gone.
        rows.append(new LanguageRow(code, settings.locale() == code, [&settings, code] { settings.setLocale(code); },
                                    list));
    }
    column->addWidget(section(list, QStringLiteral("settings-languages"), languageTitle, rows));

    const QString digitsTitle = t1ui::t1Tr(this, QStringLiteral("الأرقام"), QStringLiteral("Digits"));
    auto* digits = new t1ui::T1Segmented(
        int(settings.digits()),
        {{int(t1ui::T1Digits::latin), t1ui::t1Tr(this, QStringLiteral("إنجليزية 123"), QStringLiteral("Latin 123"))},
         {int(t1ui::T1Digits::arabicIndic),
          t1ui::t1Tr(this, QStringLiteral("عربية ١٢٣"), QStringLiteral("Arabic-Indic ١٢٣"))}},
        [&settings](const QVariant& value) { settings.setDigits(static_cast<t1ui::T1Digits>(value.toInt())); }, 48, true);
    digits->setObjectName(QStringLiteral("digits"));
    digits->setSingleChoice(true);
    digits->setAccessibleName(digitsTitle);
    column->addWidget(section(list, QStringLiteral("settings-digits"), digitsTitle, {digits}));

    auto* server = posText(t1ui::t1TrFill(this, QStringLiteral("الخادم: {0}"), QStringLiteral("Server: {0}"),
                                          {AppSettings::resolveApiUrl().toString()}),
                           &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, list, 2);
    server->setObjectName(QStringLiteral("settings-server"));
    // An address reads from left to right in the Arabic interface too.
    server->setForceLeftToRight(true);
    column->addWidget(server);
    return list;
}

} // namespace pos
