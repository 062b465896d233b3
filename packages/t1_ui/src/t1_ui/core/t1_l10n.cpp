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

bool T1L10n::isAr(const std::optional<QLocale>& locale)
{
    return language(locale) == QLatin1String("ar");
}

T1Tr T1L10n::bind(const std::optional<QLocale>& locale)
{
    return T1Tr(language(locale));
}

} // namespace t1ui
