/*
 * Builds and runs the dialog in which a menu item's modifiers, combo parts, seat, course, note and
 * quantity are chosen, and prices the choice as it changes. modifiersSheet opens the sheet, waits,
 * and reads choice() once it is accepted. The widgets are made once from m_in; after that a tap
 * changes the picks, seat, course or quantity and then calls refresh(), which works out the tile
 * marks, message, amount and Add button from those members. The note is the exception: it stays in
 * its text field until choice() reads it. build() has to run before refresh(), which uses the
 * widgets it makes.
 */
#include "restaurant_screens/modifiers_sheet.h"

#include "restaurant_screens/nutrition_facts.h"
#include "restaurant_screens/rest_keys.h"
#include "restaurant_screens/rest_tile.h"

#include "restaurant/menu_rules.h"
#include "restaurant/restaurant_controller.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/pos_text.h"
#include "ui/widgets/text_input.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/core/t1_format.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/t1_context.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace pos {

namespace {

constexpr char16_t kDishIcon = 0xE56C; // restaurant
constexpr char16_t kPlusIcon = 0xE145; // add
constexpr char16_t kMinusIcon = 0xE15B; // remove
// Top of the quantity range: setQty() clamps to it and refresh() turns the plus button off there.
constexpr int kMaxQty = 99;

// Empty for a zero or negative price, so a free option shows its name alone. A price of 2.5 reads
// "+2.50".
QString plusPrice(const Dec& price)
{
    // Kept left to right inside Arabic text.
    return price.isPositive() ? QChar(0x2066) + QStringLiteral("+") + price.toFixed(2) + QChar(0x2069) : QString();
}

} // namespace

QString courseLabel(const QWidget* context, int course)
{
    switch (course) {
    case 1:
        return t1ui::t1Tr(context, QStringLiteral("المقبلات"), QStringLiteral("Starters"));
    case 2:
        return t1ui::t1Tr(context, QStringLiteral("الرئيسي"), QStringLiteral("Mains"));
    case 3:
        return t1ui::t1Tr(context, QStringLiteral("الحلى"), QStringLiteral("Desserts"));
    default:
        // Courses outside 1 to 3 are numbered: the Arabic text gets the shaped digits, the English
        // one the plain digits.
        return t1ui::t1TrFill(context, QStringLiteral("كورس {0}"), QStringLiteral("Course {0}"),
                              {t1ui::t1Format(context).shape(QString::number(course))}, {QString::number(course)});
    }
}

// The returned function holds its own copies of the product and the order, so later changes to the
// caller's objects do not reach it. The controller is held by a guarded pointer, because the
// function may be called after the controller is gone.
LineTotal orderLineTotal(RestaurantController& rest, const Product& product, const std::optional<RestOrder>& order)
{
    QPointer<RestaurantController> alive(&rest);
    return [alive, product, order](const std::vector<ModifierPick>& picks, const std::vector<ComboPick>& combo,
                                   const Dec& qty) {
        // With the controller gone there is nothing to price with, so the total is zero.
        if (!alive)
            return Dec::zero();
        // The base price is asked for again on each call because it depends on the quantity: a
        // price tier can change between 1 and 5 portions. Without an order both the order and its
        // type are passed as absent.
        const Dec base = alive->basePrice(product, order ? &*order : nullptr, qty, order ? std::optional(order->type)
                                                                                          : std::nullopt);
        return priceItem(base, combo, alive->optionsFor(product.id), picks, qty).lineTotal;
    };
}

// The title is read from input before input is moved into m_in, since the base class is
// initialised first; m_seat and m_course are then read from m_in, so m_in must stay declared ahead
// of them. parent must not be null: its direction and locale are read here.
ModifiersSheet::ModifiersSheet(ModifiersInput input, QWidget* parent)
    : T1Dialog(input.product.name(t1ui::t1IsAr(parent)), parent)
    , m_in(std::move(input))
    , m_seat(m_in.seat)
    , m_course(m_in.course)
{
    // A window does not take its direction and language from its parent.
    setLayoutDirection(parent->layoutDirection());
    setLocale(parent->locale());
    // The default picks are in place before the first refresh(), so the sheet opens with their
    // tiles marked and their extras already in the amount.
    const DefaultPicks defaults = defaultPicks(m_in.options);
    m_picks = defaults.modifiers;
    m_combo = defaults.combo;
    build();
    refresh();
}

