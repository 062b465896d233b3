/*
 * Lets the cashier choose how to divide one order's bill, previews the resulting parts and asks
 * the restaurant controller to make them. The input handlers change m_choice and then call
 * refresh(), which sets the widgets from m_choice, m_busy, m_error and the online state and
 * recomputes the preview. build() must run before the first refresh(), because refresh() uses the
 * widgets it creates. confirm() sends the choice, stores the new orders in m_made and accepts the
 * dialog; splitBillDialog() waits for that and hands the orders to its caller.
 */
#include "restaurant_screens/split_bill_dialog.h"

#include "restaurant_screens/rest_common.h"
#include "restaurant_screens/rest_keys.h"
#include "restaurant_screens/rest_tile.h"

#include "core/errors.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/bill_split.h"
#include "restaurant/restaurant_controller.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/guard.h"
#include "ui/common/pos_card.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/common/prompts.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/forms/t1_segmented.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/foundation/t1_wrap_layout.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_context.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace pos {

namespace {

constexpr char16_t kSplitIcon = 0xE8D4; // call_split
constexpr char16_t kPlusIcon = 0xE145; // add
constexpr char16_t kMinusIcon = 0xE15B; // remove
constexpr char16_t kCloseIcon = 0xE5CD; // close
// Both limits are applied twice: in the stepper's handlers and in refresh(), which disables the
// button at its end of the range.
constexpr int kMinParts = 2;
constexpr int kMaxParts = 20;
constexpr int kGroups = 3;

// These strings are the segment values, the contents of m_choice.mode and the mode argument of
// RestaurantController::split, so changing one changes what the controller receives.
const QString kEqual = QStringLiteral("equal");
const QString kItems = QStringLiteral("items");
const QString kSeat = QStringLiteral("seat");
const QString kAmount = QStringLiteral("amount");

// Only live items become lines. The seat and the item split both start from this list, so they
// divide the same set of items.
std::vector<SplitLine> splitLines(const RestOrder& order)
{
    std::vector<SplitLine> lines;
    for (const RestItem& item : order.live())
        lines.push_back(SplitLine{item.key, item.lineTotal, item.seat});
    return lines;
}

// Amounts that belong to no single item and are handed to the split functions separately from the
// lines. The list has two entries even without a delivery fee, which then counts as zero.
std::vector<Dec> fees(const RestOrder& order)
{
    return {order.serviceCharge(), order.deliveryFee.value_or(Dec::zero())};
}

QString shaped(const QWidget* context, const QString& number)
{
    return t1ui::t1Format(context).shape(number);
}

} // namespace

// Turns the item-to-chip map into lists of item keys, one list per chip number in use. With a on 1
// and both b and c on 3, the result is [a] and [b, c]: number 2 leaves no empty list, and the
// group from chip 3 comes second. confirm() sends the same lists that the preview is computed
// from.
std::vector<QStringList> splitGroups(const RestOrder& order, const std::map<QString, int>& groups)
{
    // The ordered set removes repeated numbers and makes the groups come out in ascending chip
    // order.
    std::set<int> used;
    for (const auto& [key, group] : groups)
        used.insert(group);
    std::vector<QStringList> out;
    for (const int group : used) {
        QStringList keys;
        for (const RestItem& item : order.live()) {
            // An item without a chosen chip is in no list; within a list, the keys keep the
            // order's own item sequence.
            const auto found = groups.find(item.key);
            if (found != groups.end() && found->second == group)
                keys.append(item.key);
        }
        // A number whose items are all gone from the live list would give an empty group, so it is
        // dropped.
        if (!keys.isEmpty())
            out.push_back(keys);
    }
    return out;
}

