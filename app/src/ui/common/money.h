#pragma once

#include "core/dec.h"

#include "t1_ui/foundation/t1_amount.h"

#include <QString>

#include <optional>

namespace pos {

// An amount with the riyal sign, 2 decimals. With the negative flag a
// non-zero amount that has no sign yet gets one (never "-0.00", never "--").
class Money : public t1ui::T1Amount {
    Q_OBJECT
public:
    Money(const Dec& value, std::optional<t1ui::T1TextStyle> style = std::nullopt, bool negative = false,
          QWidget* parent = nullptr);
    Money(const QString& value, std::optional<t1ui::T1TextStyle> style = std::nullopt, bool negative = false,
          QWidget* parent = nullptr);

    // The amount text shown for a value.
    static QString textFor(const Dec& value, bool negative);
    static QString textFor(const QString& value, bool negative);

    void setValue(const Dec& value, bool negative = false);
};

} // namespace pos