// The Arabic name is the fallback: it is also used in English when the English name is absent or
// empty.
QString ModifiersSheet::nameOf(const QString& ar, const std::optional<QString>& en) const
{
    if (!t1ui::t1IsAr(this) && en && !en->isEmpty())
        return *en;
    return ar;
}

// Makes the widgets once, top to bottom: price and nutrition header, scrolling choices, problem
// text, then the footer. It sets no selection and leaves the quantity, amount and problem texts
// empty; refresh() fills them in.
void ModifiersSheet::build()
{
    setObjectName(rest_keys::modifiersSheet);
    setIcon(kDishIcon);
    setDialogSize(t1ui::T1DialogSize::lg);
    // As wide as its columns are laid out for (below), not the large
    // size's 760.
    setDialogWidth(m_in.large ? 960 : 880);
    setShowClose(true);
    if (t1ui::T1Button* close = closeButton()) {
        close->setObjectName(rest_keys::modClose);
        const QString closeText = t1ui::t1Tr(this, QStringLiteral("إغلاق"), QStringLiteral("Close"));
        close->setTooltip(closeText);
        t1ui::T1A11y::setName(close, closeText);
    }
    const bool large = m_in.large;
    const int tileHeight = large ? 64 : 56;
    const auto headStyle = large ? &t1ui::T1Typography::title : &t1ui::T1Typography::label;
    const auto smallStyle = large ? &t1ui::T1Typography::body : &t1ui::T1Typography::caption;

    auto* body = new QWidget(this);
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);

    // Header: the base price and the nutrition facts.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* base = new t1ui::T1Amount(m_in.basePrice, std::nullopt, 2, body);
    base->setObjectName(QStringLiteral("mod-base-price"));
    header->addWidget(base);
    if (hasNutrition(m_in.product))
        header->addWidget(new NutritionFacts(m_in.product, large, body), 1);
    else
        header->addStretch(1);
    outer->addLayout(header);

    // The scrolling body.
    auto* scroll = new QScrollArea(body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget(scroll);
    inner->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->setContentsMargins(0, 0, 4, 0);

    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    // The dialog's expected width, kept 32 inside the parent's window, decides the columns. A
    // window 1024 wide gives 880, and 880 - 48 = 832 is over 560, so 3 columns; a window 600 wide
    // gives 568, then 520, so 2. Keep 960 and 880 in step with setDialogWidth() above.
    const int dialogWidth = std::min(large ? 960 : 880, window ? window->width() - 32 : 880);
    const int columns = dialogWidth - 48 > 560 ? 3 : 2;
    auto grid = [&] {
        auto* g = new QGridLayout;
        g->setSpacing(12);
        for (int c = 0; c < columns; ++c)
            g->setColumnStretch(c, 1);
        return g;
    };
    auto heading = [&](const QString& text) {
        auto* t = posText(text, headStyle, &t1ui::T1Palette::text, inner);
        t->setHeading(true);
        return t;
    };

    for (const ModifierGroup& group : m_in.options.groups) {
        column->addWidget(heading(nameOf(group.nameAr, group.nameEn)));
        const QString rule = groupRule(group, [this](const QString& ar, const QString& en, const QStringList& v) {
            return t1ui::t1TrFill(this, ar, en, v);
        });
        // A group that needs at least one pick shows its rule in the warning ink, an optional
        // group in the muted one.
        auto* caption = posText(rule, smallStyle,
                                group.minSelect >= 1 ? &t1ui::T1Palette::warnInk : &t1ui::T1Palette::textMuted, inner);
        caption->setObjectName(rest_keys::rule(group.id));
        column->addWidget(caption);
        QGridLayout* g = grid();
        int i = 0;
        for (const ModifierOption& option : group.options) {
            auto* tile = new RestTile(rest_keys::mod(option.id), nameOf(option.nameAr, option.nameEn),
                                      plusPrice(option.price), tileHeight, large, inner);
            if (option.available) {
                // The handler keeps the two ids by value and looks the group and option up in m_in
                // when tapped, so it holds no reference to the loop's variables. If no pair
                // matches, the tap does nothing.
                const QString groupId = group.id;
                const QString optionId = option.id;
                tile->setOnTap([this, groupId, optionId] {
                    for (const ModifierGroup& g : m_in.options.groups) {
                        if (g.id != groupId)
                            continue;
                        for (const ModifierOption& o : g.options) {
                            if (o.id == optionId)
                                return tapOption(g, o);
                        }
                    }
                });
            } else {
                // An option that is not available is struck through and gets no tap handler, so
                // its tile cannot change the picks.
                tile->setStruck(true);
            }
            // The key is the option's id, which refresh() compares with each pick's modifierId to
            // mark the tile.
            m_optionTiles.insert(option.id, tile);
            // Tiles fill the grid row by row: with 3 columns the fifth tile (i = 4) lands in row
            // 1, column 1, both counted from 0.
            g->addWidget(tile, i / columns, i % columns);
            ++i;
        }
        column->addLayout(g);
    }

    for (const ComboSlot& slot : m_in.options.combo) {
        column->addWidget(heading(nameOf(slot.nameAr, slot.nameEn)));
        const QString lo = t1ui::t1Format(this).shape(QString::number(slot.minSelect));
        const QString hi = t1ui::t1Format(this).shape(QString::number(slot.maxSelect));
        // Equal limits read as one number, such as "Choose 2"; different ones read as a range,
        // such as "1–3".
        const QString count =
            slot.minSelect == slot.maxSelect
                ? t1ui::t1TrFill(this, QStringLiteral("اختيار {0}"), QStringLiteral("Choose {0}"), {hi},
                                 {QString::number(slot.maxSelect)})
                : t1ui::t1TrFill(this, QStringLiteral("من {0} إلى {1}"), QStringLiteral("{0}–{1}"), {lo, hi},
                                 {QString::number(slot.minSelect), QString::number(slot.maxSelect)});
        auto* caption = posText(count, smallStyle, &t1ui::T1Palette::textMuted, inner);
        caption->setObjectName(QStringLiteral("slot-") + slot.id);
        column->addWidget(caption);
        QGridLayout* g = grid();
        int i = 0;
        for (const ComboOption& option : slot.options) {
            // A part whose product is not in the products map is still offered, labelled with its
            // product id.
            const auto found = m_in.products.find(option.productId);
            const QString label = found != m_in.products.end() ? found->second.name(t1ui::t1IsAr(this))
                                                               : option.productId;
            auto* tile = new RestTile(rest_keys::combo(slot.id, option.productId), label, plusPrice(option.upcharge),
                                      tileHeight, large, inner);
            const QString slotId = slot.id;
            const QString productId = option.productId;
            tile->setOnTap([this, slotId, productId] {
                for (const ComboSlot& s : m_in.options.combo) {
                    if (s.id == slotId)
                        return tapComponent(s, productId);
                }
            });
            // Keyed by slot and product together, so a product offered in two slots has two tiles
            // that are marked separately. refresh() builds the same key from each pick.
            m_comboTiles.insert(rest_keys::combo(slot.id, option.productId), tile);
            g->addWidget(tile, i / columns, i % columns);
            ++i;
        }
        column->addLayout(g);
    }

    // Without this section the seat and course maps stay empty, refresh() has nothing to mark in
    // them, and choice() hands back the seat and course that came in.
    if (m_in.askSeatCourse) {
        column->addWidget(heading(t1ui::t1Tr(this, QStringLiteral("المقعد والكورس"), QStringLiteral("Seat and course"))));
        auto* seats = new QHBoxLayout;
        seats->setSpacing(8);
        auto* none = new RestTile(rest_keys::seatNone, t1ui::t1Tr(this, QStringLiteral("بدون مقعد"), QStringLiteral("No seat")),
                                  QString(), 48, large, inner);
        none->setOnTap([this] {
            m_seat.reset();
            refresh();
        });
        m_seatTiles.insert(rest_keys::seatNone, none);
        seats->addWidget(none);
        const int count = m_in.seats < 1 ? 4 : m_in.seats;
        for (int n = 1; n <= count; ++n) {
            auto* tile = new RestTile(rest_keys::seat(n),
                                      t1ui::t1TrFill(this, QStringLiteral("مقعد {0}"), QStringLiteral("Seat {0}"),
                                                     {t1ui::t1Format(this).shape(QString::number(n))},
                                                     {QString::number(n)}),
                                      QString(), 48, large, inner);
            tile->setOnTap([this, n] {
                m_seat = n;
                refresh();
            });
            m_seatTiles.insert(rest_keys::seat(n), tile);
            seats->addWidget(tile);
        }
        column->addLayout(seats);
        auto* courses = new QHBoxLayout;
        courses->setSpacing(8);
        // Only courses 1 to 3 have tiles. If the sheet opens with course 4, no tile is marked and
        // 4 is kept until one is tapped.
        for (int c = 1; c <= 3; ++c) {
            auto* tile = new RestTile(rest_keys::course(c), courseLabel(this, c), QString(), 48, large, inner);
            tile->setOnTap([this, c] {
                m_course = c;
                refresh();
            });
            m_courseTiles.insert(c, tile);
            courses->addWidget(tile);
        }
        column->addLayout(courses);
    }

    column->addWidget(heading(t1ui::t1Tr(this, QStringLiteral("ملاحظة"), QStringLiteral("Note"))));
    m_note = new TextInput(rest_keys::modNote,
                           t1ui::t1Tr(this, QStringLiteral("مثال: حار جدًا، بدون غطاء"),
                                      QStringLiteral("e.g. extra hot, no lid")),
                           inner);
    m_note->input()->setMaxLength(200);
    t1ui::T1A11y::setName(m_note->input(), t1ui::t1Tr(this, QStringLiteral("ملاحظة"), QStringLiteral("Note")));
    column->addWidget(m_note);
    // Takes up the spare height when the scroll area is taller than its content, so the sections
    // stay together at the top.
    column->addStretch(1);
    scroll->setWidget(inner);
    inner->setAutoFillBackground(false); // setWidget turned it on
    outer->addWidget(scroll, 1);

    // Placed below the scroll area, not in it, so the message stays in view while the options are
    // scrolled.
    m_problem = posText(QString(), &t1ui::T1Typography::label, &t1ui::T1Palette::warnInk, body, 2);
    m_problem->setObjectName(rest_keys::modProblem);
    t1ui::T1A11y::setLive(m_problem, true);
    outer->addWidget(m_problem);

    const QScreen* screen = window ? window->screen() : nullptr;
    const int screenHeight = window ? window->height() : (screen ? screen->availableGeometry().height() : 800);
    // Both heights come from 92% of the window's height, or of 800 without a window. For 800 that
    // is 736: the body may grow to 576, and the scroll area asks for at least 416, or its
    // content's height if that is less. The floors of 240 and 120 keep both usable in a low
    // window.
    body->setMaximumHeight(std::max(240, int(screenHeight * 0.92) - 160));
    scroll->setMinimumHeight(std::min(inner->sizeHint().height(), std::max(120, int(screenHeight * 0.92) - 320)));
    setBody(body);

    // Footer: the quantity stepper and "Add to order".
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_minus = new t1ui::T1Button(QString(), [this] { setQty(m_qty - 1); }, t1ui::T1ButtonVariant::outline);
    m_minus->setIcon(kMinusIcon);
    m_minus->setIconOnly(true);
    m_minus->setObjectName(rest_keys::modQtyMinus);
    const QString less = t1ui::t1Tr(this, QStringLiteral("نقص"), QStringLiteral("Less"));
    m_minus->setTooltip(less);
    t1ui::T1A11y::setName(m_minus, less);
    m_qtyText = posText(QString(), &t1ui::T1Typography::title, &t1ui::T1Palette::text, footer);
    m_qtyText->setObjectName(rest_keys::modQty);
    m_qtyText->setAlignment(Qt::AlignCenter);
    m_qtyText->setMinimumWidth(40);
    m_plus = new t1ui::T1Button(QString(), [this] { setQty(m_qty + 1); }, t1ui::T1ButtonVariant::outline);
    m_plus->setIcon(kPlusIcon);
    m_plus->setIconOnly(true);
    m_plus->setObjectName(rest_keys::modQtyPlus);
    const QString more = t1ui::t1Tr(this, QStringLiteral("زيادة"), QStringLiteral("More"));
    m_plus->setTooltip(more);
    t1ui::T1A11y::setName(m_plus, more);
    // The picks are checked again on the press itself, so the sheet is accepted only with a valid
    // choice, whatever state the button was last drawn in.
    m_add = new t1ui::T1Button(QString(), [this] {
        if (!checkPicks(m_in.options, m_picks, m_combo))
            accept();
    });
    m_add->setObjectName(rest_keys::modAdd);
    m_add->setSize(large ? t1ui::T1ButtonSize::lg : t1ui::T1ButtonSize::md);
    row->addWidget(m_minus);
    row->addWidget(m_qtyText);
    row->addWidget(m_plus);
    row->addStretch(1);
    row->addWidget(m_add);
    setActions({footer});
}

