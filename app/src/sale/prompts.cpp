/*
 * Completes the price check task at once, without using its arguments.
 */
#include "sale/prompts.h"

namespace pos {

QCoro::Task<void> priceCheckDialog(QWidget*, Product, std::function<void()>)
{
    co_return;
}

} // namespace pos
