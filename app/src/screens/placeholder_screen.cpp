#include "screens/placeholder_screen.h"

#include <QLabel>

#include <QVBoxLayout>

namespace pos {

PlaceholderScreen::PlaceholderScreen(const QString& path, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("placeholder") + path);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("هذه الشاشة غير متوفرة في هذا الإصدار بعد.\nThis screen is not in this version yet.\n%1").arg(path), this);
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(QStringLiteral("This screen is not in this version yet: %1").arg(path));
    layout->addWidget(label);
}

} // namespace pos