// togglePick() returns the new list of picks, or none when it refuses the tap. A refusal leaves
// m_picks as it was and puts the reason in m_refusal; the next tap that succeeds clears it.
void ModifiersSheet::tapOption(const ModifierGroup& group, const ModifierOption& option)
{
    if (std::optional<std::vector<ModifierPick>> next = togglePick(group, m_picks, option)) {
        m_picks = std::move(*next);
        m_refusal.reset();
    } else if (!option.available) {
        m_refusal = t1ui::t1TrFill(this, QStringLiteral("«{0}» غير متوفر الحين."), QStringLiteral("\"{0}\" is not available now."),
                                   {option.nameAr}, {nameOf(option.nameAr, option.nameEn)});
    } else {
        // The limit goes into both texts, as shaped digits for Arabic and plain ones for English.
        const QString max = QString::number(group.maxSelect.value_or(0));
        m_refusal = t1ui::t1TrFill(this, QStringLiteral("الحد الأعلى في «{0}» هو {1}."),
                                   QStringLiteral("\"{0}\" allows at most {1}."),
                                   {group.nameAr, t1ui::t1Format(this).shape(max)},
                                   {nameOf(group.nameAr, group.nameEn), max});
    }
    refresh();
}

// Tapping a chosen part removes it, even if the slot then falls below its minimum; checkPicks()
// judges that in refresh(). A slot for one part swaps its part, and a larger slot adds until it is
// full. With a maximum of 2 and A and B chosen, tapping C does nothing; tapping A and then C
// leaves B and C.
void ModifiersSheet::tapComponent(const ComboSlot& slot, const QString& productId)
{
    std::vector<ComboPick> next = m_combo;
    const auto mine = [&](const ComboPick& p) { return p.slotId == slot.id; };
    const auto same = std::find_if(next.begin(), next.end(),
                                   [&](const ComboPick& p) { return p.slotId == slot.id && p.productId == productId; });
    if (same != next.end()) {
        next.erase(same);
    } else if (slot.maxSelect == 1) {
        // Only this slot's pick is dropped; the picks of the other slots stay in the list.
        next.erase(std::remove_if(next.begin(), next.end(), mine), next.end());
        next.push_back({slot.id, productId});
    } else if (std::count_if(next.begin(), next.end(), mine) >= slot.maxSelect) {
        // The slot is full: the changes were to be made on a copy, so leaving here keeps m_combo
        // and the display as they are.
        return;
    } else {
        next.push_back({slot.id, productId});
    }
    m_combo = std::move(next);
    refresh();
}

