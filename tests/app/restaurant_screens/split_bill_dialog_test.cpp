/*
 * Tests how a restaurant bill is divided, first as plain arithmetic and then through the dialog.
 * The SplitPreviewTest cases call splitPreview and splitGroups on orders built in memory. The
 * SplitBillDialogTest cases open the dialog over the fixture's window, tap controls by key and
 * read the preview cards back as text. Cases whose split has to reach the back office start from
 * sentOrder(), because the request names the order and its lines by back-office ids. open()
 * returns a task that is still running, so each dialog test first ends the dialog and then awaits
 * the task for the new orders or an empty result.
 */
#include "restaurant_screen_fixture.h"
#include "fit_check.h"

#include "restaurant_screens/order_actions.h"
#include "restaurant_screens/rest_keys.h"
#include "restaurant_screens/rest_tile.h"
#include "restaurant_screens/split_bill_dialog.h"

#include "t1_ui/pos/t1_numpad.h"

#include <QKeyEvent>

#include "choice_roles.h"
#include "screen_walk.h"

#include <gtest/gtest.h>

namespace pos::test {
namespace {

// The quantity is one, so the unit price and the line total are the same amount. No back-office id
// is set, which is enough for a preview but not for a request that names lines by id.
RestItem line(const char* key, const char* amount, std::optional<int> seat, const char* nameEn = nullptr)
{
    RestItem i;
    i.key = QString::fromLatin1(key);
    i.productId = QStringLiteral("p-") + i.key;
    i.nameAr = QStringLiteral("صنف ") + i.key;
    // Without an English name the line has only its Arabic one.
    if (nameEn)
        i.nameEn = QString::fromLatin1(nameEn);
    i.qty = Dec::one();
    i.unitPrice = Dec::parse(amount);
    i.lineTotal = Dec::parse(amount);
    i.seat = seat;
    i.status = QStringLiteral("fired");
    return i;
}

// 100.00: k1 40.00 on seat 1, k2 35.00 on seat 2, k3 25.00 without a seat,
// and a voided line that counts for nothing.
RestOrder hundred()
{
    RestOrder o;
    o.localId = QStringLiteral("L1");
    o.number = QStringLiteral("17");
    o.items = {line("k1", "40", 1, "Burger"), line("k2", "35", 2, "Pasta"), line("k3", "25", std::nullopt, "Salad")};
    // The void line sits on seat 1 on purpose: if it were counted, that seat would come to 49.00
    // instead of 40.00 and the total to 109.00.
    RestItem gone = line("k4", "9", 1);
    gone.status = QStringLiteral("void");
    o.items.push_back(gone);
    return o;
}

// One line and no fees, so the order total is exactly the given amount.
RestOrder withTotal(const char* amount)
{
    RestOrder o;
    o.localId = QStringLiteral("L2");
    o.items = {line("k1", amount, std::nullopt)};
    return o;
}

// The till's side of a product. For an order that is sent, the back office needs a product row
// with the same id and price, as sentOrder() sets up.
Product dish(const char* id, const char* price)
{
    Product p;
    p.id = QString::fromLatin1(id);
    p.nameAr = QStringLiteral("طبق ") + p.id;
    p.nameEn = QStringLiteral("Dish ") + p.id;
    p.salePrice = QString::fromLatin1(price);
    return p;
}

// Fixed two-decimal text makes the comparison exact to the halala and keeps a failure readable.
std::vector<QString> amounts(const std::vector<SplitPreviewPart>& parts)
{
    std::vector<QString> out;
    for (const SplitPreviewPart& p : parts)
        out.push_back(p.amount.toFixed(2));
    return out;
}

// Each row gives an order, a choice, and the parts expected from them. An empty result is how
// splitPreview says that a choice yields no valid split, so refused rows expect both lists to be
// empty.
TEST(SplitPreviewTest, PartsByModeAddUpOrAreRefused)
{
    using Kind = SplitPreviewPart::Kind;
    struct Case {
        const char* name;
        RestOrder order;
        SplitChoice choice;
        std::vector<QString> amounts; // empty: nothing to preview
        std::vector<Kind> kinds;
    };
    // Sets only the mode. The "equal_two" row relies on this, since it takes its two parts from
    // the default of SplitChoice.
    const auto choice = [](const char* mode) {
        SplitChoice c;
        c.mode = QString::fromLatin1(mode);
        return c;
    };
    SplitChoice three = choice("equal");
    three.parts = 3;
    // All the live lines fall into group 1, leaving no rest to form a second part, so nothing is
    // split.
    SplitChoice allInOne = choice("items");
    allInOne.groups = {{QStringLiteral("k1"), 1}, {QStringLiteral("k2"), 1}, {QStringLiteral("k3"), 1}};
    // Only k2 is assigned. Its group gives 35.00, and the lines in no group, k1 and k3, make the
    // last part: 40 + 25 = 65.00.
    SplitChoice oneMoved = choice("items");
    oneMoved.groups = {{QStringLiteral("k2"), 2}};
    // Groups 1 and 3 are used and 2 is skipped. The parts come in ascending group order and are
    // numbered without gaps: k1 40.00 is part 1, k3 25.00 is part 2, and the unassigned k2 35.00
    // is part 3.
    SplitChoice numbered = choice("items");
    numbered.groups = {{QStringLiteral("k3"), 3}, {QStringLiteral("k1"), 1}};
    // Against a total of 80 these leave 80 - 30 - 20 = 30.00, which becomes a third part.
    SplitChoice thirtyTwenty = choice("amount");
    thirtyTwenty.amounts = {Dec::parse("30"), Dec::parse("20")};
    // 30 + 50 uses up the total of 80, so no part of 0.00 may be added for the rest.
    SplitChoice exact = choice("amount");
    exact.amounts = {Dec::parse("30"), Dec::parse("50")};
    // 60 + 30 = 90 is more than the total of 80, so the whole choice is refused instead of the
    // last amount being cut down.
    SplitChoice above = choice("amount");
    above.amounts = {Dec::parse("60"), Dec::parse("30")};
    // 0.004 is above zero but rounds to 0.00 at two decimals, so it cannot stand as a part.
    SplitChoice belowHalala = choice("amount");
    belowHalala.amounts = {Dec::parse("0.004")};
    // With every line on seat 4 there is a single part, which is no split.
    RestOrder oneSeat = hundred();
    for (RestItem& i : oneSeat.items)
        i.seat = 4;
    // With no seats at all, the lines without a seat would be the only part, so this is refused as
    // well.
    RestOrder noSeats = hundred();
    for (RestItem& i : noSeats.items)
        i.seat.reset();

    const Case cases[] = {
        {"equal_three", hundred(), three, {"33.34", "33.33", "33.33"}, {Kind::guest, Kind::guest, Kind::guest}},
        {"equal_two", hundred(), choice("equal"), {"50.00", "50.00"}, {Kind::guest, Kind::guest}},
        {"items_all_in_one_group", hundred(), allInOne, {}, {}},
        {"items_nothing_grouped", hundred(), choice("items"), {}, {}},
        {"items_one_moved_then_the_rest", hundred(), oneMoved, {"35.00", "65.00"}, {Kind::part, Kind::part}},
        {"items_groups_ascending_then_the_rest", hundred(), numbered, {"40.00", "25.00", "35.00"},
         {Kind::part, Kind::part, Kind::part}},
        {"seat_each_then_no_seat", hundred(), choice("seat"), {"40.00", "35.00", "25.00"},
         {Kind::seat, Kind::seat, Kind::noSeat}},
        {"seat_all_on_one", oneSeat, choice("seat"), {}, {}},
        {"seat_none_has_one", noSeats, choice("seat"), {}, {}},
        {"amount_rest_as_last_part", withTotal("80"), thirtyTwenty, {"30.00", "20.00", "30.00"},
         {Kind::part, Kind::part, Kind::part}},
        {"amount_exactly_the_total", withTotal("80"), exact, {"30.00", "50.00"}, {Kind::part, Kind::part}},
        {"amount_above_the_total", withTotal("80"), above, {}, {}},
        {"amount_below_a_halala", withTotal("80"), belowHalala, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SplitPreviewPart> parts = splitPreview(c.order, c.choice);
        EXPECT_EQ(amounts(parts), c.amounts);
        std::vector<Kind> kinds;
        for (const SplitPreviewPart& p : parts)
            kinds.push_back(p.kind);
        EXPECT_EQ(kinds, c.kinds);
        // In the other modes the number is the position counted from 1. Seat parts are left out
        // because their number is the seat's own. The size test comes first in the condition, so
        // parts[0] is not read when the preview is empty.
        for (std::size_t i = 0; i < parts.size() && parts[0].kind != Kind::seat; ++i)
            EXPECT_EQ(parts[i].number, int(i) + 1);
    }
}

// The lines come to 100.01, ten percent service rounds to 10.00, and delivery adds 5.00, which
// gives 115.01. The total does not divide evenly by the lines, so rounding each share on its own
// could lose or gain a halala. The sum is therefore compared with the order total.
TEST(SplitPreviewTest, FeesAreSharedOverSeatAndItemPartsAndTheTotalHolds)
{
    RestOrder o;
    o.localId = QStringLiteral("F");
    o.items = {line("a", "60.01", 1), line("b", "39.99", 2), line("c", "0.01", 1)};
    o.serviceChargePct = Dec::parse("10");
    o.deliveryFee = Dec::parse("5");
    ASSERT_EQ(o.total().toFixed(2), QStringLiteral("115.01"));
    SplitChoice bySeat;
    bySeat.mode = QStringLiteral("seat");
    SplitChoice byItems;
    byItems.mode = QStringLiteral("items");
    byItems.groups = {{QStringLiteral("b"), 1}};
    // Line b is alone in its part in both modes: on seat 2, which is listed second, and in group
    // 1, which is listed first.
    for (const SplitChoice& choice : {bySeat, byItems}) {
        SCOPED_TRACE(choice.mode.toStdString());
        const std::vector<SplitPreviewPart> parts = splitPreview(o, choice);
        ASSERT_EQ(parts.size(), 2u);
        Dec sum = Dec::zero();
        for (const SplitPreviewPart& p : parts)
            sum += p.amount;
        EXPECT_EQ(sum.toFixed(2), o.total().toFixed(2));
        // 39.99 of 100.01 carries its share of the 15.00 in fees (6.00 rounded).
        const SplitPreviewPart& b = choice.mode == u"seat" ? parts[1] : parts[0];
        EXPECT_EQ(b.amount.toFixed(2), QStringLiteral("45.99"));
    }
}

// The equal and amount modes divide what the guests pay: the total with its
// service charge and delivery fee, not the lines alone.
TEST(SplitPreviewTest, EqualAndAmountPartsDivideTheTotalWithItsFees)
{
    RestOrder o;
    o.localId = QStringLiteral("F");
    o.items = {line("a", "60", 1), line("b", "40", 2)};
    o.serviceChargePct = Dec::parse("10");
    o.deliveryFee = Dec::parse("5.01");
    // 100 for the lines, 10 for service and 5.01 for delivery. Dividing the lines alone would give
    // 33.34 for the first of three guests.
    ASSERT_EQ(o.total().toFixed(2), QStringLiteral("115.01"));
    SplitChoice equal;
    equal.mode = QStringLiteral("equal");
    equal.parts = 3;
    // 115.01 divided by three and cut to the halala is 38.33. Three of those make 114.99, and the
    // missing 0.02 goes to the first part.
    EXPECT_EQ(amounts(splitPreview(o, equal)), (std::vector<QString>{"38.35", "38.33", "38.33"}));
    SplitChoice amount;
    amount.mode = QStringLiteral("amount");
    amount.amounts = {Dec::parse("100")};
    // The fees are part of the rest: 115.01 - 100 = 15.01.
    EXPECT_EQ(amounts(splitPreview(o, amount)), (std::vector<QString>{"100.00", "15.01"}));
}

// Group number 2 is the only one left with live lines, and it is returned as the first entry: the
// result holds just the line keys and drops the numbers and the empty groups.
TEST(SplitPreviewTest, OnlyTheFormedGroupsAreListedInItemOrder)
{
    const RestOrder o = hundred();
    const std::map<QString, int> groups = {{QStringLiteral("k3"), 2}, {QStringLiteral("k1"), 2}, {QStringLiteral("k4"), 1}};
    // k4 is void: it forms no group; k2 was never assigned.
    EXPECT_EQ(splitGroups(o, groups), (std::vector<QStringList>{{QStringLiteral("k1"), QStringLiteral("k3")}}));
}

// Drives the dialog the way a cashier does. The helpers that read the screen call settle() first,
// so a test can look straight after a tap.
class SplitBillDialogTest : public RestaurantScreenFixture {
protected:
    QCoro::Task<std::optional<std::vector<RestOrder>>> open(RestOrder order)
    {
        // The task is started here and stays pending while the dialog is up. Awaiting it at this
        // point would block, because nobody has pressed anything yet. EXPECT is used because a
        // gtest ASSERT cannot return from a function that has a result.
        auto task = splitDialog(root.get(), std::move(order));
        EXPECT_TRUE(waitFor([&] { return dialog() != nullptr; }));
        settle();
        return task;
    }

    SplitBillDialog* dialog() { return dialogNamed<SplitBillDialog>(rest_keys::splitDialog); }

    // "label=amount" of each card of the preview.
    QStringList preview()
    {
        settle();
        QStringList out;
        // Stops at the first card that is missing or hidden, so a card hidden after the number of
        // parts went down is not counted.
        for (int i = 0; QWidget* card = find(rest_keys::splitPart(i)); ++i) {
            if (!card->isVisibleTo(dialog()))
                break;
            out << find<t1ui::T1Text>(rest_keys::splitPart(i) + QStringLiteral("-label"))->text() + QLatin1Char('=')
                       + find<t1ui::T1Amount>(rest_keys::splitPart(i) + QStringLiteral("-amount"))->amount();
        }
        return out;
    }

    // False both for a control that does not exist and for one that is hidden in the current mode.
    // Tests that care about the difference use find().
    bool shown(const QString& key)
    {
        settle();
        QWidget* w = find(key);
        return w && w->isVisibleTo(dialog());
    }

    // A picture once the dialog has followed its content.
    void snap(const QString& name)
    {
        settle();
        settle();
        pictureOf(dialog(), name);
    }

    bool chosen(const QString& key) { return find<RestTile>(key)->isSelected(); }

    // Types an amount into "Add an amount"; none: cancels the prompt.
    void addAmount(std::optional<QString> keys, const QString& expectedTitle = {})
    {
        // An ASSERT that fails in here leaves only this helper. The calling test goes on and fails
        // on its next expectation.
        ASSERT_TRUE(tap(rest_keys::splitAddAmount));
        ASSERT_TRUE(waitFor([&] { return dialogNamed(QStringLiteral("number-dialog")) != nullptr; }));
        auto* prompt = dialogNamed<t1ui::T1Dialog>(QStringLiteral("number-dialog"));
        if (!expectedTitle.isEmpty()) {
            EXPECT_EQ(prompt->title(), expectedTitle);
        }
        if (!keys) {
            ASSERT_TRUE(tap(QStringLiteral("number-cancel")));
        } else {
            auto* pad = prompt->findChild<t1ui::T1Numpad*>(QStringLiteral("number-pad"));
            // The pad is fed one character at a time, so "12.5" is four presses with the point
            // among them.
            for (const QChar key : *keys)
                pad->press(QString(key));
            QCoreApplication::processEvents();
            ASSERT_TRUE(tap(QStringLiteral("number-ok")));
        }
        // Waits until the prompt is gone, so that the next addAmount() cannot pick up the old one.
        ASSERT_TRUE(waitFor([&] { return dialogNamed(QStringLiteral("number-dialog")) == nullptr; }));
        settle();
    }

    // Does nothing if the dialog has already ended. While a split is in flight the dialog ignores
    // reject(), so wait until it is no longer busy. The caller still has to await the task.
    void close()
    {
        if (dialog())
            dialog()->reject();
        settle();
    }

    void goOffline()
    {
        // Cutting the connection is not enough by itself: the tick lets the controller find out,
        // and the last line proves that it did before a test relies on it.
        offline();
        await(controller->tick());
        ASSERT_FALSE(controller->online());
    }

    // An order the back office knows: three demo products sent to the kitchen,
    // priced there as on the till.
    RestOrder sentOrder()
    {
        // `o` is a copy taken before the items are added, so the finished order is read back from
        // the controller by its local id. By then it carries the back-office id of the order and
        // of each line, which the split requests and their expectations use.
        RestOrder o = rest->newOrder(OrderType::dineIn);
        for (const char* id : {"p-juice", "p-water", "p-coffee"}) {
            office.state().sync.putRow(QStringLiteral("products"),
                                       Json{{"id", id}, {"name_ar", "طبق"}, {"sale_price", "10"}, {"active", true}});
            rest->addItem(o.localId, dish(id, "10"), 1, std::nullopt);
        }
        // send() and then flush() are both awaited before the order is read back, since the ids
        // come from the back office.
        await(rest->send(o.localId));
        await(rest->flush());
        const std::optional<RestOrder> sent = rest->byLocal(o.localId);
        EXPECT_TRUE(sent && sent->id);
        for (const RestItem& i : sent->items)
            EXPECT_TRUE(i.id) << i.key.toStdString();
        return *sent;
    }

    // The order must have its back-office id already, as orders from sentOrder() do.
    QString splitPath(const RestOrder& o) { return QStringLiteral("/v1/orders/") + *o.id + QStringLiteral("/split"); }
};

// The dialog opens in equal mode with two parts, the lower limit, so minus starts disabled. At 20
// plus is disabled in the same way.
TEST_F(SplitBillDialogTest, EqualPartsFollowTheStepperBetweenTwoAndTwenty)
{
    setLanguage(QStringLiteral("en"));
    auto task = open(hundred());
    EXPECT_EQ(dialog()->title(), QStringLiteral("Split the bill · order #17"));
    EXPECT_EQ(preview(), (QStringList{"Guest 1=50.00", "Guest 2=50.00"}));
    EXPECT_EQ(textOf(rest_keys::splitParts), QStringLiteral("2"));
    EXPECT_FALSE(enabled(rest_keys::splitMinus));
    EXPECT_TRUE(enabled(rest_keys::splitConfirm));
    EXPECT_FALSE(shown(rest_keys::splitOffline));
    EXPECT_FALSE(shown(rest_keys::splitError));
    EXPECT_EQ(textOf(rest_keys::splitNote),
              QStringLiteral("Each part is its own bill; the parts add up to the order total to the halala (the leftover "
                             "halala on the first part)."));
    ASSERT_TRUE(tap(rest_keys::splitPlus));
    EXPECT_EQ(preview(), (QStringList{"Guest 1=33.34", "Guest 2=33.33", "Guest 3=33.33"}));
    snap(QStringLiteral("split-equal-en"));
    // Three parts are showing, so 17 taps reach the limit of 20.
    for (int i = 3; i < 20; ++i)
        ASSERT_TRUE(tap(rest_keys::splitPlus));
    EXPECT_EQ(textOf(rest_keys::splitParts), QStringLiteral("20"));
    EXPECT_FALSE(enabled(rest_keys::splitPlus));
    EXPECT_EQ(preview().size(), 20);
    for (int i = 20; i > 2; --i)
        ASSERT_TRUE(tap(rest_keys::splitMinus));
    EXPECT_EQ(dialog()->choice().parts, 2);
    EXPECT_FALSE(enabled(rest_keys::splitMinus));
    EXPECT_TRUE(arabicTexts(dialog(), {QStringLiteral("split-item-")}).isEmpty())
        << arabicTexts(dialog()).join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(tap(rest_keys::splitBack));
    // An empty result means that the dialog was closed without making a split.
    EXPECT_FALSE(await(std::move(task)));
}

TEST_F(SplitBillDialogTest, ByItemsTheChipsFormGroupsAndTheUntouchedItemsComeLast)
{
    setLanguage(QStringLiteral("en"));
    auto task = open(hundred());
    ASSERT_TRUE(tap(rest_keys::splitMode(QStringLiteral("items"))));
    EXPECT_TRUE(shown(rest_keys::splitItem(QStringLiteral("k1"), 3)));
    EXPECT_FALSE(find(rest_keys::splitItem(QStringLiteral("k4"), 1))) << "a void line is no part of the split";
    EXPECT_FALSE(shown(rest_keys::splitPlus));
    EXPECT_EQ(textOf(QStringLiteral("split-item-name-k2")), QStringLiteral("1 × Pasta"));
    // With nothing assigned there are no parts at all, so Split is disabled until at least two
    // parts exist.
    EXPECT_TRUE(preview().isEmpty());
    EXPECT_FALSE(enabled(rest_keys::splitConfirm));

    ASSERT_TRUE(tap(rest_keys::splitItem(QStringLiteral("k2"), 2)));
    EXPECT_TRUE(chosen(rest_keys::splitItem(QStringLiteral("k2"), 2)));
    EXPECT_FALSE(chosen(rest_keys::splitItem(QStringLiteral("k2"), 1)));
    // The cards are numbered by position: the line on chip 2 is shown as part 1, because group 1
    // has no lines.
    EXPECT_EQ(preview(), (QStringList{"Part 1=35.00", "Part 2=65.00"}));
    EXPECT_TRUE(enabled(rest_keys::splitConfirm));
    // Tapping the chosen chip keeps the item where it is.
    ASSERT_TRUE(tap(rest_keys::splitItem(QStringLiteral("k2"), 2)));
    EXPECT_TRUE(chosen(rest_keys::splitItem(QStringLiteral("k2"), 2)));

    for (const char* key : {"k1", "k2", "k3"})
        ASSERT_TRUE(tap(rest_keys::splitItem(QString::fromLatin1(key), 1)));
    EXPECT_TRUE(preview().isEmpty()) << "one group only";
    EXPECT_FALSE(enabled(rest_keys::splitConfirm));
    // Moving k3 out of the common group leaves k1 and k2 there, 40 + 35 = 75.00, and makes 25.00 a
    // second part.
    ASSERT_TRUE(tap(rest_keys::splitItem(QStringLiteral("k3"), 3)));
    EXPECT_EQ(preview(), (QStringList{"Part 1=75.00", "Part 2=25.00"}));
    snap(QStringLiteral("split-items-en"));

    // Changing the mode keeps every input.
    ASSERT_TRUE(tap(rest_keys::splitMode(QStringLiteral("equal"))));
    ASSERT_TRUE(tap(rest_keys::splitPlus));
    ASSERT_TRUE(tap(rest_keys::splitMode(QStringLiteral("items"))));
    EXPECT_TRUE(chosen(rest_keys::splitItem(QStringLiteral("k3"), 3)));
    EXPECT_EQ(preview(), (QStringList{"Part 1=75.00", "Part 2=25.00"}));
    // The third guest was added before the mode changed to items and back, so three cards show
    // that the equal mode kept its own count too.
    ASSERT_TRUE(tap(rest_keys::splitMode(QStringLiteral("equal"))));
    EXPECT_EQ(preview().size(), 3);
    close();
    EXPECT_FALSE(await(std::move(task)));
}

TEST_F(SplitBillDialogTest, BySeatEachSeatThenTheItemsWithout)
{
    setLanguage(QStringLiteral("en"));
    auto task = open(hundred());
    ASSERT_TRUE(tap(rest_keys::splitMode(QStringLiteral("seat"))));
    EXPECT_EQ(preview(), (QStringList{"Seat 1=40.00", "Seat 2=35.00", "No seat=25.00"}));
    EXPECT_FALSE(shown(rest_keys::splitAddAmount));
    EXPECT_FALSE(shown(rest_keys::splitPlus));
    close();
    // Ends the first dialog completely before the next one opens. Both orders have the same local
    // id, and an order that is still held opens no second dialog.
    await(std::move(task));

    RestOrder same = hundred();
    // Every line gets seat 2, so there is one part only and Split must stay disabled.
    for (RestItem& i : same.items)
        i.seat = 2;
    setLanguage(QStringLiteral("ar"));
    auto again = open(same);
    ASSERT_TRUE(tap(rest_keys::splitMode(QStringLiteral("seat"))));
    EXPECT_TRUE(preview().isEmpty());
    EXPECT_FALSE(enabled(rest_keys::splitConfirm));
    close();
    await(std::move(again));
}

TEST_F(SplitBillDialogTest, ByAmountChipsAreAddedAboveZeroAndRemovedOneByOne)
{
    setLanguage(QStringLiteral("en"));
    auto task = open(hundred());
    ASSERT_TRUE(tap(rest_keys::splitMode(QStringLiteral("amount"))));
    // With no amounts yet, the whole bill is shown as the rest. A single part is not a split, so
    // Split stays disabled although a card is visible.
    EXPECT_EQ(preview(), (QStringList{"Part 1=100.00"}));
    EXPECT_FALSE(enabled(rest_keys::splitConfirm));
    addAmount(QStringLiteral("30"), QStringLiteral("Amount of part 1"));
    addAmount(QStringLiteral("20"), QStringLiteral("Amount of part 2"));
    // Zero is confirmed with OK and the next prompt is cancelled. Neither may add an amount, which
    // is why the list below still holds just 30 and 20.
    addAmount(QStringLiteral("0"));
    addAmount(std::nullopt);
    EXPECT_EQ(dialog()->choice().amounts, (std::vector<Dec>{Dec::parse("30"), Dec::parse("20")}));
    EXPECT_TRUE(shown(rest_keys::splitAmount(1)));
    EXPECT_FALSE(find(rest_keys::splitAmount(2)));
    // The last card is not entered by anyone: it is 100 - 30 - 20 = 50.00.
    EXPECT_EQ(preview(), (QStringList{"Part 1=30.00", "Part 2=20.00", "Part 3=50.00"}));
    EXPECT_TRUE(enabled(rest_keys::splitConfirm));
    addAmount(QStringLiteral("12.5"));
    snap(QStringLiteral("split-amount-en"));
    // Removing the first of 30, 20 and 12.5 moves the others up by one, and the rest grows to 100
    // - 32.50 = 67.50.
    ASSERT_TRUE(tap(rest_keys::splitAmountRemove(0)));
    settle();
    EXPECT_EQ(dialog()->choice().amounts, (std::vector<Dec>{Dec::parse("20"), Dec::parse("12.5")}));
    EXPECT_EQ(preview(), (QStringList{"Part 1=20.00", "Part 2=12.50", "Part 3=67.50"}));
    // 20 + 12.5 + 90 = 122.50 is above the total of 100, so the cards disappear instead of showing
    // a negative rest.
    addAmount(QStringLiteral("90"));
    EXPECT_TRUE(preview().isEmpty()) << "amounts above the total";
    EXPECT_FALSE(enabled(rest_keys::splitConfirm));
    close();
    await(std::move(task));
}

TEST_F(SplitBillDialogTest, OfflineTheSplitCanBeExploredButNotMade)
{
    goOffline();
    auto task = open(hundred());
    EXPECT_TRUE(shown(rest_keys::splitOffline));
    // The preview is worked out from the order on the device, so it needs no connection. Only
    // making the split does.
    EXPECT_EQ(preview().size(), 2);
    EXPECT_FALSE(enabled(rest_keys::splitConfirm));
    EXPECT_EQ(textOf(rest_keys::splitOffline), QStringLiteral("تقسيم الحساب لفواتير مستقلة يحتاج اتصال بالخادم."));
    snap(QStringLiteral("split-offline-ar"));
    // The same dialog stays open while the connection returns, so it has to follow the
    // controller's state and not just read it on opening.
    online();
    await(controller->tick());
    settle();
    EXPECT_FALSE(shown(rest_keys::splitOffline));
    EXPECT_TRUE(enabled(rest_keys::splitConfirm));
    close();
    await(std::move(task));
}

TEST_F(SplitBillDialogTest, ArabicDialogPictures)
{
    // No language is set here: the fixture starts in Arabic.
    auto task = open(hundred());
    EXPECT_EQ(dialog()->title(), QStringLiteral("تقسيم الحساب · طلب #17"));
    EXPECT_EQ(preview(), (QStringList{"الضيف 1=50.00", "الضيف 2=50.00"}));
    snap(QStringLiteral("split-equal-ar"));
    ASSERT_TRUE(tap(rest_keys::splitMode(QStringLiteral("items"))));
    ASSERT_TRUE(tap(rest_keys::splitItem(QStringLiteral("k2"), 2)));
    EXPECT_EQ(preview(), (QStringList{"الجزء 1=35.00", "الجزء 2=65.00"}));
    EXPECT_EQ(textOf(QStringLiteral("split-item-name-k2")), QStringLiteral("1 × صنف k2"));
    snap(QStringLiteral("split-items-ar"));
    ASSERT_TRUE(tap(rest_keys::splitMode(QStringLiteral("seat"))));
    EXPECT_EQ(preview(), (QStringList{"مقعد 1=40.00", "مقعد 2=35.00", "بدون مقعد=25.00"}));
    ASSERT_TRUE(tap(rest_keys::splitMode(QStringLiteral("amount"))));
    addAmount(QStringLiteral("30"), QStringLiteral("مبلغ الجزء 1"));
    snap(QStringLiteral("split-amount-ar"));
    close();
    await(std::move(task));
}

// Follows one split from the chips to the request and back. The first and third lines are assigned
// and the second is left alone, so two groups are sent but three bills come back.
TEST_F(SplitBillDialogTest, SplittingByItemsSendsOnlyTheGroupsFormedAndReturnsTheNewOrders)
{
    const RestOrder order = sentOrder();
    setLanguage(QStringLiteral("en"));
    auto task = open(order);
    ASSERT_TRUE(tap(rest_keys::splitMode(QStringLiteral("items"))));
    ASSERT_TRUE(tap(rest_keys::splitItem(order.items[0].key, 1)));
    ASSERT_TRUE(tap(rest_keys::splitItem(order.items[2].key, 2)));
    EXPECT_EQ(preview().size(), 3) << "the untouched item is the last part";
    ASSERT_TRUE(tap(rest_keys::splitConfirm));
    const std::optional<std::vector<RestOrder>> made = await(std::move(task));
    ASSERT_TRUE(made);
    // The back office keeps the lines in no group as a part of their own.
    EXPECT_EQ(made->size(), 3u);
    const QList<FakeRequest> posts = office.requestsTo(splitPath(order));
    ASSERT_EQ(posts.size(), 1);
    const Json body = posts.last().json();
    EXPECT_EQ(body["by"], "items");
    // The inputs of the other modes must stay out of the body, even though the dialog keeps them.
    EXPECT_FALSE(body.contains("parts"));
    EXPECT_FALSE(body.contains("amounts"));
    Json expected = Json::array();
    // Groups name lines by back-office id, while the chips are keyed by the line's local key.
    expected.push_back(Json::array({utf8(*order.items[0].id)}));
    expected.push_back(Json::array({utf8(*order.items[2].id)}));
    EXPECT_EQ(body["groups"], expected);
    // The split order itself is now billed, and each new part must be in the controller's own
    // store, not only in the returned list.
    EXPECT_EQ(rest->byLocal(order.localId)->status, u"billed");
    for (const RestOrder& part : *made)
        EXPECT_TRUE(rest->byLocal(part.localId));
}

TEST_F(SplitBillDialogTest, ARefusedSplitKeepsTheDialogAndItsInputsUntilTheNextTry)
{
    const RestOrder order = sentOrder();
    setLanguage(QStringLiteral("en"));
    auto task = open(order);
    ASSERT_TRUE(tap(rest_keys::splitPlus));
    // Only the first request gets this answer. The second try is handled by the fake back office
    // in its usual way and succeeds.
    office.scriptOnce(splitPath(order), FakeReply::error(409, QStringLiteral("order.split_invalid"),
                                                         QStringLiteral("لا يمكن التقسيم."),
                                                         QStringLiteral("The order cannot be split.")));
    ASSERT_TRUE(tap(rest_keys::splitConfirm));
    EXPECT_TRUE(dialog()->busy());
    EXPECT_FALSE(enabled(rest_keys::splitConfirm)) << "one request at a time";
    // The preview keeps following the inputs; the request keeps what was pressed.
    ASSERT_TRUE(tap(rest_keys::splitPlus));
    EXPECT_EQ(dialog()->choice().parts, 4);
    ASSERT_TRUE(waitFor([&] { return !dialog()->busy(); }));
    // Three parts were chosen when Split was pressed. The tap to four came while the request was
    // in flight, so it shows in the preview but not in this request.
    EXPECT_EQ(office.requestsTo(splitPath(order)).last().json(), (Json{{"by", "equal"}, {"parts", 3}}));
    EXPECT_TRUE(shown(rest_keys::splitError));
    EXPECT_EQ(textOf(rest_keys::splitError), QStringLiteral("The order cannot be split."));
    EXPECT_EQ(dialog()->choice().parts, 4);
    EXPECT_EQ(preview().size(), 4);
    snap(QStringLiteral("split-error-en"));

    ASSERT_TRUE(tap(rest_keys::splitConfirm));
    EXPECT_FALSE(shown(rest_keys::splitError)) << "cleared by the next try";
    const std::optional<std::vector<RestOrder>> made = await(std::move(task));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->size(), 4u);
    // The second try sends the inputs as they stand now, four parts, without opening the dialog
    // again.
    EXPECT_EQ(office.requestsTo(splitPath(order)).last().json(), (Json{{"by", "equal"}, {"parts", 4}}));
    EXPECT_EQ(office.requestsTo(splitPath(order)).size(), 2);
}

// Closing while the split is in flight would drop the bills it makes and
// free the order for a second split: Back, the close button and Escape wait
// for the answer.
TEST_F(SplitBillDialogTest, WhileSplittingTheDialogCannotBeClosed)
{
    const RestOrder order = sentOrder();
    setLanguage(QStringLiteral("en"));
    auto task = open(order);
    office.script(splitPath(order), FakeReply::hanging());
    // The back office stays silent until the test lets the network give up,
    // however slowly the machine runs the checks below.
    client.setTimeout(std::chrono::minutes(10));
    ASSERT_TRUE(tap(rest_keys::splitConfirm));
    // Makes sure the request has reached the back office, so the attempts to close below really
    // happen in flight.
    ASSERT_TRUE(waitFor([&] { return office.requestsTo(splitPath(order)).size() == 1; }));
    ASSERT_TRUE(dialog()->busy());
    EXPECT_FALSE(enabled(rest_keys::splitBack));
    ASSERT_NE(dialog()->closeButton(), nullptr);
    EXPECT_FALSE(dialog()->closeButton()->isEnabled());
    // Three separate ways to close are tried: a direct reject, the Escape key and closing the
    // window. The dialog must outlast them all and the task must stay pending.
    dialog()->reject();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog(), &escape);
    dialog()->close();
    settle();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_FALSE(task.isReady());
    EXPECT_TRUE(OrderStepHold::held(root.get(), order.localId));
    // The controller keeps the order from a second split meanwhile.
    EXPECT_EQ(refusal(rest->split(order.localId, QStringLiteral("equal"), 2)).code(), u"pos.split_in_progress");
    EXPECT_EQ(office.requestsTo(splitPath(order)).size(), 1);
    // No answer ever comes: the request ends, the dialog says so and can be
    // closed; the order is free again.
    office.dropHanging();
    ASSERT_TRUE(waitFor([&] { return dialog() && !dialog()->busy(); }));
    EXPECT_TRUE(shown(rest_keys::splitError));
    EXPECT_TRUE(enabled(rest_keys::splitBack));
    close();
    EXPECT_FALSE(await(std::move(task)));
    // The hold on the order lasts as long as the dialog's task, so it is looked at only after the
    // task has been awaited.
    EXPECT_FALSE(OrderStepHold::held(root.get(), order.localId));
}

// The order is never sent, so it has no back-office id to split by. The dialog still offers Split,
// and the refusal arrives as an error inside it, leaving it open until it is closed by hand.
TEST_F(SplitBillDialogTest, AnOrderOnlyOnTheDeviceIsRefusedWithTheServerNeeded)
{
    RestOrder local = rest->newOrder(OrderType::takeaway);
    rest->addItem(local.localId, dish("p-juice", "7.25"), 1, std::nullopt);
    rest->addItem(local.localId, dish("p-bread", "3"), 1, std::nullopt);
    setLanguage(QStringLiteral("en"));
    auto task = open(*rest->byLocal(local.localId));
    ASSERT_TRUE(tap(rest_keys::splitConfirm));
    ASSERT_TRUE(waitFor([&] { return dialog() && !dialog()->busy(); }));
    EXPECT_TRUE(shown(rest_keys::splitError));
    EXPECT_FALSE(textOf(rest_keys::splitError).isEmpty());
    EXPECT_TRUE(dialog()->isVisible());
    close();
    EXPECT_FALSE(await(std::move(task)));
}

TEST_F(SplitBillDialogTest, ASecondSplitOfTheSameOrderOpensNothingWhileTheFirstIsOpen)
{
    auto first = open(hundred());
    auto second = splitDialog(root.get(), hundred());
    // The refused call is finished at once with an empty result, so its caller does not wait for
    // the first dialog.
    EXPECT_TRUE(second.isReady());
    EXPECT_FALSE(await(std::move(second)));
    int dialogs = 0;
    for (QDialog* d : root->findChildren<QDialog*>())
        dialogs += d->objectName() == rest_keys::splitDialog && d->isVisible() ? 1 : 0;
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(OrderStepHold::held(root.get(), QStringLiteral("L1")));
    close();
    await(std::move(first));
    EXPECT_FALSE(OrderStepHold::held(root.get(), QStringLiteral("L1")));
    // Free again once the first has ended.
    auto third = open(hundred());
    EXPECT_NE(dialog(), nullptr);
    close();
    await(std::move(third));
}

// At the till's own window sizes, in both languages, the modes, each mode's
// controls, Back and Split are in view without scrolling.
TEST_F(SplitBillDialogTest, EveryModeFitsTheTillsWindows)
{
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        for (const QSize size : tillWindowSizes()) {
            SCOPED_TRACE((language + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            setLanguage(language);
            root->resize(size);
            auto task = open(hundred());
            const QStringList always{rest_keys::splitMode(QStringLiteral("equal")), rest_keys::splitMode(QStringLiteral("items")),
                                     rest_keys::splitMode(QStringLiteral("seat")), rest_keys::splitMode(QStringLiteral("amount")),
                                     rest_keys::splitBack, rest_keys::splitConfirm};
            settle();
            // Equal mode is the one shown on opening, so its two stepper buttons are looked for
            // without a tap.
            EXPECT_TRUE(allWhollyShown(dialog(), QStringList(always) << rest_keys::splitMinus << rest_keys::splitPlus));
            ASSERT_TRUE(tap(rest_keys::splitMode(QStringLiteral("items"))));
            settle();
            EXPECT_TRUE(allWhollyShown(dialog(), QStringList(always) << rest_keys::splitItem(QStringLiteral("k1"), 2)));
            ASSERT_TRUE(tap(rest_keys::splitMode(QStringLiteral("amount"))));
            // An amount is added first, so the button must still fit with a chip beside the other
            // controls.
            addAmount(QStringLiteral("30"));
            settle();
            EXPECT_TRUE(allWhollyShown(dialog(), QStringList(always) << rest_keys::splitAddAmount));
            EXPECT_LE(dialog()->height(), size.height());
            pictureOf(dialog(), QStringLiteral("split_fit_%1_%2").arg(language).arg(size.width()));
            close();
            await(std::move(task));
        }
    }
}

// Run offline so that the offline notice is on screen too. The items and amount modes are given an
// input first, because some of their controls appear only then.
TEST_F(SplitBillDialogTest, EveryModeReadsInEnglishAndEveryControlHasAName)
{
    setLanguage(QStringLiteral("en"));
    goOffline();
    auto task = open(hundred());
    for (const char* mode : {"equal", "items", "seat", "amount"}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(tap(rest_keys::splitMode(QString::fromLatin1(mode))));
        if (QLatin1String(mode) == QLatin1String("items")) {
            ASSERT_TRUE(tap(rest_keys::splitItem(QStringLiteral("k1"), 2)));
        }
        if (QLatin1String(mode) == QLatin1String("amount"))
            addAmount(QStringLiteral("10"));
        settle();
        // Comparing with an empty text makes a failure print the faults themselves.
        EXPECT_EQ(accessibilityFaults(dialog()).join(u'\n').toStdString(), "");
        EXPECT_EQ(arabicTextsShown({}).join(u'\n').toStdString(), "");
    }
    close();
    await(std::move(task));
}

// The control is passed as a lookup and not as a pointer, so it can be found again after each tap.
TEST_F(SplitBillDialogTest, TheWayToSplitIsOneChoiceReadAsRadioButtons)
{
    setLanguage(QStringLiteral("en"));
    auto task = open(hundred());
    EXPECT_EQ(singleChoiceFaultsAsTapped([&] { return dialog()->findChild<t1ui::T1Segmented*>(QStringLiteral("split-mode")); })
                  .join(QLatin1Char('\n'))
                  .toStdString(),
              "");
    close();
    await(std::move(task));
}

} // namespace
} // namespace pos::test
