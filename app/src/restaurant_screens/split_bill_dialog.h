#pragma once

#include "core/dec.h"
#include "restaurant/rest_order.h"

#include "t1_ui/overlay/t1_dialog.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <vector>

class QGridLayout;
class QVBoxLayout;

namespace t1ui {
class T1Button;
class T1Segmented;
class T1Text;
}

namespace pos {

class RestTile;

// How the bill is to be split, as the user has set it so far. Changing the
// mode keeps the other inputs.
struct SplitChoice {
    // "equal", "items", "seat" or "amount".
    QString mode = QStringLiteral("equal");
    // Equal parts, 2 to 20.
    int parts = 2;
    // The group (1 to 3) of each live item put in one; others are absent.
    std::map<QString, int> groups = {};
    // The amounts entered, in entry order.
    std::vector<Dec> amounts = {};
};

// One part of the preview: what it is called and what it comes to.
struct SplitPreviewPart {
    enum class Kind { guest, seat, noSeat, part };
    Kind kind = Kind::part;
    // The guest, seat or part number (from 1).
    int number = 1;
    Dec amount = Dec::zero();

    bool operator==(const SplitPreviewPart&) const = default;
};

// The groups the user formed, in ascending group number, each with the
// keys of its items in order; items in no group are not listed.
std::vector<QStringList> splitGroups(const RestOrder& order, const std::map<QString, int>& groups);

// The parts the choice makes of the order, in halalas so they add up to
// the order's total; empty when the split cannot be made (one part only by
// seat or items, amounts beyond the total or below a halala).
std::vector<SplitPreviewPart> splitPreview(const RestOrder& order, const SplitChoice& choice);

// The dialog that splits an order into separate bills ("split-dialog").
class SplitBillDialog : public t1ui::T1Dialog {
    Q_OBJECT
public:
    SplitBillDialog(RestOrder order, QWidget* parent);

    const SplitChoice& choice() const { return m_choice; }
    std::vector<SplitPreviewPart> preview() const { return splitPreview(m_order, m_choice); }
    bool busy() const { return m_busy; }
    // The new orders after a split that succeeded.
    const std::vector<RestOrder>& made() const { return m_made; }

public slots:
    // Back, the close button, Escape and the window's close: none while a
    // split is in flight, whose bills would be lost with the dialog.
    void reject() override;

private:
    void build();
    void refresh();
    void rebuildAmounts();
    void rebuildPreview(const std::vector<SplitPreviewPart>& parts);
    bool canSplit(const std::vector<SplitPreviewPart>& parts) const;
    QCoro::Task<void> addAmount();
    QCoro::Task<void> confirm();
    QString partLabel(const SplitPreviewPart& part) const;

    RestOrder m_order;
    SplitChoice m_choice;
    bool m_busy = false;
    std::optional<QString> m_error;
    bool m_asking = false;
    std::vector<RestOrder> m_made;

    t1ui::T1Segmented* m_mode = nullptr;
    QWidget* m_equalInputs = nullptr;
    QWidget* m_itemInputs = nullptr;
    QWidget* m_amountInputs = nullptr;
    QWidget* m_amountChips = nullptr;
    QVBoxLayout* m_amountColumn = nullptr;
    t1ui::T1Text* m_partsText = nullptr;
    t1ui::T1Button* m_minus = nullptr;
    t1ui::T1Button* m_plus = nullptr;
    std::map<QString, RestTile*> m_itemChips;
    QWidget* m_previewBox = nullptr;
    QVBoxLayout* m_previewColumn = nullptr;
    QPointer<QWidget> m_previewGrid;
    t1ui::T1Text* m_offline = nullptr;
    t1ui::T1Text* m_errorText = nullptr;
    t1ui::T1Button* m_back = nullptr;
    t1ui::T1Button* m_confirm = nullptr;
};

// Shows the dialog and waits: the new orders after a split, none when it
// is left without splitting or its screen went away.
QCoro::Task<std::optional<std::vector<RestOrder>>> splitBillDialog(QWidget* context, RestOrder order);

} // namespace pos
