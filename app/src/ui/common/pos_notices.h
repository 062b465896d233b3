#pragma once

#include <QString>

class QWidget;

namespace pos {

class PosError;

// How long a refusal stays on screen, and any other notice.
inline constexpr int kErrorNoticeMs = 6000;
inline constexpr int kInfoNoticeMs = 4000;

// Shows the refusal's text in the UI language as a floating notice with the
// key "pos-error", replacing the notice showing. Nothing happens when the
// widget lies under no notice host.
void showPosError(const QWidget* context, const PosError& error);
// The refusal's text in the UI language, as a notice or an error line shows it.
QString posErrorText(const QWidget* context, const PosError& error);
// Shows a text the same way for the default time, without a key.
void showPosInfo(const QWidget* context, const QString& text);

} // namespace pos
