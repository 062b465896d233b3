/*
 * Centres a logo over a thin progress bar, using equal stretches above and below, with no timer or
 * state of its own.
 */
#include "screens/splash_screen.h"

#include "t1_ui/navigation/t1_logo.h"
#include "t1_ui/t1_context.h"

#include <QProgressBar>
#include <QVBoxLayout>

namespace pos {

SplashScreen::SplashScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("splash"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* mark = new t1ui::T1Logo(40, this);
    layout->addWidget(mark, 0, Qt::AlignHCenter);
    auto* bar = new QProgressBar(this);
    // An equal minimum and maximum of 0 puts QProgressBar in its busy state, which needs no
    // progress values.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 4);
    bar->setAccessibleName(t1ui::t1Tr(this, QStringLiteral("جارٍ التحميل"), QStringLiteral("Loading")));
    layout->addSpacing(16);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    layout->addStretch();
}

} // namespace pos
