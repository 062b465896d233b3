#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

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

    // A text with values: the template ("Remove {0}") is looked up as a
    // whole, then its markers are filled in, so the further languages find
    // their row whatever the values are. `valuesAr` fill the Arabic template
    // (a product's Arabic name), `valuesEn` every other language's.
    static QString trFill(const std::optional<QLocale>& locale, const QString& arabic, const QString& english,
                          const QStringList& valuesAr, const QStringList& valuesEn);
    static QString trFillLanguage(const QString& language, const QString& arabic, const QString& english,
                                  const QStringList& valuesAr, const QStringList& valuesEn);
    // Puts values[n] in place of each "{n}" in one pass: a value that itself
    // holds "{1}" is kept as it is. A marker without its value stays.
    static QString fill(const QString& text, const QStringList& values);

    static bool isAr(const std::optional<QLocale>& locale);

    static T1Tr bind(const std::optional<QLocale>& locale);
};

} // namespace t1ui
