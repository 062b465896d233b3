/*
 * Shows a notice in Arabic and English with the route's path, above it a back button whose label
 * and arrow are filled by one shared step, at construction and again after a language or direction
 * change.
 */
#include "screens/placeholder_screen.h"

#include "pos_controller/pos_controller.h"
#include "router/pos_router.h"
#include "ui/common/app_scope.h"
#include "ui/common/pos_scope.h"
#include "ui/top_bar/restaurant_mode.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace pos {

PlaceholderScreen::PlaceholderScreen(const QString& path, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("placeholder") + path);
    setProperty(kFollowsLanguage, true);
    auto* layout = new QVBoxLayout(this);
    // The label starts empty because retranslate() fills it at the end of the constructor; m_back
    // must exist by then.
    m_back = new t1ui::T1Button(QString(), [this] { back(); }, t1ui::T1ButtonVariant::outline,
                                t1ui::T1ButtonSize::md, this);
    m_back->setObjectName(QStringLiteral("placeholder-back"));
    layout->addWidget(m_back, 0, Qt::AlignLeading | Qt::AlignTop);
    auto* label = new QLabel(QStringLiteral("هذه الشاشة غير متوفرة في هذا الإصدار بعد.\nThis screen is not in this version yet.\n%1").arg(path), this);
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(QStringLiteral("This screen is not in this version yet: %1").arg(path));
    layout->addWidget(label, 1);
    retranslate();
}

void PlaceholderScreen::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Touches the button alone, since the notice already carries both languages.
void PlaceholderScreen::retranslate()
{
    m_back->setLabel(t1ui::t1Tr(this, QStringLiteral("رجوع"), QStringLiteral("Back")));
    m_back->setIcon(t1ui::isRtl(this) ? 0xE5C8 : 0xE5C4); // points to the reading start
}

// Returns to the previous route if there is one. Otherwise it goes to cashierHome() when there is
// a session, or to the PIN route when there is no session or no PosScope. Without an AppScope the
// press does nothing.
void PlaceholderScreen::back()
{
    AppScope* scope = AppScope::maybeOf(this);
    if (!scope)
        return;
    if (scope->canPop()) {
        scope->pop();
        return;
    }
    // Nothing to return to: the main screen for who is signed in, which the
    // redirect turns into the device's own when it is another.
    const PosScope* till = PosScope::maybeOf(this);
    PosController* controller = till ? &till->controller() : nullptr;
    scope->go(QString::fromUtf16(controller && controller->session() ? cashierHome(*controller) : routes::pin));
}

} // namespace pos