// Computes the parts without changing the order. An empty result means there is nothing to split
// yet or the choice is refused; canSplit() needs two parts, so it also keeps the confirm button
// disabled.
std::vector<SplitPreviewPart> splitPreview(const RestOrder& order, const SplitChoice& choice)
{
    std::vector<SplitPreviewPart> out;
    // The number is the position in the output, starting at 1, because the size is read before the
    // part is added.
    const auto numbered = [&out](SplitPreviewPart::Kind kind, const Dec& amount) {
        out.push_back(SplitPreviewPart{kind, int(out.size()) + 1, amount});
    };
    // A split function may throw for a choice that is still incomplete. Both handlers clear the
    // list, so a partly filled preview is never returned.
    try {
        if (choice.mode == kEqual) {
            for (const Dec& amount : equalParts(order.total(), choice.parts))
                numbered(SplitPreviewPart::Kind::guest, amount);
        } else if (choice.mode == kSeat) {
            for (const SplitPart& part : splitBySeat(splitLines(order), fees(order))) {
                // A missing seat and seat 0 both become the "No seat" part, which carries number 0
                // that partLabel() does not show.
                const int seat = part.seat.value_or(0);
                out.push_back(SplitPreviewPart{seat > 0 ? SplitPreviewPart::Kind::seat : SplitPreviewPart::Kind::noSeat,
                                               seat, part.amount});
            }
        } else if (choice.mode == kItems) {
            std::vector<std::vector<QString>> groups;
            for (const QStringList& keys : splitGroups(order, choice.groups))
                groups.emplace_back(keys.begin(), keys.end());
            for (const SplitPart& part : splitByItems(splitLines(order), groups, fees(order)))
                numbered(SplitPreviewPart::Kind::part, part.amount);
        } else if (choice.mode == kAmount) {
            // Without a value from amountParts the preview stays empty, the same outcome as a
            // refused split.
            if (const std::optional<std::vector<Dec>> parts = amountParts(order.total(), choice.amounts)) {
                for (const Dec& amount : *parts)
                    numbered(SplitPreviewPart::Kind::part, amount);
            }
        }
    } catch (const ArgumentError&) {
        // The rules refuse this split (SplitInvalidError): nothing to preview.
        out.clear();
    } catch (const RangeError&) {
        // An amount beyond what halalas can count.
        out.clear();
    }
    return out;
}

SplitBillDialog::SplitBillDialog(RestOrder order, QWidget* parent)
    : T1Dialog(QString(), parent)
    , m_order(std::move(order))
{
    // A window does not take its direction and language from its parent.
    setLayoutDirection(parent->layoutDirection());
    // Set before build(), which creates the fixed texts once; refresh() does not translate them
    // again.
    setLocale(parent->locale());
    build();
    refresh();
    // A controller change, such as going offline, reruns refresh(), so the offline notice and the
    // confirm button follow it while the dialog is open.
    connect(&PosScope::of(parent), &PosController::changed, this, &SplitBillDialog::refresh);
}

QString SplitBillDialog::partLabel(const SplitPreviewPart& part) const
{
    const QString n = QString::number(part.number);
    // The part kind leaves the switch and uses the return below it, which is also the fallback for
    // the other values. The number is passed twice, once in shaped digits and once plain.
    switch (part.kind) {
    case SplitPreviewPart::Kind::guest:
        return t1ui::t1TrFill(this, QStringLiteral("الضيف {0}"), QStringLiteral("Guest {0}"), {shaped(this, n)}, {n});
    case SplitPreviewPart::Kind::seat:
        return t1ui::t1TrFill(this, QStringLiteral("مقعد {0}"), QStringLiteral("Seat {0}"), {shaped(this, n)}, {n});
    case SplitPreviewPart::Kind::noSeat:
        return t1ui::t1Tr(this, QStringLiteral("بدون مقعد"), QStringLiteral("No seat"));
    case SplitPreviewPart::Kind::part:
        break;
    }
    return t1ui::t1TrFill(this, QStringLiteral("الجزء {0}"), QStringLiteral("Part {0}"), {shaped(this, n)}, {n});
}

