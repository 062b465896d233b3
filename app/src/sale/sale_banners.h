#pragma once

#include <QWidget>

namespace pos {

// The stack of status bands between the top bar and the sale layout:
// selling blocked by the clock, offline, the reporting deadline, operations
// waiting for a sign-in and operations the server refused. Follows the
// till controller (PosScope) and rebuilds its bands on every change.
class SaleBanners : public QWidget {
    Q_OBJECT
public:
    explicit SaleBanners(QWidget* parent);
};

} // namespace pos
