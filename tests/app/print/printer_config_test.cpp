/*
 * Checks that printer settings read from JSON fall back to defaults where a value is missing or
 * unusable, and that printer kinds get their labels.
 */
#include "print/printer_config.h"

#include <gtest/gtest.h>

using namespace pos;

TEST(PrinterConfigTest, FromJsonFillsDefaults)
{
    // The fraction of the baud rate is cut off, not rounded.
    const PrinterConfig c = PrinterConfig::fromJson(Json::parse(R"({"kind": "serial", "baud": 19200.7})"));
    EXPECT_EQ(c.kind, PrinterKind::serial);
    EXPECT_EQ(c.baud, 19200);
    EXPECT_EQ(c.paper, "80");
    EXPECT_TRUE(c.openDrawer);
    EXPECT_TRUE(c.autoPrint);
    EXPECT_FALSE(c.logo);
    EXPECT_EQ(c.mode, "escpos");
    EXPECT_EQ(c.address, "");

    // Only a real JSON false turns the setting off; a string keeps the default. Kind names are
    // case-sensitive.
    EXPECT_TRUE(PrinterConfig::fromJson(Json::parse(R"({"openDrawer": "no"})")).openDrawer);
    EXPECT_FALSE(PrinterConfig::fromJson(Json::parse(R"({"openDrawer": false})")).openDrawer);
    EXPECT_EQ(PrinterConfig::fromJson(Json::parse(R"({"kind": "Network"})")).kind, PrinterKind::none);
    EXPECT_EQ(PrinterConfig::fromJson(Json()), PrinterConfig());
}

TEST(PrinterConfigTest, KindLabels)
{
    EXPECT_EQ(printerKindLabel(PrinterKind::network, true), "الشبكة");
    EXPECT_EQ(printerKindLabel(PrinterKind::serial, false), "COM port / Bluetooth");
    EXPECT_EQ(printerKindLabel(PrinterKind::usb, true), "USB");
}