// Creates the inputs for all modes at once, and refresh() shows only the ones that fit the current
// mode. What was entered in one mode therefore survives a switch to another and back.
void SplitBillDialog::build()
{
    setObjectName(rest_keys::splitDialog);
    const QString number = m_order.number.value_or(QStringLiteral("—"));
    setTitle(t1ui::t1TrFill(this, QStringLiteral("تقسيم الحساب · طلب #{0}"), QStringLiteral("Split the bill · order #{0}"),
                            {number}));
    setIcon(kSplitIcon);
    setDialogSize(t1ui::T1DialogSize::md);
    setShowClose(true);
    if (t1ui::T1Button* close = closeButton()) {
        const QString closeText = t1ui::t1Tr(this, QStringLiteral("إغلاق"), QStringLiteral("Close"));
        close->setTooltip(closeText);
        t1ui::T1A11y::setName(close, closeText);
    }

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The mode, scrolling sideways when the dialog is narrow.
    const QList<t1ui::T1Segment> segments = {
        {kEqual, t1ui::t1Tr(this, QStringLiteral("بالتساوي"), QStringLiteral("Equally"))},
        {kItems, t1ui::t1Tr(this, QStringLiteral("بالأصناف"), QStringLiteral("By items"))},
        {kSeat, t1ui::t1Tr(this, QStringLiteral("بالمقاعد"), QStringLiteral("By seat"))},
        {kAmount, t1ui::t1Tr(this, QStringLiteral("بمبلغ"), QStringLiteral("By amount"))},
    };
    // The handler reaches the control through the m_mode member, which is assigned only once the
    // constructor has returned. It writes the value back to the control, so the marked segment and
    // m_choice.mode stay equal.
    m_mode = new t1ui::T1Segmented(
        m_choice.mode, segments,
        [this](const QVariant& value) {
            m_choice.mode = value.toString();
            m_mode->setValue(value);
            refresh();
        },
        32, false);
    m_mode->setObjectName(QStringLiteral("split-mode"));
    t1ui::T1A11y::setName(m_mode, t1ui::t1Tr(this, QStringLiteral("طريقة التقسيم"), QStringLiteral("How to split")));
    m_mode->setSingleChoice(true);
    for (int i = 0; i < segments.size(); ++i) {
        if (t1ui::T1PosPressable* segment = m_mode->segmentAt(i))
            segment->setObjectName(rest_keys::splitMode(segments[i].value.toString()));
    }
    auto* modeScroll = new QScrollArea(body);
    modeScroll->setFrameShape(QFrame::NoFrame);
    modeScroll->setWidgetResizable(true);
    modeScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    modeScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    modeScroll->viewport()->setAutoFillBackground(false);
    modeScroll->setWidget(m_mode);
    m_mode->setAutoFillBackground(false);
    // There is no vertical scroll bar, so the height is fixed from the control's own hint plus 12.
    modeScroll->setFixedHeight(m_mode->sizeHint().height() + 12);
    column->addWidget(modeScroll);

    // "equal": the parts stepper.
    m_equalInputs = new QWidget(body);
    auto* stepper = new QHBoxLayout(m_equalInputs);
    stepper->setContentsMargins(0, 0, 0, 0);
    stepper->setSpacing(8);
    stepper->addWidget(posText(t1ui::t1Tr(this, QStringLiteral("عدد الأجزاء"), QStringLiteral("Parts")),
                               &t1ui::T1Typography::label, &t1ui::T1Palette::text, m_equalInputs));
    stepper->addStretch(1);
    m_minus = new t1ui::T1Button(QString(), [this] {
        // The handler checks the limit itself and does not depend on the button being disabled in
        // time. At 2 parts it returns and the count stays 2.
        if (m_choice.parts <= kMinParts)
            return;
        --m_choice.parts;
        refresh();
    }, t1ui::T1ButtonVariant::outline);
    m_minus->setIcon(kMinusIcon);
    m_minus->setIconOnly(true);
    m_minus->setObjectName(rest_keys::splitMinus);
    const QString less = t1ui::t1Tr(this, QStringLiteral("نقص"), QStringLiteral("Less"));
    m_minus->setTooltip(less);
    t1ui::T1A11y::setName(m_minus, less);
    m_partsText = posText(QString(), &t1ui::T1Typography::title, &t1ui::T1Palette::text, m_equalInputs);
    m_partsText->setObjectName(rest_keys::splitParts);
    m_partsText->setAlignment(Qt::AlignCenter);
    m_partsText->setMinimumWidth(40);
    m_plus = new t1ui::T1Button(QString(), [this] {
        if (m_choice.parts >= kMaxParts)
            return;
        ++m_choice.parts;
        refresh();
    }, t1ui::T1ButtonVariant::outline);
    m_plus->setIcon(kPlusIcon);
    m_plus->setIconOnly(true);
    m_plus->setObjectName(rest_keys::splitPlus);
    const QString more = t1ui::t1Tr(this, QStringLiteral("زيادة"), QStringLiteral("More"));
    m_plus->setTooltip(more);
    t1ui::T1A11y::setName(m_plus, more);
    stepper->addWidget(m_minus);
    stepper->addWidget(m_partsText);
    stepper->addWidget(m_plus);
    column->addWidget(m_equalInputs);

    // "items": a row per live item with its three group chips.
    m_itemInputs = new QWidget(body);
    auto* items = new QVBoxLayout(m_itemInputs);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(6);
    const bool ar = t1ui::t1IsAr(this);
    for (const RestItem& item : m_order.live()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        // The English name is used only when the language is not Arabic and the name is present
        // and not empty; otherwise the Arabic name is shown.
        const QString name = !ar && item.nameEn && !item.nameEn->isEmpty() ? *item.nameEn : item.nameAr;
        auto* label = posText(shaped(this, item.qty.toString()) + QStringLiteral(" × ") + name,
                              &t1ui::T1Typography::body, &t1ui::T1Palette::text, m_itemInputs);
        label->setObjectName(QStringLiteral("split-item-name-") + item.key);
        row->addWidget(label, 1);
        for (int g = 1; g <= kGroups; ++g) {
            const QString n = QString::number(g);
            auto* chip = new RestTile(rest_keys::splitItem(item.key, g), shaped(this, n), QString(), 40, false,
                                      m_itemInputs);
            chip->setMinimumWidth(48);
            // The chip shows only a digit, so its spoken name adds the item, as in "Tea: part 2".
            t1ui::T1A11y::setName(chip, t1ui::t1TrFill(this, QStringLiteral("{0}: الجزء {1}"), QStringLiteral("{0}: part {1}"),
                                                      {name, shaped(this, n)}, {name, n}));
            const QString key = item.key;
            chip->setOnTap([this, key, g] {
                // The map holds one number per item, so a tap moves the item. After chips 1 and 3
                // the item is in group 3 only, and tapping the selected chip again does not take
                // it out.
                m_choice.groups[key] = g;
                refresh();
            });
            // The map key is the chip's object name. refresh() builds the same string from each
            // item and group in m_choice to find the selected chips, so both places must use
            // rest_keys::splitItem.
            m_itemChips.emplace(rest_keys::splitItem(item.key, g), chip);
            row->addWidget(chip);
        }
        items->addLayout(row);
    }
    column->addWidget(m_itemInputs);

    // "amount": the entered amounts and the button that adds one.
    m_amountInputs = new QWidget(body);
    m_amountColumn = new QVBoxLayout(m_amountInputs);
    m_amountColumn->setContentsMargins(0, 0, 0, 0);
    m_amountColumn->setSpacing(8);
    auto* add = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("أضف مبلغ"), QStringLiteral("Add an amount")),
                                   [this] { pos::spawn(addAmount(), QStringLiteral("split amount")); },
                                   t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::sm);
    add->setIcon(kPlusIcon);
    add->setObjectName(rest_keys::splitAddAmount);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch(1);
    // The add button is the only fixed row of this column; rebuildAmounts() inserts the chips
    // above it at index 0.
    m_amountColumn->addLayout(addRow);
    column->addWidget(m_amountInputs);

    // The preview.
    m_previewBox = new QWidget(body);
    m_previewColumn = new QVBoxLayout(m_previewBox);
    m_previewColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_previewBox);

    auto* note = posText(t1ui::t1Tr(this,
                                    QStringLiteral("كل جزء فاتورة مستقلة، ومجموع الأجزاء = إجمالي الطلب بالهللة (الهللة "
                                                   "المتبقية على الجزء الأول)."),
                                    QStringLiteral("Each part is its own bill; the parts add up to the order total to "
                                                   "the halala (the leftover halala on the first part).")),
                         &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, body, 3);
    note->setObjectName(rest_keys::splitNote);
    column->addWidget(note);

    m_offline = posText(t1ui::t1Tr(this, QStringLiteral("تقسيم الحساب لفواتير مستقلة يحتاج اتصال بالخادم."),
                                   QStringLiteral("Splitting into separate bills needs the server.")),
                        &t1ui::T1Typography::label, &t1ui::T1Palette::warnInk, body, 2);
    m_offline->setObjectName(rest_keys::splitOffline);
    column->addWidget(m_offline);

    m_errorText = posText(QString(), &t1ui::T1Typography::label, &t1ui::T1Palette::badInk, body, 3);
    m_errorText->setObjectName(rest_keys::splitError);
    // Marked live so that a refusal that appears later is announced without moving the focus. The
    // text is empty until confirm() fails.
    t1ui::T1A11y::setLive(m_errorText, true);
    column->addWidget(m_errorText);
    setBody(body);

    // Goes through the overridden reject(), so it has no effect while a split is running.
    m_back = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("رجوع"), QStringLiteral("Back")), [this] { reject(); },
                                t1ui::T1ButtonVariant::outline);
    m_back->setObjectName(rest_keys::splitBack);
    m_confirm = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("قسّم"), QStringLiteral("Split")),
                                   [this] { pos::spawn(confirm(), QStringLiteral("split the bill")); });
    m_confirm->setIcon(kSplitIcon);
    m_confirm->setObjectName(rest_keys::splitConfirm);
    setActions({m_back, m_confirm});
}

