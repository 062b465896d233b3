/*
 * Fills itself with one input box through a layout without margins; adding the box to the layout
 * also makes this widget its parent.
 */
#include "t1_ui/forms/t1_field.h"

#include "t1_ui/forms/t1_input_box.h"

#include <QVBoxLayout>

namespace t1ui {

T1Field::T1Field(T1InputBox* box, QWidget* parent)
    : QWidget(parent)
    , m_box(box)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

} // namespace t1ui