void ModifiersSheet::setQty(int qty)
{
    // The one place the quantity is limited: a step down from 1 asks for 0 and gets 1, a step up
    // from 99 stays at 99.
    m_qty = std::clamp(qty, 1, kMaxQty);
    refresh();
}

ItemChoice ModifiersSheet::choice() const
{
    ItemChoice c;
    c.picks = m_picks;
    c.combo = m_combo;
    c.qty = Dec::fromInt(m_qty);
    // The note is read straight from its field, so choice() needs the sheet's widgets to be alive.
    // A note of spaces only counts as no note.
    const QString note = m_note ? m_note->text().trimmed() : QString();
    if (!note.isEmpty())
        c.notes = note;
    c.seat = m_in.askSeatCourse ? m_seat : m_in.seat;
    c.course = m_in.askSeatCourse ? m_course : m_in.course;
    return c;
}

Dec ModifiersSheet::shownAmount() const
{
    const Dec qty = Dec::fromInt(m_qty);
    // The caller's pricing wins when there is one, and it gets the quantity because the unit price
    // may depend on it.
    if (m_in.lineTotal)
        return m_in.lineTotal(m_picks, m_combo, qty);
    // The plain sum rounds once, after multiplying: a base of 12.00 with 1.50 of options, times 3,
    // is 40.50.
    const Dec unit = Dec::parse(m_in.basePrice) + optionsExtra(m_in.options, m_picks, m_combo);
    return (unit * qty).round(2);
}

