/*
 * Completes both prompts at once with no value, ignoring the arguments and showing nothing.
 */
#include "sale/prompts.h"

namespace pos {

QCoro::Task<std::optional<QString>> giftCodePrompt(QWidget*, std::optional<QString>)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> terminalApprovalPrompt(QWidget*, QString)
{
    co_return std::nullopt;
}

} // namespace pos
