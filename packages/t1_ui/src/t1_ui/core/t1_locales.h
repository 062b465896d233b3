#pragma once

#include <QLocale>
#include <QString>

namespace t1ui {

// Locale facts the design system needs: the canonical language code, the
// writing direction and the language's name in its own script.
class T1Locales {
public:
    // Lower-case primary language subtag with deprecated codes replaced by
    // their preferred ones ("iw" -> "he", "in" -> "id"). "pt-BR" -> "pt".
    static QString canonicalLanguage(const QString& code);
    static QString canonicalLanguage(const QLocale& locale);

    // True for Arabic and Urdu, the right-to-left UI languages.
    static bool isRtl(const QString& languageCode);
    static bool isRtl(const QLocale& locale);

    // "العربية", "English", "اردو", "हिन्दी", "বাংলা", "Filipino"; any other
    // language gives its canonical code.
    static QString nativeName(const QString& languageCode);
    static QString nativeName(const QLocale& locale);
};

} // namespace t1ui
