#pragma once

#include "core/cash_count.h"
#include "core/staff_member.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QGridLayout;
class QVBoxLayout;

namespace t1ui {
class T1Button;
class T1InlineAlert;
class T1Segmented;
class T1Spinner;
class T1Text;
}

namespace pos {

class OpenShiftCard;
class PinDots;
class PinPad;

// The quick sign-in pad of a paired till: staff pick their name and type
// their PIN to sign in or to clock in and out; a signed-in cashier without
// an open shift counts the float and opens the shift here.
class PinScreen : public QWidget {
    Q_OBJECT
public:
    explicit PinScreen(QWidget* parent);

    static constexpr int kWide = 760;

    const std::optional<StaffMember>& selected() const { return m_selected; }
    const QString& pin() const { return m_pin; }
    bool busy() const { return m_busy; }
    const CashCount& counts() const { return m_counts; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void select(const StaffMember& member);
    void digit(const QString& d);
    void erase();
    void submit(bool automatic);
    void openShift();
    // The selected member's PIN length as this till saw it, if it did.
    std::optional<int> knownLength() const;
    void rebuildStaff();
    void sync();

    std::optional<StaffMember> m_selected;
    QString m_pin;
    // The entry as it was last sent (Enter never sends it again), and
    // whether that was by Enter or the button.
    QString m_tried;
    bool m_triedByHand = false;
    bool m_busy = false;
    std::optional<QString> m_error;
    CashCount m_counts;
    bool m_punchMode = false;
    QString m_punchKind = QStringLiteral("in");
    std::optional<QString> m_punchResult;

    QWidget* m_staffPane;
    QWidget* m_entryPane;
    QWidget* m_entryScroll;
    t1ui::T1Button* m_back;
    QWidget* m_offlinePill;
    t1ui::T1InlineAlert* m_clockAlert;
    QWidget* m_staffBox;
    QVBoxLayout* m_staffLayout;
    t1ui::T1Button* m_setMyPin;
    QWidget* m_padBox;
    t1ui::T1Segmented* m_mode;
    t1ui::T1Segmented* m_kind;
    t1ui::T1InlineAlert* m_punchAlert;
    t1ui::T1Text* m_prompt;
    PinDots* m_dots;
    PinPad* m_pad;
    t1ui::T1Button* m_enter;
    t1ui::T1Text* m_errorLine;
    t1ui::T1Spinner* m_spinner;
    OpenShiftCard* m_openShift;
    QString m_staffSignature;
};

} // namespace pos
