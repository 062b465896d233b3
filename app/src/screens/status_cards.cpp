#include "screens/status_cards.h"

#include "ui/common/pos_card.h"
#include "ui/common/pos_text.h"

#include "t1_ui/t1_context.h"

#include <QVBoxLayout>

namespace pos {

namespace {

// Until the card itself is part of the page: its heading and a line saying
// it comes later, in the card's place.
QWidget* pendingCard(QWidget* parent, const QString& key, const QString& title)
{
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* heading = posText(title, &t1ui::T1Typography::title, &t1ui::T1Palette::text, inner);
    heading->setHeading(true);
    column->addWidget(heading);
    column->addWidget(posText(t1ui::t1Tr(parent, QStringLiteral("هذا القسم غير متوفر في هذا الإصدار بعد."),
                                         QStringLiteral("This section is not in this version yet.")),
                              &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, inner, 3));
    auto* card = new PosCard(inner, 16, std::nullopt, std::nullopt, parent);
    card->setObjectName(key);
    return card;
}

} // namespace

QWidget* makeSyncCard(QWidget* parent)
{
    return pendingCard(parent, QStringLiteral("sync-card"),
                       t1ui::t1Tr(parent, QStringLiteral("المزامنة والفوترة الإلكترونية"),
                                  QStringLiteral("Sync and e-invoicing")));
}

QWidget* makeSettingsCard(QWidget* parent)
{
    return pendingCard(parent, QStringLiteral("settings-card"),
                       t1ui::t1Tr(parent, QStringLiteral("الإعدادات"), QStringLiteral("Settings")));
}

} // namespace pos
