#pragma once

#include "t1_ui/core/t1_format.h"
#include "t1_ui/core/t1_l10n.h"
#include "t1_ui/foundation/t1_palette.h"
#include "t1_ui/foundation/t1_status.h"
#include "t1_ui/foundation/t1_tokens.h"
#include "t1_ui/foundation/t1_typography.h"

#include <QLocale>
#include <QString>

#include <optional>

class QWidget;

namespace t1ui {

// What a component reads from where it sits in the widget tree.

// Tokens of the nearest T1Theme, or T1Tokens::defaults() outside one.
T1Tokens t1(const QWidget* widget);
// Palette of t1(widget).
T1Palette t1c(const QWidget* widget);
// Type scale of the nearest theme, or an Arabic-first scale in t1c's text colour.
T1Typography t1Type(const QWidget* widget);
// Tones of the nearest theme, or T1Status::fromPalette(t1c).
T1Status t1Status(const QWidget* widget);
// The widget's layout direction is right to left.
bool isRtl(const QWidget* widget);

// The UI locale: the locale set (setLocale) on the widget or its nearest
// ancestor that has one; nothing when none has (the lookup then means Arabic).
std::optional<QLocale> t1Locale(const QWidget* widget);
QString t1Tr(const QWidget* widget, const QString& arabic, const QString& english);
// A text with values ("حذف {0}" / "Remove {0}"): the template is looked up,
// then filled in (T1L10n::trFill). The first form fills both templates with
// the same values.
QString t1TrFill(const QWidget* widget, const QString& arabic, const QString& english, const QStringList& values);
QString t1TrFill(const QWidget* widget, const QString& arabic, const QString& english, const QStringList& valuesAr,
                 const QStringList& valuesEn);
bool t1IsAr(const QWidget* widget);
// Formatter for the widget: its UI language and the digits of the nearest
// T1Scope (Latin without one).
T1Format t1Format(const QWidget* widget);

} // namespace t1ui
