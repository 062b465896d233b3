/*
 * Turns an instant and a staff member into short display texts in the language of the given
 * widget.
 */
#include "ui/common/pos_labels.h"

#include "core/riyadh_time.h"

#include "t1_ui/t1_context.h"

namespace pos {

QString clockLabel(const QWidget* context, const QDateTime& at)
{
    const QTime wall = riyadhWall(at).time();
    // Hours 0 and 12 both read 12, and 13 reads 1; the marker below tells them apart, with PM from
    // 12 on.
    const int hour = wall.hour() % 12 == 0 ? 12 : wall.hour() % 12;
    const QString marker = wall.hour() > 11 ? t1ui::t1Tr(context, QStringLiteral("م"), QStringLiteral("PM"))
                                            : t1ui::t1Tr(context, QStringLiteral("ص"), QStringLiteral("AM"));
    const QString text = QStringLiteral("%1:%2 %3").arg(hour).arg(wall.minute(), 2, 10, QLatin1Char('0')).arg(marker);
    return t1ui::t1Format(context).shape(text);
}

QString staffRole(const QWidget* context, const StaffMember& member)
{
    if (member.isOwner)
        return t1ui::t1Tr(context, QStringLiteral("المالك"), QStringLiteral("Owner"));
    if (t1ui::t1IsAr(context))
        return member.roleAr.value_or(QStringLiteral("موظف"));
    if (member.roleEn && !member.roleEn->isEmpty())
        return *member.roleEn;
    // Outside Arabic, a missing or empty English role falls back to the Arabic one before the
    // fixed word.
    return member.roleAr.value_or(QStringLiteral("Staff"));
}

} // namespace pos
