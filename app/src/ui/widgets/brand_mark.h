#pragma once

#include "t1_ui/navigation/t1_logo.h"

namespace pos {

// The word-mark at the head of the account and pairing screens (34) and the
// splash (40).
class BrandMark : public t1ui::T1Logo {
    Q_OBJECT
public:
    explicit BrandMark(int size, QWidget* parent = nullptr)
        : t1ui::T1Logo(size, parent)
    {
    }
};

} // namespace pos
