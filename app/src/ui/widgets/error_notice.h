#pragma once

#include "t1_ui/components/t1_inline_alert.h"

namespace pos {

// A failure shown inside a form: the bad-tone inline alert, announced by
// screen readers when it appears.
class ErrorNotice : public t1ui::T1InlineAlert {
    Q_OBJECT
public:
    explicit ErrorNotice(const QString& message, QWidget* parent = nullptr);
};

} // namespace pos