// Replaces the whole chip row instead of editing it, because each chip's object name and delete
// handler contain its index. After a removal the later amounts move down by one and need new
// chips.
void SplitBillDialog::rebuildAmounts()
{
    if (m_amountChips) {
        // The chip whose delete button led here may still be on the stack.
        m_amountChips->hide();
        m_amountChips->deleteLater();
        m_amountChips = nullptr;
    }
    // With no amounts the pointer stays null, which refresh() reads as no row left to clean up.
    if (m_choice.amounts.empty())
        return;
    m_amountChips = new QWidget(m_amountInputs);
    auto* wrap = new t1ui::T1WrapLayout(m_amountChips, 8);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < int(m_choice.amounts.size()); ++i) {
        const QString amount = m_choice.amounts[std::size_t(i)].toFixed(2);
        auto* inner = new QWidget;
        auto* row = new QHBoxLayout(inner);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(new t1ui::T1Amount(amount, std::nullopt, 2, inner));
        const QString removeText = t1ui::t1TrFill(this, QStringLiteral("حذف {0}"), QStringLiteral("Remove {0}"),
                                                  {shaped(this, amount)}, {amount});
        // Icon only: the label is what a screen reader says.
        auto* remove = new t1ui::T1Button(removeText, {}, t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::sm);
        remove->setIcon(kCloseIcon);
        remove->setIconOnly(true);
        remove->setObjectName(rest_keys::splitAmountRemove(i));
        remove->setTooltip(removeText);
        t1ui::T1A11y::setName(remove, removeText);
        // The captured index is valid for the row built with it. The bounds check covers a press
        // that arrives from an old row after the list has become shorter.
        remove->setOnPressed([this, i] {
            if (i >= int(m_choice.amounts.size()))
                return;
            m_choice.amounts.erase(m_choice.amounts.begin() + i);
            refresh();
        });
        row->addWidget(remove);
        auto* chip = new PosCard(inner, 6, &t1ui::T1Palette::surfaceHover, std::nullopt, m_amountChips);
        chip->setObjectName(rest_keys::splitAmount(i));
        chip->setAccessibleName(shaped(this, amount));
        wrap->addWidget(chip);
    }
    m_amountColumn->insertWidget(0, m_amountChips);
}

