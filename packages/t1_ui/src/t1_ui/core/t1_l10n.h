#pragma once

#include <QLocale>
#include <QString>

#include <optional>
#include <utility>

namespace t1ui {

// The lookup bound to one UI language: tr(arabic, english).
class T1Tr {
public:
    explicit T1Tr(QString language) : m_language(std::move(language)) {}
    QString operator()(const QString& arabic, const QString& english) const;
    const QString& language() const { return m_language; }

private:
    QString m_language;
};

// Every user text is written at its point of use in Arabic and English; this
// picks the one for the UI language. Arabic (also when there is no locale) and
// English return their own text; any other language gets the registered
// translation of the English text (T1Translations::shared()), or the English
// text when there is none. Widgets reach it through t1Tr (t1_ui/t1_context.h).
class T1L10n {
public:
    // Canonical UI language of a locale; "ar" without one.
    static QString language(const std::optional<QLocale>& locale);

    static QString tr(const std::optional<QLocale>& locale, const QString& arabic, const QString& english);
    // The same for an already canonical language code.
    static QString trLanguage(const QString& language, const QString& arabic, const QString& english);

    static bool isAr(const std::optional<QLocale>& locale);

    static T1Tr bind(const std::optional<QLocale>& locale);
};

} // namespace t1ui
