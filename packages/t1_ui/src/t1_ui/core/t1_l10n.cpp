/*
 * Turns an Arabic/English text pair into the one string to show. The locale overloads first reduce
 * the locale to a canonical code with language() and pass it to the overloads that take a code,
 * and T1Tr keeps such a code so that repeated calls skip that step. Codes are compared as plain
 * strings, so a caller passing one directly must pass it canonical: "ar-EG" would miss the Arabic
 * branch and go to the translation tables.
 */
#include "t1_ui/core/t1_l10n.h"

#include "t1_ui/core/t1_locales.h"
#include "t1_ui/core/t1_translations.h"

namespace t1ui {

QString T1Tr::operator()(const QString& arabic, const QString& english) const
{
    return T1L10n::trLanguage(m_language, arabic, english);
}

QString T1L10n::language(const std::optional<QLocale>& locale)
{
    return locale ? T1Locales::canonicalLanguage(*locale) : QStringLiteral("ar");
}

QString T1L10n::tr(const std::optional<QLocale>& locale, const QString& arabic, const QString& english)
{
    return trLanguage(language(locale), arabic, english);
}

QString T1L10n::trLanguage(const QString& language, const QString& arabic, const QString& english)
{
    if (language == QLatin1String("ar"))
        return arabic;
    if (language == QLatin1String("en"))
        return english;
    return T1Translations::shared().lookup(language, english).value_or(english);
}

QString T1L10n::trFill(const std::optional<QLocale>& locale, const QString& arabic, const QString& english,
                      const QStringList& valuesAr, const QStringList& valuesEn)
{
    return trFillLanguage(language(locale), arabic, english, valuesAr, valuesEn);
}

QString T1L10n::trFillLanguage(const QString& language, const QString& arabic, const QString& english,
                              const QStringList& valuesAr, const QStringList& valuesEn)
{
    if (language == QLatin1String("ar"))
        return fill(arabic, valuesAr);
    if (language == QLatin1String("en"))
        return fill(english, valuesEn);
    // Without a translated row the English template itself is filled, so the values still appear
    // in the text.
    return fill(T1Translations::shared().lookupTemplate(language, english).value_or(english), valuesEn);
}

QString T1L10n::fill(const QString& text, const QStringList& values)
{
    QString out;
    out.reserve(text.size() + 16 * values.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('{')) {
            qsizetype end = i + 1;
            // isDigit() also accepts other scripts' digits, so the 0x80 limit keeps markers to
            // ASCII ones.
            while (end < text.size() && text[end].isDigit() && text[end].unicode() < 0x80)
                ++end;
            if (end > i + 1 && end < text.size() && text[end] == QLatin1Char('}')) {
                bool ok = false;
                const int n = text.mid(i + 1, end - i - 1).toInt(&ok);
                // ok is false when the number overflows an int; the brace is then copied like any
                // other character.
                if (ok && n < values.size()) {
                    out += values[n];
                    // Jumps to the closing brace, and the loop's ++i steps past it. In "Remove
                    // {0}" the marker opens at 7 and closes at 9, so scanning resumes at 10 and
                    // the inserted value is not scanned.
                    i = end;
                    continue;
                }
            }
        }
        out += text[i];
    }
    return out;
}

bool T1L10n::isAr(const std::optional<QLocale>& locale)
{
    return language(locale) == QLatin1String("ar");
}

T1Tr T1L10n::bind(const std::optional<QLocale>& locale)
{
    return T1Tr(language(locale));
}

} // namespace t1ui
