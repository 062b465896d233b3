/*
 * Answers with no number and shows no widget.
 */
#include "sale/prompts.h"

namespace pos {

QCoro::Task<std::optional<Dec>> askNumber(QWidget*, int, QString, AskNumberOptions)
{
    co_return std::nullopt;
}

} // namespace pos
