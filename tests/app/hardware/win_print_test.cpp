#include "fake_print_channel.h"

#include "async_wait.h"
#include "core/errors.h"
#include "hardware/win_print.h"

#include <gtest/gtest.h>

using namespace pos;
using pos::test::FakePrintChannel;

namespace {

QStringList names(const QList<WinPrinter>& printers)
{
    QStringList out;
    for (const WinPrinter& p : printers)
        out << p.name;
    return out;
}

TEST(WinPrintTest, ReceiptPrintersComeFirst)
{
    const QList<WinPrinter> given{
        {"Microsoft Print to PDF", "PORTPROMPT:", "Microsoft Print To PDF", false, false},
        {"POS-80", "USB001", "Printer Driver", false, false},
        {"HP LaserJet", "USB002", "HP Universal", false, false},
        {"Fax", "SHRFAX:", "Microsoft Shared Fax Driver", false, false},
    };
    const QList<WinPrinter> sorted = WinPrint::sortForReceipts(given);
    EXPECT_EQ(names(sorted), (QStringList{"POS-80", "HP LaserJet", "Microsoft Print to PDF", "Fax"}));
    EXPECT_EQ(names(given).first(), "Microsoft Print to PDF"); // the given list is left alone

    struct Case {
        WinPrinter printer;
        int rank;
    };
    const Case cases[] = {
        {{"Kitchen", "IP_10.0.0.9", "Generic / Text Only"}, 0},
        {{"Office", "IP_10.0.0.9", "Brother"}, 2},
        {{"Start POS PDF", "USB003", "x"}, 3},
        {{"Upstart", "socket://10.0.0.5", "x"}, 0}, // "star" matches anywhere
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer.name.toStdString());
        EXPECT_EQ(WinPrint::receiptRank(c.printer), c.rank);
    }
}

TEST(WinPrintTest, ReadsListReplies)
{
    auto channel = std::make_shared<FakePrintChannel>();
    WinPrint client(channel);
    channel->script = [](const FakePrintChannel::Call& call) -> QVariant {
        if (call.method == "list")
            return QVariantList{QVariantMap{{"name", "A"}, {"port", QVariant()}, {"driver", 7}, {"isDefault", 1}, {"offline", true}}};
        return QVariant();
    };
    const QList<WinPrinter> printers = test::await(client.printers());
    ASSERT_EQ(printers.size(), 1);
    EXPECT_EQ(printers[0].port, "");
    EXPECT_EQ(printers[0].driver, "7");
    EXPECT_FALSE(printers[0].isDefault); // only the boolean true counts
    EXPECT_TRUE(printers[0].offline);
    EXPECT_TRUE(test::await(client.comPorts()).isEmpty()); // null reply

    channel->script = [](const FakePrintChannel::Call&) -> QVariant { return QStringLiteral("nope"); };
    EXPECT_THROW(test::await(client.printers()), TypeError);
    channel->script = [](const FakePrintChannel::Call&) -> QVariant { return QVariantMap{{"jobs", "x"}}; };
    EXPECT_THROW(test::await(client.status("A")), TypeError);
}

} // namespace
