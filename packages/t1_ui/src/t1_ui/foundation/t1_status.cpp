/*
 * Builds the six-tone status set from a palette and blends colours, tones and whole sets. Blending
 * works in layers: the set's lerp blends tone by tone, and each tone goes through lerpColor
 * channel by channel.
 */
#include "t1_ui/foundation/t1_status.h"

#include "t1_ui/foundation/t1_palette.h"

namespace t1ui {

QColor lerpColor(const QColor& a, const QColor& b, qreal t)
{
    // Channels are mixed unpremultiplied and t is not clamped; alpha from 0 to 1 at t = 0.25 gives
    // 0.25.
    auto mix = [t](qreal x, qreal y) { return x + (y - x) * t; };
    return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                            float(mix(a.blueF(), b.blueF())), float(mix(a.alphaF(), b.alphaF())));
}

T1Tone T1Tone::lerp(const T1Tone& a, const T1Tone& b, qreal t)
{
    return {lerpColor(a.ink, b.ink, t), lerpColor(a.soft, b.soft, t), lerpColor(a.border, b.border, t),
            lerpColor(a.solid, b.solid, t)};
}

size_t qHash(const T1Tone& tone, size_t seed)
{
    // Hashes 8-bit channels, so tones that differ by less share a hash and only == tells them
    // apart.
    return qHashMulti(seed, tone.ink.rgba(), tone.soft.rgba(), tone.border.rgba(), tone.solid.rgba());
}

T1Status T1Status::fromPalette(const T1Palette& p)
{
    // Filled by position: reordering the fields of T1Tone or T1Status would swap colours without a
    // compile error.
    return {
        {p.okInk, p.okSoft, p.okBorder, p.okSolid},
        {p.warnInk, p.warnSoft, p.warnBorder, p.warnSolid},
        {p.badInk, p.badSoft, p.badBorder, p.badSolid},
        {p.infoInk, p.infoSoft, p.infoBorder, p.infoSolid},
        {p.plumInk, p.plumSoft, p.plumBorder, p.plumSolid},
        {p.muteInk, p.muteSoft, p.muteBorder, p.muteSolid},
    };
}

const T1Tone& T1Status::tone(T1ToneName name) const
{
    switch (name) {
    case T1ToneName::ok: return ok;
    case T1ToneName::warn: return warn;
    case T1ToneName::bad: return bad;
    case T1ToneName::info: return info;
    case T1ToneName::plum: return plum;
    // Leaves the switch so that mute also serves a value outside the enum.
    case T1ToneName::mute: break;
    }
    return mute;
}

T1Status T1Status::lerp(const T1Status& a, const T1Status& b, qreal t)
{
    return {T1Tone::lerp(a.ok, b.ok, t), T1Tone::lerp(a.warn, b.warn, t), T1Tone::lerp(a.bad, b.bad, t),
            T1Tone::lerp(a.info, b.info, t), T1Tone::lerp(a.plum, b.plum, t), T1Tone::lerp(a.mute, b.mute, t)};
}

} // namespace t1ui
