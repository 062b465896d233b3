#pragma once

#include "t1_ui/t1_enums.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <cstdint>
#include <optional>

namespace t1ui {

// Rounds and groups a decimal amount text without ever going through binary
// floating point: "1234567.891" with grouping and 2 decimals is
// "1,234,567.89". Half up on the first dropped digit only (so -2.345 gives
// -2.35 and 0.0149 gives 0.01); a value that rounds to zero has no sign;
// blank text counts as 0. Accepts an optional sign, ASCII digits and one
// point; anything else throws T1FormatError "Not a decimal string".
QString formatDecimalString(const QString& amount, bool grouping, int decimals = 2);

// The one formatter of numbers, money, percents, times and phone numbers for
// display. Two output languages: "ar" and "en" (every UI language other than
// Arabic uses the English forms). Stateless; made on demand.
class T1Format {
public:
    T1Format(QString language, T1Digits digits);

    // "ar" for an Arabic locale or none, else "en".
    static T1Format of(const std::optional<QLocale>& locale, T1Digits digits);

    const QString& language() const { return m_language; }
    T1Digits digits() const { return m_digits; }

    // With Arabic-Indic digits: 0-9 -> U+0660..U+0669, "," -> U+066C,
    // "." -> U+066B; everything else unchanged. Latin: unchanged.
    QString shape(const QString& text) const;

    QString decimal(const QString& amount, int decimals) const;
    // Same as decimal; adds no currency.
    QString money(const QString& amount, int decimals = 2) const;
    QString number(std::int64_t value) const;
    // Rounded to the nearest whole number (halves away from zero).
    QString number(double value) const;
    // decimal(value, 0) + "%".
    QString percent(const QString& value) const;
    // 12-hour clock of the time as given (no zone conversion): "9:05 AM",
    // "١٢:٠٥ ص".
    QString time(const QTime& t) const;
    // The same for the wall time held in a date-time, in its own time spec.
    QString time(const QDateTime& t) const;

    // Saudi mobile number as its 9 local digits ("5xxxxxxxx"), or nothing.
    static std::optional<QString> saudiMobileLocal(const QString& text);
    // "+966" + the local digits, or nothing.
    static std::optional<QString> phoneE164(const QString& text);

private:
    QString m_language;
    T1Digits m_digits;
};

} // namespace t1ui
