#pragma once

#include <QString>

#include <exception>

class QWidget;

namespace pos {

// The sentence shown for any failure around a back-office call on the
// account screens: the back office's own message in the UI language when it
// sent one, else the generic sentence naming the error code, else (for
// anything that is not a back-office error) the plain generic sentence.
// Never fails.
QString apiErrorText(const QWidget* context, std::exception_ptr error);

} // namespace pos
