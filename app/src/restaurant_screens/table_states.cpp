/*
 * Turns the text of a table state into what the user sees: a label in the UI language and the
 * three colours it is drawn in. Both functions test the same words in the same order, so a new
 * state has to be added to each of them.
 */
#include "restaurant_screens/table_states.h"

#include "t1_ui/foundation/t1_palette.h"
#include "t1_ui/foundation/t1_status.h"
#include "t1_ui/t1_context.h"

namespace pos {

QString tableStateLabel(const QWidget* context, const QString& state)
{
    if (state == u"occupied")
        return t1ui::t1Tr(context, QStringLiteral("مشغولة"), QStringLiteral("Occupied"));
    if (state == u"billed")
        return t1ui::t1Tr(context, QStringLiteral("طُبعت الفاتورة"), QStringLiteral("Bill printed"));
    if (state == u"paid")
        return t1ui::t1Tr(context, QStringLiteral("مدفوعة ومفتوحة"), QStringLiteral("Paid, still seated"));
    if (state == u"reserved")
        return t1ui::t1Tr(context, QStringLiteral("محجوزة"), QStringLiteral("Reserved"));
    return t1ui::t1Tr(context, QStringLiteral("فارغة"), QStringLiteral("Free"));
}

TableColors tableColors(const QWidget* context, const QString& state)
{
    // Holds the status set in a local, so the tone reference taken from it stays valid while its
    // colours are copied out.
    const auto toned = [context](t1ui::T1ToneName name) {
        const t1ui::T1Status status = t1ui::t1Status(context);
        const t1ui::T1Tone& tone = status.tone(name);
        return TableColors{tone.border, tone.soft, tone.ink};
    };
    if (state == u"occupied")
        return toned(t1ui::T1ToneName::bad);
    if (state == u"billed")
        return toned(t1ui::T1ToneName::warn);
    if (state == u"paid")
        return toned(t1ui::T1ToneName::ok);
    if (state == u"reserved")
        return toned(t1ui::T1ToneName::info);
    // Free has no test of its own: an empty or unknown state ends here too.
    const t1ui::T1Palette pal = t1ui::t1c(context);
    return TableColors{pal.border, pal.surface, pal.textMuted};
}

} // namespace pos
