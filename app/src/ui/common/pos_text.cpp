/*
 * Creates a text label whose style and colour are lambdas holding palette and typography member
 * pointers, resolved for the widget passed in.
 */
#include "ui/common/pos_text.h"

#include "t1_ui/t1_context.h"

namespace pos {

t1ui::T1Text* posText(const QString& text, t1ui::T1TextStyle t1ui::T1Typography::*style,
                      QColor t1ui::T1Palette::*color, QWidget* parent, int maxLines)
{
    auto* label = new t1ui::T1Text(
        text, [style](const QWidget* w) { return t1ui::t1Type(w).*style; },
        [color](const QWidget* w) { return t1ui::t1c(w).*color; }, parent);
    label->setMaxLines(maxLines);
    return label;
}

} // namespace pos
