#include "sale/prompts.h"

namespace pos {

QCoro::Task<std::optional<Dec>> askNumber(QWidget*, int, QString, AskNumberOptions)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> giftCodePrompt(QWidget*, std::optional<QString>)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> terminalApprovalPrompt(QWidget*, QString)
{
    co_return std::nullopt;
}

QCoro::Task<void> priceCheckDialog(QWidget*, Product, std::function<void()>)
{
    co_return;
}

} // namespace pos
