#include "ui/common/pos_notices.h"

#include "core/pos_error.h"
#include "ui/common/notice_host.h"

#include "t1_ui/t1_context.h"

namespace pos {

void showPosError(const QWidget* context, const PosError& error)
{
    NoticeHost* host = NoticeHost::maybeOf(context);
    if (!host)
        return;
    host->show(posErrorText(context, error), kErrorNoticeMs, QStringLiteral("pos-error"));
}

QString posErrorText(const QWidget* context, const PosError& error)
{
    // Through the lookup, so the further languages get a translation of the
    // English text where the tables have one (else the English text itself).
    return t1ui::t1Tr(context, error.messageAr(), error.messageEn());
}

void showPosInfo(const QWidget* context, const QString& text)
{
    if (NoticeHost* host = NoticeHost::maybeOf(context))
        host->show(text, kInfoNoticeMs);
}

} // namespace pos
