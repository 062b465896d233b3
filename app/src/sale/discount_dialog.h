#pragma once

#include "core/dec.h"

#include "t1_ui/overlay/t1_dialog.h"

#include <QString>

#include <optional>

namespace t1ui {
class T1Button;
class T1Numpad;
class T1Segmented;
class T1Text;
}

namespace pos {

class Money;
class TextInput;

// The entry of a manual discount on a line or on the whole order: amount or
// percentage of the base on the till keypad, and for the order a reason or
// coupon label ("discount-label"). Answers the amount (0 = remove the
// discount) and the label; nothing when closed.
class DiscountDialog : public t1ui::T1Dialog {
    Q_OBJECT
public:
    struct Answer {
        Dec amount;
        std::optional<QString> label;
    };

    DiscountDialog(Dec base, bool forLine, QWidget* parent);

    // The discount an entry gives: the number itself, or in percent mode that
    // share of the base to 2 places. None for an entry that is no number and
    // for a discount above the base.
    static std::optional<Dec> amountOf(const QString& entry, bool percent, const Dec& base);

    std::optional<Dec> amount() const { return amountOf(m_entry, m_percent, m_base); }
    const std::optional<Answer>& answer() const { return m_answer; }

private:
    void sync();
    void apply();

    Dec m_base;
    QString m_entry;
    bool m_percent = false;
    std::optional<Answer> m_answer;
    t1ui::T1Segmented* m_mode = nullptr;
    t1ui::T1Numpad* m_pad = nullptr;
    TextInput* m_label = nullptr;
    Money* m_amount = nullptr;
    t1ui::T1Text* m_over = nullptr;
    t1ui::T1Button* m_apply = nullptr;
};

} // namespace pos