// Builds a new grid of cards on each refresh(), in the order of the parts it is given. An empty
// list leaves an empty grid.
void SplitBillDialog::rebuildPreview(const std::vector<SplitPreviewPart>& parts)
{
    if (m_previewGrid) {
        // Hidden at once because deleteLater() runs only when control is back in the event loop;
        // until then the old cards would show beside the new ones.
        m_previewGrid->hide();
        m_previewGrid->deleteLater();
    }
    auto* grid = new QWidget(m_previewBox);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    constexpr int kColumns = 3;
    // Equal stretch on all three columns keeps the card width the same when there are fewer parts
    // than columns.
    for (int c = 0; c < kColumns; ++c)
        layout->setColumnStretch(c, 1);
    for (int i = 0; i < int(parts.size()); ++i) {
        const SplitPreviewPart& part = parts[std::size_t(i)];
        auto* inner = new QWidget;
        auto* column = new QVBoxLayout(inner);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        const QString label = partLabel(part);
        auto* text = posText(label, &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, inner);
        text->setObjectName(rest_keys::splitPart(i) + QStringLiteral("-label"));
        column->addWidget(text);
        auto* amount = new t1ui::T1Amount(part.amount.toFixed(2), t1ui::t1Type(this).title, 2, inner);
        amount->setObjectName(rest_keys::splitPart(i) + QStringLiteral("-amount"));
        column->addWidget(amount);
        auto* card = new PosCard(inner, 10, std::nullopt, std::nullopt, grid);
        card->setObjectName(rest_keys::splitPart(i));
        // The card is read as one text, such as the part's label, a colon and the amount, so the
        // amount widget must exist before this line.
        t1ui::T1A11y::set(card, QAccessible::StaticText,
                          label + QStringLiteral(": ") + amount->accessibleName());
        // Fills row by row: the part at index 4 goes to row 1, column 1, counted from zero.
        layout->addWidget(card, i / kColumns, i % kColumns);
    }
    m_previewColumn->addWidget(grid);
    m_previewGrid = grid;
}

