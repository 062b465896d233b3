#pragma once

#include <QWidget>

namespace pos {

// Shown while the till starts: the brand mark and a running progress bar.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr);
};

} // namespace pos
