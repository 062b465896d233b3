// The customer display state and when it is published.
#include "issue_fixture.h"

#include <array>
#include <vector>

using namespace pos;
using namespace pos::test;

namespace {

// The tests change the controller's cart directly and read the result either from displayState()
// or from what the hub has published. Those of the second kind start the hub with
// setDisplayHub(true), because a stopped hub publishes nothing.
class DisplayTest : public IssueFixture {
protected:
    // Numbers arrive as decimal strings and go through Dec::parse, so 0.12345 is never bent by a
    // binary double. The name doubles as the line's key, and a null discount leaves the line's
    // discount untouched.
    void addLine(const char* name, const char* quantity, const char* price, const char* discount = nullptr)
    {
        CartLine line;
        line.key = QString::fromUtf8(name);
        line.nameAr = QString::fromUtf8(name);
        line.quantity = Dec::parse(quantity);
        line.unitPrice = Dec::parse(price);
        if (discount)
            line.discount = Dec::parse(discount);
        controller->cart().addLine(line);
        // The cart was changed without going through the controller, so it has to be told before a
        // test looks at the display.
        controller->cartChanged();
    }
};

TEST_F(DisplayTest, RetailFormLinesAndTotals)
{
    // Of the three ads only the https address may survive: the plain http one and the number 7 are
    // both dropped.
    office.state().extraSettings = Json{{"device",
                                         {{"settings",
                                           {{"displayAds", Json::array({"http://plain.example/a.png", 7, "https://ok.example/b.png"})},
                                            {"loyaltyJoinUrl", "https://join.example"}}}}}};
    // Going online again refreshes the settings.
    controller->networkDown();
    await(controller->tick());
    await(controller->settle());

    // The amounts are 3.00, 2.00, 1.23 (from 1.2345) and 7.50 before the last line's discount,
    // which gives the subtotal 13.73. Less 1.00 that is 12.73, while the total is 12.74, hence the
    // rounding of 0.01.
    addLine("أ", "1.5", "2");
    addLine("ب", "2", "1");
    addLine("ج", "0.12345", "10");
    addLine("د", "3", "2.50", "1.00");
    const Json state = controller->displayState();
    EXPECT_EQ(state["ads"], Json::array({"https://ok.example/b.png"}));
    EXPECT_EQ(state["loyaltyUrl"], "https://join.example");
    EXPECT_EQ(state["seller"], "مقهى تافلو التجريبي");
    EXPECT_FALSE(state.contains("pay"));
    ASSERT_EQ(state["lines"].size(), 4u);
    // Quantities are shown without padding zeros and rounded to four places: 0.12345 becomes
    // 0.1235.
    EXPECT_EQ(state["lines"][0]["qty"], "1.5");
    EXPECT_EQ(state["lines"][1]["qty"], "2");
    EXPECT_EQ(state["lines"][2]["qty"], "0.1235");
    EXPECT_EQ(state["lines"][3]["total"], "6.50");
    EXPECT_EQ(state["discount"], "1.00");
    EXPECT_EQ(state["total"], utf8(controller->cart().totals().doc.payable));
    EXPECT_FALSE(state.contains("qr"));
    // Walking the object keeps its key order, so the comparison below pins the order of the fields
    // as well as which ones exist.
    const std::vector<std::string> keys = [&] {
        std::vector<std::string> k;
        for (auto it = state.begin(); it != state.end(); ++it)
            k.push_back(it.key());
        return k;
    }();
    // With a discount the subtotal follows, and here the halalas the
    // total differs by, for the guest to add it up.
    EXPECT_EQ(keys, (std::vector<std::string>{"ads", "loyaltyUrl", "seller", "lines", "discount", "total", "vat", "subtotal",
                                              "rounding"}));
    EXPECT_EQ(state["subtotal"], "13.73");
    EXPECT_EQ(state["rounding"], "0.01");
    EXPECT_EQ(state["total"], "12.74");
}

// A null subtotal or rounding means the key must be missing. A null discount means the key is
// there and holds null.
struct ShownFiguresCase {
    const char* name;
    std::vector<std::array<const char*, 4>> lines; // name, quantity, price, line discount
    const char* cartDiscount;
    Json subtotal;
    Json discount;
    Json rounding;
    const char* total;
};

// What the guest reads adds up: the lines alone when nothing is taken off,
// else the subtotal less the discount, with the halalas the total differs
// by on a rounding line of their own. A display that knows neither extra
// field still finds every field it knew.
TEST_F(DisplayTest, TheShownFiguresAddUpToTheTotal)
{
    // First case: 3 × 1.50 + 1.25 × 6.00 = 12.00, less 2.40 is 9.60, and the total of 9.59 needs a
    // rounding of -0.01. Last case: 7.50 - 1.00 is exactly 6.50, so no rounding is shown.
    const ShownFiguresCase cases[] = {
        {"discounted_basket", {{"مياه", "3", "1.50", nullptr}, {"طماطم", "1.25", "6.00", nullptr}}, "2.40", "12.00",
         "2.40", "-0.01", "9.59"},
        {"no_discount", {{"مياه", "3", "1.50", nullptr}, {"طماطم", "1.25", "6.00", nullptr}}, nullptr, nullptr,
         nullptr, nullptr, "12.00"},
        {"line_discount", {{"د", "3", "2.50", "1.00"}}, nullptr, "7.50", "1.00", nullptr, "6.50"},
    };
    for (const ShownFiguresCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one controller. The second expects no discount right after one that had
        // 2.40, so clear() must drop the cart discount along with the lines.
        controller->cart().clear();
        for (const auto& line : c.lines)
            addLine(line[0], line[1], line[2], line[3]);
        if (c.cartDiscount)
            controller->cart().setCartDiscount(Dec::parse(c.cartDiscount), std::nullopt, std::nullopt);
        // addLine() reported the cart before the cart discount was set, so the change has to be
        // reported again.
        controller->cartChanged();
        const Json state = controller->displayState();
        EXPECT_EQ(state["total"], c.total);
        EXPECT_EQ(state["discount"], c.discount);
        // The state is const, and reading a missing key from a const Json is not allowed, so
        // contains() is asked first. A missing key then compares as null.
        EXPECT_EQ(state.contains("subtotal") ? state["subtotal"] : Json(), c.subtotal);
        EXPECT_EQ(state.contains("rounding") ? state["rounding"] : Json(), c.rounding);
        // The sum the guest can make of the figures shown.
        Dec shown;
        // With a subtotal the sum is, for example, 12.00 - 2.40 + (-0.01) = 9.59. Without one the
        // line totals alone must do: 4.50 + 7.50 = 12.00.
        if (state.contains("subtotal")) {
            shown = Dec::parse(qstr(state["subtotal"].get<std::string>()));
            if (state["discount"].is_string())
                shown = shown - Dec::parse(qstr(state["discount"].get<std::string>()));
            if (state.contains("rounding"))
                shown = shown + Dec::parse(qstr(state["rounding"].get<std::string>()));
        } else {
            for (const Json& line : state["lines"])
                shown = shown + Dec::parse(qstr(line["total"].get<std::string>()));
        }
        EXPECT_EQ(shown.toFixed(2), qstr(c.total));
    }
}

// After a sale the cart is empty and the display shows the invoice's code beside a zero total. The
// hub starts first so that the state following the sale is published at all.
TEST_F(DisplayTest, QrAfterASaleUntilTheNextLine)
{
    await(controller->setDisplayHub(true));
    ASSERT_TRUE(hub->running());
    add(QStringLiteral("p2"));
    sell({tender("cash", "2.50")});
    const Json afterSale = hub->published().last();
    EXPECT_EQ(afterSale["qr"], "qr-1");
    EXPECT_EQ(afterSale["lines"], Json::array());
    EXPECT_TRUE(afterSale["discount"].is_null());
    EXPECT_EQ(afterSale["total"], "0.00");

    // Adding a line and clearing it leaves the cart as empty as it was after the sale. The code
    // being gone therefore shows that the new line ended it, not what the cart holds now.
    add(QStringLiteral("p2"));
    controller->cart().clear();
    controller->cartChanged();
    EXPECT_FALSE(hub->published().last().contains("qr"));
}

// Cart lines win over an order handed in for display, but the order is kept and appears once the
// cart is empty. A payment request is independent of the order.
TEST_F(DisplayTest, RestaurantOrderAndPaymentRequest)
{
    await(controller->setDisplayHub(true));
    const Json order{{"lines", Json::array({{{"name", "برجر"}, {"qty", "1"}, {"total", "20.00"}}})},
                     {"total", "20.00"},
                     {"number", 17}};
    addLine("أ", "1", "2");
    controller->showOrderOnDisplay(order);
    EXPECT_EQ(hub->published().last()["lines"][0]["name"], "أ") << "the cart has lines: retail form";
    controller->cart().clear();
    controller->cartChanged();
    Json state = hub->published().last();
    EXPECT_EQ(state["number"], 17);
    // The order handed in starts with its lines, so a leading seller shows that the controller
    // puts its own field ahead of them.
    EXPECT_EQ(state.begin().key(), "seller");

    const Json pay{{"id", "tx-1"}, {"amount", "20.00"}, {"method", "mada"}};
    controller->showPayOnDisplay(pay);
    EXPECT_EQ(hub->published().last()["pay"], pay);
    // Withdrawing the order must not take the payment request with it; only
    // showPayOnDisplay(std::nullopt) does that.
    controller->showOrderOnDisplay(std::nullopt);
    EXPECT_EQ(hub->published().last()["pay"], pay);
    controller->showPayOnDisplay(std::nullopt);
    EXPECT_FALSE(hub->published().last().contains("pay"));
}

// A payment request made while the hub is stopped is not lost: the controller holds it and the
// state published on starting the hub carries it.
TEST_F(DisplayTest, StoppedHubOnlyRecords)
{
    ASSERT_FALSE(hub->running());
    const Json pay{{"id", "tx-1"}, {"amount", "5.00"}, {"method", "mada"}};
    controller->showPayOnDisplay(pay);
    EXPECT_EQ(controller->displayPay(), pay);
    EXPECT_TRUE(hub->published().isEmpty());
    // A ready terminal is not enough. displayTerminal() stays null until the hub runs, so callers
    // have to check the pointer.
    hub->setTerminalReady(true);
    EXPECT_EQ(controller->displayTerminal(), nullptr);
    await(controller->setDisplayHub(true));
    EXPECT_NE(controller->displayTerminal(), nullptr);
    EXPECT_EQ(hub->published().last()["pay"], pay) << "published right after the hub starts";
}

// The hub giving up its code after wrong tries is news for the cashier: the
// controller keeps it and notifies, and hands out the new code.
TEST_F(DisplayTest, ReplacedDisplayCodeReachesTheController)
{
    EXPECT_EQ(controller->displayCodeReplacements(), 0);
    EXPECT_FALSE(controller->displayCodeReplacedAt().has_value());
    int changes = 0;
    QObject::connect(controller.get(), &PosController::changed, [&] { ++changes; });
    hub->replaceCode(QStringLiteral("735120"));
    // One replacement gives exactly one signal, and the count, the time and the new code can all
    // be read after it.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(controller->displayCodeReplacements(), 1);
    EXPECT_EQ(controller->displayCodeReplacedAt(), controller->now());
    EXPECT_EQ(controller->displayCode(), QStringLiteral("735120"));
}

} // namespace
