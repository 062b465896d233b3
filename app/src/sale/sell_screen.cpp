#include "sale/sell_screen.h"

namespace pos {

SellScreen::SellScreen(PrintService& printer, QWidget* parent)
    : QWidget(parent)
    , m_printer(printer)
{
    setObjectName(QStringLiteral("sell-screen"));
}

} // namespace pos
