#pragma once

#include "t1_ui/navigation/t1_app_icon.h"

namespace pos {

// The app icon as the till shows it (40 in the top bar, 96 on the customer
// display).
class BrandTile : public t1ui::T1AppIcon {
    Q_OBJECT
public:
    explicit BrandTile(int size, QWidget* parent = nullptr)
        : t1ui::T1AppIcon(size, t1ui::T1AppIconVariant::pos, parent)
    {
    }
};

} // namespace pos