// Blocks dismissal while the controller call runs, since closing then would lose the orders it
// returns. confirm() closes through accept(), which this does not affect.
void SplitBillDialog::reject()
{
    if (m_busy)
        return;
    t1ui::T1Dialog::reject();
}

// One part is the undivided bill, so at least two are needed. refresh() uses this to enable the
// button and confirm() asks again before it starts, which also stops a second run while m_busy is
// set.
bool SplitBillDialog::canSplit(const std::vector<SplitPreviewPart>& parts) const
{
    return !m_busy && parts.size() >= 2 && PosScope::of(this).online();
}

// Brings the widgets in line with the dialog's state and changes none of the choices, so it can be
// called after any change and as often as needed.
void SplitBillDialog::refresh()
{
    const QString& mode = m_choice.mode;
    m_equalInputs->setVisible(mode == kEqual);
    m_itemInputs->setVisible(mode == kItems);
    m_amountInputs->setVisible(mode == kAmount);

    const QString parts = QString::number(m_choice.parts);
    m_partsText->setText(shaped(this, parts));
    t1ui::T1A11y::set(m_partsText, QAccessible::StaticText,
                      t1ui::t1TrFill(this, QStringLiteral("عدد الأجزاء {0}"), QStringLiteral("Parts {0}"),
                                     {shaped(this, parts)}, {parts}));
    m_minus->setEnabled(m_choice.parts > kMinParts);
    m_plus->setEnabled(m_choice.parts < kMaxParts);

    // A chip is selected when some item and group pair in m_choice produces its key. The loop sets
    // every chip, so the one an item has just left is cleared in the same pass.
    for (const auto& [key, chip] : m_itemChips) {
        bool on = false;
        for (const auto& [item, group] : m_choice.groups)
            on = on || rest_keys::splitItem(item, group) == key;
        chip->setSelected(on);
    }
    // The second condition covers a mode switch: a row built earlier is still renewed when the
    // amount inputs are hidden.
    if (mode == kAmount || m_amountChips)
        rebuildAmounts();

    // The cards and the confirm button use the same result, so the button cannot be enabled for
    // parts other than those shown.
    const std::vector<SplitPreviewPart> preview = splitPreview(m_order, m_choice);
    rebuildPreview(preview);

    const bool online = PosScope::of(this).online();
    m_offline->setVisible(!online);
    m_errorText->setText(m_error.value_or(QString()));
    m_errorText->setVisible(m_error.has_value());
    m_confirm->setLoading(m_busy);
    m_confirm->setEnabled(canSplit(preview));
    m_back->setEnabled(!m_busy);
    if (t1ui::T1Button* close = closeButton())
        close->setEnabled(!m_busy);
}

