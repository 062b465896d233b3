#pragma once

#include <QString>

namespace pos {

// Texts that come from outside the till (product and table names from the
// back office, the delivery apps or another device on the branch network)
// as they may be printed or shown. Control characters and the explicit
// direction controls (embeddings, overrides and isolates) are dropped, so a
// name can neither draw boxes nor turn the text around it; a line break or
// a tab becomes one blank.
QString shownText(const QString& text);

// shownText inside a first-strong isolate: the name keeps its own direction
// and never takes the figures beside it ("×12", "#7") into its run. Empty
// stays empty.
QString isolatedText(const QString& text);

} // namespace pos
