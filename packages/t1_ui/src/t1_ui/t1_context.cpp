/*
 * Answers what a widget should look and read like by searching upwards from it for a theme, a
 * locale or a scope. Each lookup runs afresh on every call and has a fallback, so components work
 * outside a theme or scope too. The text and format functions all go through t1Locale, which keeps
 * the language of labels and numbers in agreement.
 */
#include "t1_ui/t1_context.h"

#include "t1_ui/foundation/t1_theme.h"
#include "t1_ui/t1_scope.h"

#include <QWidget>

namespace t1ui {

T1Tokens t1(const QWidget* widget)
{
    const T1Theme* theme = T1Theme::of(widget);
    return theme ? theme->data().tokens : T1Tokens::defaults();
}

T1Palette t1c(const QWidget* widget)
{
    return t1(widget).palette;
}

T1Typography t1Type(const QWidget* widget)
{
    const T1Theme* theme = T1Theme::of(widget);
    return theme ? theme->data().type : T1Typography::build(t1c(widget).text, false);
}

T1Status t1Status(const QWidget* widget)
{
    const T1Theme* theme = T1Theme::of(widget);
    return theme ? theme->data().status : T1Status::fromPalette(t1c(widget));
}

bool isRtl(const QWidget* widget)
{
    return widget && widget->layoutDirection() == Qt::RightToLeft;
}

std::optional<QLocale> t1Locale(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        // QWidget::locale() returns a value even when nobody set one, so the attribute is what
        // tells an explicit choice from an inherited or default locale.
        if (w->testAttribute(Qt::WA_SetLocale))
            return w->locale();
    }
    return std::nullopt;
}

QString t1Tr(const QWidget* widget, const QString& arabic, const QString& english)
{
    return T1L10n::tr(t1Locale(widget), arabic, english);
}

QString t1TrFill(const QWidget* widget, const QString& arabic, const QString& english, const QStringList& values)
{
    // One list serves both languages; use the other overload when the values themselves differ by
    // language.
    return T1L10n::trFill(t1Locale(widget), arabic, english, values, values);
}

QString t1TrFill(const QWidget* widget, const QString& arabic, const QString& english, const QStringList& valuesAr,
                 const QStringList& valuesEn)
{
    return T1L10n::trFill(t1Locale(widget), arabic, english, valuesAr, valuesEn);
}

bool t1IsAr(const QWidget* widget)
{
    return T1L10n::isAr(t1Locale(widget));
}

T1Format t1Format(const QWidget* widget)
{
    const T1Scope* scope = T1Scope::maybeOf(widget);
    return T1Format::of(t1Locale(widget), scope ? scope->digits() : T1Digits::latin);
}

} // namespace t1ui
