/*
 * Sets up an inline alert with the bad tone and marks it as a live region.
 */
#include "ui/widgets/error_notice.h"

#include "t1_ui/foundation/t1_accessible.h"

namespace pos {

ErrorNotice::ErrorNotice(const QString& message, QWidget* parent)
    : t1ui::T1InlineAlert(t1ui::T1ToneName::bad, message, 0xF8B6, parent)
{
    t1ui::T1A11y::setLive(this, true);
}

} // namespace pos
