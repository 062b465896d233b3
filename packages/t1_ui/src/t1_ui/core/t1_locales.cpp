/*
 * Reduces language codes and locales to one canonical code, then answers questions about writing
 * direction and native names from it. The QLocale overloads convert to a string code and call the
 * string versions, so both forms give the same answer. Reducing a code twice is harmless, because
 * a canonical code has no separator left and no replacement is itself a deprecated code.
 */
#include "t1_ui/core/t1_locales.h"

#include <QHash>

namespace t1ui {

QString T1Locales::canonicalLanguage(const QString& code)
{
    // Lower-cased before the table lookup, whose keys are lower case. "pt_BR.UTF-8" becomes
    // "pt_br.utf-8" and is cut at the first separator to "pt".
    QString lang = code.trimmed().toLower();
    // Asked for at every translated text: a plain scan, no pattern to build.
    for (qsizetype i = 0; i < lang.size(); ++i) {
        const QChar c = lang.at(i);
        if (c == u'-' || c == u'_' || c == u'.' || c == u'@') {
            lang.truncate(i);
            break;
        }
    }
    // Deprecated language subtags with a preferred value (IANA registry).
    static const QHash<QString, QString> deprecated = {
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    // The second argument is the fallback: a code that is not deprecated comes back as it is, and
    // an empty one stays empty.
    return deprecated.value(lang, lang);
}

QString T1Locales::canonicalLanguage(const QLocale& locale)
{
    return canonicalLanguage(locale.bcp47Name());
}

bool T1Locales::isRtl(const QString& languageCode)
{
    // Region variants must be reduced first: "ur-PK" only compares equal as "ur".
    const QString lang = canonicalLanguage(languageCode);
    return lang == QLatin1String("ar") || lang == QLatin1String("ur");
}

bool T1Locales::isRtl(const QLocale& locale)
{
    return isRtl(canonicalLanguage(locale));
}

QString T1Locales::nativeName(const QString& languageCode)
{
    const QString lang = canonicalLanguage(languageCode);
    static const QHash<QString, QString> names = {
        {QStringLiteral("ar"), QStringLiteral("العربية")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("ur"), QStringLiteral("اردو")},
        {QStringLiteral("hi"), QStringLiteral("हिन्दी")},
        {QStringLiteral("bn"), QStringLiteral("বাংলা")},
        {QStringLiteral("fil"), QStringLiteral("Filipino")},
    };
    return names.value(lang, lang);
}

QString T1Locales::nativeName(const QLocale& locale)
{
    return nativeName(canonicalLanguage(locale));
}

} // namespace t1ui
