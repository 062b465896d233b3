#pragma once

#include <QColor>

namespace t1ui {

enum class T1Mode;

// The 58 colours of one mode. Components read colours only from the palette
// of the current theme, by role. Three constant palettes exist, one per mode.
struct T1Palette {
    QColor bg; // page background (scaffold, canvas, lowest container; gap ring of the focus ring)
    QColor surface; // card and panel surface; app bar; filled input; secondary button fill
    QColor surfaceRaised; // dialog and menu surface
    QColor surfaceSunken; // sunken fill: pressed secondary/outline, hovered ghost, disabled button fill, progress track
    QColor surfaceHover; // hover fill (secondary and outline buttons, theme hover colour)
    QColor border; // default border and divider; pressed ghost fill
    QColor borderStrong; // input and secondary-button border, outline colour, scrollbar thumb
    QColor text; // main text (on surface)
    QColor textSecondary; // secondary text and default icon colour
    QColor textMuted; // hint and muted text
    QColor textDisabled; // disabled text and disabled colour
    QColor primary; // primary (dark) button fill
    QColor onPrimary; // text on the primary fill
    QColor primaryHover; // primary fill while hovered
    QColor primaryPressed; // primary fill while pressed
    QColor accent; // accent (brand) colour: accent button fill, outline-button border, cursor, selected marks
    QColor accentHover; // accent fill while hovered or pressed
    QColor onAccent; // text on the accent fill
    QColor accentSoft; // soft accent-tinted background
    QColor accentText; // accent-coloured text (outline and link buttons)
    QColor focus; // focus ring colour and focused input border
    QColor selection; // translucent accent: text selection and theme focus colour
    QColor selected; // background of a selected choice tile
    QColor extra1; // palette colour that no component reads
    QColor skeleton; // base colour of loading placeholders
    QColor scrim; // scrim colour of the colour scheme
    QColor inverseSurface; // tooltip and snack-bar background
    QColor onInverse; // text on the inverse surface
    QColor okInk; // ok tone: text and icon colour of the tone
    QColor okSoft; // ok tone: soft background of the tone
    QColor okBorder; // ok tone: border of the tone
    QColor okSolid; // ok tone: solid fill of the tone
    QColor warnInk; // warn tone: text and icon colour of the tone
    QColor warnSoft; // warn tone: soft background of the tone
    QColor warnBorder; // warn tone: border of the tone
    QColor warnSolid; // warn tone: solid fill of the tone
    QColor badInk; // bad tone: text and icon colour of the tone
    QColor badSoft; // bad tone: soft background of the tone
    QColor badBorder; // bad tone: border of the tone
    QColor badSolid; // bad tone: solid fill of the tone
    QColor infoInk; // info tone: text and icon colour of the tone
    QColor infoSoft; // info tone: soft background of the tone
    QColor infoBorder; // info tone: border of the tone
    QColor infoSolid; // info tone: solid fill of the tone
    QColor plumInk; // plum tone: text and icon colour of the tone
    QColor plumSoft; // plum tone: soft background of the tone
    QColor plumBorder; // plum tone: border of the tone
    QColor plumSolid; // plum tone: solid fill of the tone
    QColor muteInk; // mute tone: text and icon colour of the tone
    QColor muteSoft; // mute tone: soft background of the tone
    QColor muteBorder; // mute tone: border of the tone
    QColor muteSolid; // mute tone: solid fill of the tone
    QColor extra2; // palette colour that no component reads
    QColor extra3; // palette colour that no component reads
    QColor extra4; // palette colour that no component reads
    QColor extra5; // palette colour that no component reads
    QColor extra6; // palette colour that no component reads
    QColor extra7; // palette colour that no component reads

    static const T1Palette& light();
    static const T1Palette& dark();
    static const T1Palette& highContrast();
    static const T1Palette& of(T1Mode mode);

    // Slot 1 to 58 in table order (bg .. extra7); an invalid colour outside.
    QColor slot(int number) const;
    static constexpr int kSlots = 58;

    bool operator==(const T1Palette&) const = default;
};

} // namespace t1ui
