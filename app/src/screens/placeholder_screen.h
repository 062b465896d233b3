#pragma once

#include <QWidget>

namespace pos {

// Stands for a screen this version does not have yet: says so in both
// languages and names the route, so a person who reaches it knows.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString& path, QWidget* parent = nullptr);
};

} // namespace pos
