#pragma once

#include <QString>

namespace pos {

// User texts for the back office's refusal codes. Codes are matched exactly
// (case included); an unknown code gets a generic sentence naming it.
QString errorAr(const QString& code);
QString errorEn(const QString& code);

} // namespace pos
