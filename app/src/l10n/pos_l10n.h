#pragma once

#include "t1_ui/core/t1_translations.h"

#include <QString>

namespace pos {

// Hands the Urdu, Hindi, Bengali and Filipino tables to the text lookup,
// once per process (later calls do nothing). The root view calls it when
// it starts.
void registerPosTranslations();

// The table of one of the four languages ("ur", "hi", "bn", "fil"), in key
// order; empty for any other language.
t1ui::T1Translations::Table posTranslationTable(const QString& language);

} // namespace pos
