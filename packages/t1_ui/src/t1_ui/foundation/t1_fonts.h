#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace t1ui {

// The families the design system draws with, embedded as resources.
namespace T1Fonts {
inline const QString alexandria = QStringLiteral("Alexandria");
inline const QString plexSansArabic = QStringLiteral("IBM Plex Sans Arabic");
inline const QString plexSans = QStringLiteral("IBM Plex Sans");
inline const QString plexMono = QStringLiteral("IBM Plex Mono");
inline const QString materialSymbols = QStringLiteral("Material Symbols Outlined");

// Every family above, in that order.
QStringList all();
} // namespace T1Fonts

// Registers the embedded font files with the application's font database
// (once; later calls only report). Returns the families from T1Fonts::all()
// that are now available; a family missing from the result was not embedded
// (the font cache was empty at build time) or did not load. Needs a
// QGuiApplication.
QStringList registerFonts();

// The families of T1Fonts::all() that registerFonts() could not provide.
QStringList missingFonts();

// The icon font as the theme draws icons: Material Symbols Outlined, weight
// 300, optical size 24 (the embedded font is that static instance, as Qt 6.4
// cannot set variation axes), at a size in logical pixels. Icons are glyphs
// named by code point, e.g. QString(QChar(0xE5CD)) for close.
QFont iconFont(int size = 24);

} // namespace t1ui
