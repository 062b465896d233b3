/*
 * Builds the colours of each mode from a table of ARGB numbers. make() copies the entries into
 * named roles by position and slot() reads a role back by number, so the tables, make() and the
 * member list in slot() must keep one common order. Each palette is built on its first use and
 * then shared unchanged until the process ends; of() picks one by mode.
 */
#include "t1_ui/foundation/t1_palette.h"

#include "t1_ui/t1_enums.h"

namespace t1ui {

namespace {

// Colours as 0xAARRGGBB; the translucent ones carry their opacity.
T1Palette make(const QRgb (&c)[T1Palette::kSlots])
{
    // Entry i becomes slot i + 1. The entries all have one type, so a swapped pair of indices
    // still compiles and shows up only as wrong colours.
    T1Palette p;
    // fromRgba() keeps the alpha byte; the QColor constructor that takes a QRgb ignores it and
    // would make the translucent entries opaque.
    p.bg = QColor::fromRgba(c[0]);
    p.surface = QColor::fromRgba(c[1]);
    p.surfaceRaised = QColor::fromRgba(c[2]);
    p.surfaceSunken = QColor::fromRgba(c[3]);
    p.surfaceHover = QColor::fromRgba(c[4]);
    p.border = QColor::fromRgba(c[5]);
    p.borderStrong = QColor::fromRgba(c[6]);
    p.text = QColor::fromRgba(c[7]);
    p.textSecondary = QColor::fromRgba(c[8]);
    p.textMuted = QColor::fromRgba(c[9]);
    p.textDisabled = QColor::fromRgba(c[10]);
    p.primary = QColor::fromRgba(c[11]);
    p.onPrimary = QColor::fromRgba(c[12]);
    p.primaryHover = QColor::fromRgba(c[13]);
    p.primaryPressed = QColor::fromRgba(c[14]);
    p.accent = QColor::fromRgba(c[15]);
    p.accentHover = QColor::fromRgba(c[16]);
    p.onAccent = QColor::fromRgba(c[17]);
    p.accentSoft = QColor::fromRgba(c[18]);
    p.accentText = QColor::fromRgba(c[19]);
    p.focus = QColor::fromRgba(c[20]);
    // One of the two translucent roles. In the light table its alpha is 0x47, 71 of 255 or about
    // 28 %, over the accent colour.
    p.selection = QColor::fromRgba(c[21]);
    p.selected = QColor::fromRgba(c[22]);
    p.extra1 = QColor::fromRgba(c[23]);
    p.skeleton = QColor::fromRgba(c[24]);
    // The other translucent role: alpha 0x66 is 40 % in the light table, and 0x8C about 55 % in
    // the two dark ones.
    p.scrim = QColor::fromRgba(c[25]);
    p.inverseSurface = QColor::fromRgba(c[26]);
    p.onInverse = QColor::fromRgba(c[27]);
    // From here six tones follow in groups of four, in the order ink, soft, border, solid. Tone g,
    // counted from 0, starts at 28 + 4 * g, so bad, the third, starts at 36.
    p.okInk = QColor::fromRgba(c[28]);
    p.okSoft = QColor::fromRgba(c[29]);
    p.okBorder = QColor::fromRgba(c[30]);
    p.okSolid = QColor::fromRgba(c[31]);
    p.warnInk = QColor::fromRgba(c[32]);
    p.warnSoft = QColor::fromRgba(c[33]);
    p.warnBorder = QColor::fromRgba(c[34]);
    p.warnSolid = QColor::fromRgba(c[35]);
    p.badInk = QColor::fromRgba(c[36]);
    p.badSoft = QColor::fromRgba(c[37]);
    p.badBorder = QColor::fromRgba(c[38]);
    p.badSolid = QColor::fromRgba(c[39]);
    p.infoInk = QColor::fromRgba(c[40]);
    p.infoSoft = QColor::fromRgba(c[41]);
    p.infoBorder = QColor::fromRgba(c[42]);
    p.infoSolid = QColor::fromRgba(c[43]);
    p.plumInk = QColor::fromRgba(c[44]);
    p.plumSoft = QColor::fromRgba(c[45]);
    p.plumBorder = QColor::fromRgba(c[46]);
    p.plumSolid = QColor::fromRgba(c[47]);
    p.muteInk = QColor::fromRgba(c[48]);
    p.muteSoft = QColor::fromRgba(c[49]);
    p.muteBorder = QColor::fromRgba(c[50]);
    p.muteSolid = QColor::fromRgba(c[51]);
    p.extra2 = QColor::fromRgba(c[52]);
    p.extra3 = QColor::fromRgba(c[53]);
    p.extra4 = QColor::fromRgba(c[54]);
    p.extra5 = QColor::fromRgba(c[55]);
    p.extra6 = QColor::fromRgba(c[56]);
    p.extra7 = QColor::fromRgba(c[57]);
    return p;
}

// Six entries to a row, so row r and column k, both from 0, hold index 6 * r + k: okInk, index 28,
// is the fifth entry of the fifth row. A table with too few entries would still compile, its tail
// filled with zeros, which is transparent black.
const QRgb kLight[T1Palette::kSlots] = {
    0xFFF7F5F2, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFF2EFEA, 0xFFFAF8F5, 0xFFE6E0D7,
    0xFF938D84, 0xFF2B2320, 0xFF645A51, 0xFF756B60, 0xFFA99E91, 0xFF2B2320,
    0xFFFFFFFF, 0xFF40362F, 0xFF1C1714, 0xFFA8574A, 0xFF94493D, 0xFFFFFFFF,
    0xFFF8ECE8, 0xFF96493C, 0xFFA8574A, 0x47A8574A, 0xFFFBF3F0, 0xFFD9D0C5,
    0xFFEEE9E2, 0x661C1714, 0xFF2B2320, 0xFFF3EEE8, 0xFF24734A, 0xFFE7F3EC,
    0xFFBFDFCB, 0xFF2E8A5A, 0xFF8A5A0B, 0xFFFBF0DA, 0xFFEED5A3, 0xFFB68018,
    0xFFB4232A, 0xFFFBE9E8, 0xFFF1C3C0, 0xFFC8323A, 0xFF255F96, 0xFFE6F0FA,
    0xFFBDD5EE, 0xFF2F72B5, 0xFF7A3F86, 0xFFF4EAF6, 0xFFDEC6E3, 0xFF8D52A0,
    0xFF574E46, 0xFFF0ECE6, 0xFFDDD5CA, 0xFF857A6E, 0xFFA8574A, 0xFF2B2320,
    0xFFC9B9A6, 0xFF6F9478, 0xFF5E7FA3, 0xFFC69A48,
};

// As in the light table, primary (index 11) repeats text (index 7). The two entries are separate
// numbers, so a change to one has to be made in the other to keep them equal.
const QRgb kDark[T1Palette::kSlots] = {
    0xFF141110, 0xFF1D1917, 0xFF26211E, 0xFF181412, 0xFF231E1B, 0xFF352E29,
    0xFF726B65, 0xFFF3EEE8, 0xFFBDB2A6, 0xFF988D81, 0xFF6A6058, 0xFFF3EEE8,
    0xFF1C1714, 0xFFFFFFFF, 0xFFD9D1C7, 0xFFD08A78, 0xFFDC9C8B, 0xFF1C1714,
    0xFF3A2621, 0xFFE2A493, 0xFFD08A78, 0x52D08A78, 0xFF2C211D, 0xFF4A413A,
    0xFF2A2420, 0x8C000000, 0xFFF3EEE8, 0xFF1C1714, 0xFF7CCB9B, 0xFF16291F,
    0xFF24432F, 0xFF3FA36D, 0xFFE8B65A, 0xFF2E2412, 0xFF4A3A1A, 0xFFD49A2A,
    0xFFF2857D, 0xFF321A19, 0xFF532826, 0xFFCA4A51, 0xFF86B8EA, 0xFF15243A,
    0xFF233B5C, 0xFF4A8CD0, 0xFFCFA2DB, 0xFF2A1D30, 0xFF44304D, 0xFFA66BBA,
    0xFFC4B9AD, 0xFF2A2420, 0xFF3E3630, 0xFF8E8377, 0xFFD08A78, 0xFFF3EEE8,
    0xFF8C7D6E, 0xFF86B595, 0xFF86A6CC, 0xFFDDB466,
};

// Many entries repeat the dark table, but as copies: a change there does not reach this one. The
// focus colour (index 20) differs from the accent (index 15) here, while the other two tables use
// one value for both.
const QRgb kHighContrast[T1Palette::kSlots] = {
    0xFF0B0908, 0xFF151210, 0xFF1E1A17, 0xFF0F0D0C, 0xFF231E1B, 0xFF5A5048,
    0xFF7A6E64, 0xFFFFFFFF, 0xFFE6DED5, 0xFFC9BFB4, 0xFF6A6058, 0xFFFFFFFF,
    0xFF0B0908, 0xFFFFFFFF, 0xFFD9D1C7, 0xFFE59A86, 0xFFDC9C8B, 0xFF0B0908,
    0xFF3A2621, 0xFFE2A493, 0xFFFFD27A, 0x52D08A78, 0xFF2C211D, 0xFF4A413A,
    0xFF2A2420, 0x8C000000, 0xFFF3EEE8, 0xFF1C1714, 0xFF7CCB9B, 0xFF16291F,
    0xFF24432F, 0xFF3CA76C, 0xFFE8B65A, 0xFF2E2412, 0xFF4A3A1A, 0xFFD9A02E,
    0xFFF2857D, 0xFF321A19, 0xFF532826, 0xFFC94B52, 0xFF86B8EA, 0xFF15243A,
    0xFF233B5C, 0xFF4A8CD0, 0xFFCFA2DB, 0xFF2A1D30, 0xFF44304D, 0xFFA66BBA,
    0xFFC4B9AD, 0xFF2A2420, 0xFF3E3630, 0xFF8E8377, 0xFFD08A78, 0xFFF3EEE8,
    0xFF8C7D6E, 0xFF86B595, 0xFF86A6CC, 0xFFDDB466,
};

} // namespace

const T1Palette& T1Palette::light()
{
    // Built on the first call from constant data, so even a static initialiser in another file may
    // call this. The reference stays valid until the process ends.
    static const T1Palette p = make(kLight);
    return p;
}

const T1Palette& T1Palette::dark()
{
    static const T1Palette p = make(kDark);
    return p;
}

const T1Palette& T1Palette::highContrast()
{
    static const T1Palette p = make(kHighContrast);
    return p;
}

const T1Palette& T1Palette::of(T1Mode mode)
{
    switch (mode) {
    case T1Mode::dark: return dark();
    case T1Mode::highContrast: return highContrast();
    // Light leaves the switch and shares the return below, so a value outside the named modes also
    // gets the light palette.
    case T1Mode::light: break;
    }
    return light();
}

QColor T1Palette::slot(int number) const
{
    // Member pointers rather than colours, so one list serves whichever palette this is. Position
    // i must name the member that make() fills from c[i]; a new role needs an entry here, in
    // make() and in each table, and a higher kSlots.
    const QColor T1Palette::* const members[kSlots] = {
        &T1Palette::bg, &T1Palette::surface, &T1Palette::surfaceRaised, &T1Palette::surfaceSunken, &T1Palette::surfaceHover, &T1Palette::border,
        &T1Palette::borderStrong, &T1Palette::text, &T1Palette::textSecondary, &T1Palette::textMuted, &T1Palette::textDisabled, &T1Palette::primary,
        &T1Palette::onPrimary, &T1Palette::primaryHover, &T1Palette::primaryPressed, &T1Palette::accent, &T1Palette::accentHover, &T1Palette::onAccent,
        &T1Palette::accentSoft, &T1Palette::accentText, &T1Palette::focus, &T1Palette::selection, &T1Palette::selected, &T1Palette::extra1,
        &T1Palette::skeleton, &T1Palette::scrim, &T1Palette::inverseSurface, &T1Palette::onInverse, &T1Palette::okInk, &T1Palette::okSoft,
        &T1Palette::okBorder, &T1Palette::okSolid, &T1Palette::warnInk, &T1Palette::warnSoft, &T1Palette::warnBorder, &T1Palette::warnSolid,
        &T1Palette::badInk, &T1Palette::badSoft, &T1Palette::badBorder, &T1Palette::badSolid, &T1Palette::infoInk, &T1Palette::infoSoft,
        &T1Palette::infoBorder, &T1Palette::infoSolid, &T1Palette::plumInk, &T1Palette::plumSoft, &T1Palette::plumBorder, &T1Palette::plumSolid,
        &T1Palette::muteInk, &T1Palette::muteSoft, &T1Palette::muteBorder, &T1Palette::muteSolid, &T1Palette::extra2, &T1Palette::extra3,
        &T1Palette::extra4, &T1Palette::extra5, &T1Palette::extra6, &T1Palette::extra7,
    };
    if (number < 1 || number > kSlots)
        return {};
    // Slots count from 1 and the list from 0: slot 21 reads members[20], the focus colour, which
    // make() took from c[20].
    return this->*members[number - 1];
}

} // namespace t1ui