// Redraws everything that depends on the choice from the members alone, so it may be called after
// any change and in any number. It changes none of the choice itself.
void ModifiersSheet::refresh()
{
    for (auto it = m_optionTiles.begin(); it != m_optionTiles.end(); ++it) {
        const bool on = std::any_of(m_picks.begin(), m_picks.end(),
                                    [&](const ModifierPick& p) { return p.modifierId == it.key(); });
        it.value()->setSelected(on);
    }
    for (auto it = m_comboTiles.begin(); it != m_comboTiles.end(); ++it) {
        const bool on = std::any_of(m_combo.begin(), m_combo.end(), [&](const ComboPick& p) {
            return rest_keys::combo(p.slotId, p.productId) == it.key();
        });
        it.value()->setSelected(on);
    }
    // No seat is a choice of its own: an empty m_seat marks the "No seat" tile, otherwise the tile
    // of that seat's number.
    for (auto it = m_seatTiles.begin(); it != m_seatTiles.end(); ++it)
        it.value()->setSelected(it.key() == (m_seat ? rest_keys::seat(*m_seat) : rest_keys::seatNone));
    for (auto it = m_courseTiles.begin(); it != m_courseTiles.end(); ++it)
        it.value()->setSelected(it.key() == m_course);

    const std::optional<PickProblem> problem = checkPicks(m_in.options, m_picks, m_combo);
    // A refused tap is reported ahead of a rule still unmet, in the stronger ink, since it answers
    // what the user just did. It does not turn Add off; only an unmet rule does that, below.
    if (m_refusal) {
        m_problem->setText(*m_refusal);
        m_problem->setColorFn([](const QWidget* w) { return t1ui::t1c(w).badInk; });
    } else if (problem) {
        m_problem->setText(problem->message(t1ui::t1IsAr(this)));
        m_problem->setColorFn([](const QWidget* w) { return t1ui::t1c(w).warnInk; });
    } else {
        m_problem->setText(QString());
    }
    // Hidden when empty, so that it takes no height under the choices.
    m_problem->setVisible(!m_problem->text().isEmpty());

    m_qtyText->setText(t1ui::t1Format(this).shape(QString::number(m_qty)));
    // The visible text is a bare number; its accessible text says what the number counts, such as
    // "Quantity 3".
    t1ui::T1A11y::set(m_qtyText, QAccessible::StaticText,
                      t1ui::t1TrFill(this, QStringLiteral("الكمية {0}"), QStringLiteral("Quantity {0}"),
                                     {t1ui::t1Format(this).shape(QString::number(m_qty))}, {QString::number(m_qty)}));
    m_plus->setEnabled(m_qty < kMaxQty);
    m_minus->setEnabled(m_qty > 1);
    const QString amount = shownAmount().toFixed(2);
    m_add->setLabel(t1ui::t1TrFill(this, QStringLiteral("أضف للطلب · {0}"), QStringLiteral("Add to order · {0}"),
                                   {t1ui::t1Format(this).shape(amount)}, {amount}));
    m_add->setEnabled(!problem);
}

// The sheet is a child of context and can be destroyed with it during the wait, so it is held by a
// guarded pointer and tested after the co_await. context itself is not used after that point.
QCoro::Task<std::optional<ItemChoice>> modifiersSheet(QWidget* context, ModifiersInput input)
{
    QPointer<ModifiersSheet> sheet = new ModifiersSheet(std::move(input), context);
    const int result = co_await openAndWait(sheet);
    std::optional<ItemChoice> out;
    // The choice is copied out before the sheet is let go, because the note lives in its field.
    // deleteLater() leaves the deletion to the event loop, so the dialog is not destroyed within a
    // call of its own that may have resumed this coroutine.
    if (sheet && result == QDialog::Accepted)
        out = sheet->choice();
    if (sheet)
        sheet->deleteLater();
    co_return out;
}

} // namespace pos
