#pragma once

#include <QWidget>

namespace pos {

class PrintService;

// The retail sale screen ("/sell"): scanner, search, layouts, banners and
// every sale action.
class SellScreen : public QWidget {
    Q_OBJECT
public:
    SellScreen(PrintService& printer, QWidget* parent = nullptr);

private:
    PrintService& m_printer;
};

} // namespace pos
