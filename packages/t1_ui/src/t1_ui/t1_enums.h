#pragma once

#include <QString>

#include <optional>

namespace t1ui {

// Theme modes, in this order. Stored by member name ("light", "dark", "highContrast").
enum class T1Mode { light, dark, highContrast };

// Digit shapes, in this order. Stored by member name ("latin", "arabicIndic").
enum class T1Digits { latin, arabicIndic };

// Control density; only comfortable is used.
enum class T1Density { comfortable, compact };

// Semantic tones of dialogs, badges and inline alerts, in this order.
enum class T1ToneName { ok, warn, bad, info, plum, mute };

// Calendar of displayed dates; always gregorian.
enum class T1CalendarSystem { gregorian };

QString modeName(T1Mode mode);
std::optional<T1Mode> parseMode(const QString& name);

QString digitsName(T1Digits digits);
std::optional<T1Digits> parseDigits(const QString& name);

} // namespace t1ui