// Asks for one amount and adds it to the list. The dialog can be destroyed while the prompt is
// open, so members are touched again only after the self check.
QCoro::Task<void> SplitBillDialog::addAmount()
{
    if (m_asking)
        co_return;
    // Stops a second press from opening another prompt before the first has been answered.
    m_asking = true;
    QPointer<SplitBillDialog> self(this);
    // With two amounts entered, the prompt asks for the amount of part 3.
    const QString n = QString::number(m_choice.amounts.size() + 1);
    const QString title = t1ui::t1TrFill(this, QStringLiteral("مبلغ الجزء {0}"), QStringLiteral("Amount of part {0}"),
                                         {shaped(this, n)}, {n});
    const std::optional<Dec> value = co_await askNumber(this, 2, title);
    if (!self)
        co_return;
    m_asking = false;
    // A cancelled prompt, zero or a negative number leaves the list as it was.
    if (value && value->isPositive()) {
        m_choice.amounts.push_back(*value);
        refresh();
    }
}

// Runs the split and closes the dialog only on success. If it fails, the dialog stays open with
// the choices intact, so the cashier can change them or try again.
QCoro::Task<void> SplitBillDialog::confirm()
{
    if (!canSplit(preview()))
        co_return;
    // Set before the first suspension, so that the refresh disables the buttons and canSplit()
    // turns away another confirm. The previous error is cleared in the same step.
    m_busy = true;
    m_error.reset();
    refresh();

    RestaurantController& rest = RestaurantScope::of(this);
    // Only the argument that matches the mode is filled. The seat mode sends none of the three,
    // because the seats are already on the order's items.
    std::optional<int> parts;
    std::optional<std::vector<QStringList>> groups;
    std::optional<std::vector<Dec>> amounts;
    if (m_choice.mode == kEqual)
        parts = m_choice.parts;
    else if (m_choice.mode == kItems)
        groups = splitGroups(m_order, m_choice.groups);
    else if (m_choice.mode == kAmount)
        amounts = m_choice.amounts;
    QCoro::Task<std::vector<RestOrder>> call = rest.split(m_order.localId, m_choice.mode, parts, groups, amounts);
    const std::function<void()> idle = [this] {
        m_busy = false;
        refresh();
    };
    // Stores the translated message in m_error, where it stays visible through later refreshes
    // until the next confirm() clears it.
    const std::function<void(const PosError&)> refused = [this](const PosError& e) {
        m_error = posErrorText(this, e);
        refresh();
    };
    QPointer<SplitBillDialog> self(this);
    std::optional<std::vector<RestOrder>> made = co_await busyStep(this, std::move(call), idle, refused);
    // A destroyed dialog must not be touched, and without a result there is nothing to accept.
    if (!self || !made)
        co_return;
    // Stored before accept(), because splitBillDialog() reads made() once the dialog has finished.
    m_made = std::move(*made);
    accept();
}

// Opens the dialog and returns the orders made by the split, or no value when it was dismissed or
// destroyed.
QCoro::Task<std::optional<std::vector<RestOrder>>> splitBillDialog(QWidget* context, RestOrder order)
{
    // The dialog is a child of the context and can be deleted with it during the wait, so the
    // guarded pointer is tested before each later use.
    QPointer<SplitBillDialog> dialog = new SplitBillDialog(std::move(order), context);
    const int result = co_await openAndWait(dialog);
    std::optional<std::vector<RestOrder>> out;
    if (dialog && result == QDialog::Accepted)
        out = dialog->made();
    // The result has been taken out by now, so the dialog can go; deletion waits for the event
    // loop because its own handlers may still be running.
    if (dialog)
        dialog->deleteLater();
    co_return out;
}

} // namespace pos
