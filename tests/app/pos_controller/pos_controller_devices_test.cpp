/*
 * Checks how the till's printer, payment terminal, customer display, logo and scale follow the
 * dashboard's settings and the cashier's own choices. A test puts settings into the fake back
 * office and restarts the controller, which refreshes them on start-up; the local store survives
 * the restart and holds the preferences, the last applied settings and the cached logo. What a
 * restart changes or leaves alone is therefore the main thing observed. The picture tests also use
 * ReceiptLogoFetcher directly, for its rules on addresses and its time limit.
 */
#include "controller_fixture.h"

#include "pos_controller/receipt_logo_fetcher.h"

#include <QBuffer>
#include <QImage>

using namespace pos;
using namespace pos::test;

namespace {

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels. Filling it makes equal sizes give equal bytes, which lets
    // tests compare a fetched file with a second call of this function.
    image.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Starts each test with a paired till. The settings helpers change only the fake back office, and
// the controller sees the change after a restart.
class DevicesTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        await(controller->init());
        pairDemo();
    }

    // The dashboard's device settings, seen at the next refresh (a restart
    // here: start-up goes online and refreshes the server data).
    void dashboard(const Json& settings)
    {
        // Starts from the current settings so that a tenant set by tenantLogo stays. The device
        // part is replaced as a whole, so settings from an earlier call do not carry over.
        Json extra = office.state().extraSettings;
        extra["device"] = {{"settings", settings}};
        office.state().extraSettings = extra;
        restart();
    }

    // Changes the back office only. Call dashboard or restart afterwards, or the controller will
    // not see the new address. An empty url is sent as a JSON null, which means the tenant has no
    // logo.
    void tenantLogo(const QString& url)
    {
        Json extra = office.state().extraSettings;
        extra["tenant"] = {{"id", "t-demo"}, {"nameAr", "مقهى"}, {"logoUrl", url.isEmpty() ? Json() : Json(url.toStdString())}};
        office.state().extraSettings = extra;
    }

    void restart()
    {
        // Builds a new controller over the same store, so preferences and cached files are read
        // back as after a real restart. The settle that follows lets background work of the
        // start-up, such as fetching the logo, finish.
        make();
        await(controller->init());
        await(controller->settle());
    }

    QString fileUrl(const QString& name) const { return office.baseUrl().toString() + QStringLiteral("/v1/files/") + name; }
};

// One set of dashboard settings with the printer and terminal expected from it; what the settings
// leave out is expected at its default.
struct DashCase {
    const char* name;
    Json settings;
    PrinterKind kind;
    QString address;
    QString paper;
    TerminalVendor terminal;
};

TEST_F(DevicesTest, DashboardSettingsApply)
{
    const DashCase cases[] = {
        {"builtin_is_sunmi", {{"printers", {{{"role", "receipt"}, {"kind", "builtin"}, {"address", "x"}, {"width", 58}}}}},
         PrinterKind::sunmi, "x", "58", TerminalVendor::manual},
        {"unknown_kind_is_none", {{"printers", {{{"role", "receipt"}, {"kind", "laser"}}}}}, PrinterKind::none, "", "80",
         TerminalVendor::manual},
        {"no_receipt_role_changes_nothing", {{"printers", {{{"role", "kitchen"}, {"kind", "network"}}}}},
         PrinterKind::none, "", "80", TerminalVendor::manual},
        {"width_58_number", {{"receiptWidth", 58}}, PrinterKind::none, "", "58", TerminalVendor::manual},
        {"width_58_text", {{"receiptWidth", "58"}}, PrinterKind::none, "", "58", TerminalVendor::manual},
        {"width_57", {{"receiptWidth", 57}}, PrinterKind::none, "", "80", TerminalVendor::manual},
        {"terminal_none", {{"paymentTerminal", {{"provider", "none"}}}}, PrinterKind::none, "", "80",
         TerminalVendor::manual},
        {"terminal_without_provider", {{"paymentTerminal", {{"terminalId", "T9"}}}}, PrinterKind::none, "", "80",
         TerminalVendor::manual},
        {"terminal_softpos", {{"paymentTerminal", {{"provider", "softpos"}}}}, PrinterKind::none, "", "80",
         TerminalVendor::nearpay},
        {"terminal_geidea", {{"paymentTerminal", {{"provider", "geidea"}}}}, PrinterKind::none, "", "80",
         TerminalVendor::geidea},
    };
    for (const DashCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys are cleared so that each case starts from the defaults. With the applied
        // settings left in place, a value repeated from the case before would count as unchanged
        // and be skipped.
        store->setKv(QStringLiteral("prefs"), std::nullopt);
        store->setKv(QStringLiteral("dash.applied"), std::nullopt);
        dashboard(c.settings);
        EXPECT_EQ(controller->printer().kind, c.kind);
        EXPECT_EQ(controller->printer().address, c.address);
        // Only a width of 58, as a number or as text, selects the narrow paper; 57 falls back to
        // 80 instead of being rounded.
        EXPECT_EQ(controller->printer().paper, c.paper);
        // A printer set from the dashboard is there, though not tested yet.
        EXPECT_EQ(controller->printerHealth(),
                  c.kind == PrinterKind::none ? PrinterHealth::notConfigured : PrinterHealth::unknown);
        EXPECT_EQ(controller->terminal(), c.terminal);
        // The settings are kept exactly as received, because the next refresh compares against
        // them to find out what the dashboard changed.
        EXPECT_EQ(store->kvJson(QStringLiteral("dash.applied"))->dump(), c.settings.dump());
    }
}

TEST_F(DevicesTest, DashboardOverridesOnlyWhatItChanged)
{
    dashboard({{"autoPrintReceipt", false}, {"language", "en"}});
    EXPECT_FALSE(controller->printer().autoPrint);
    // The cashier turns auto print on at the till.
    await(controller->setPrinter(controller->printer().copyWith({.autoPrint = true})));
    // The same settings arrive again. False equals the value applied last, so the dashboard has
    // changed nothing and the cashier's choice stands.
    dashboard({{"autoPrintReceipt", false}, {"language", "en"}});
    EXPECT_TRUE(controller->printer().autoPrint);
    // Now the dashboard's value really changes, from false to true and back to false. Each step
    // differs from the one applied before, so the final false overrides the cashier's setting.
    dashboard({{"autoPrintReceipt", true}});
    dashboard({{"autoPrintReceipt", false}});
    EXPECT_FALSE(controller->printer().autoPrint);
}

TEST_F(DevicesTest, PreferencesSurviveARestart)
{
    PrinterConfig config;
    config.kind = PrinterKind::network;
    config.address = QStringLiteral("192.168.1.50:9100");
    config.paper = QStringLiteral("58");
    await(controller->setPrinter(config));
    controller->setTerminal(TerminalVendor::hala);
    controller->setLayout(QStringLiteral("grid"));
    controller->setDisplayHost(QStringLiteral("192.168.1.20"));
    const Json stored = *store->kvJson(QStringLiteral("prefs"));
    // Collected in stored order, so the comparison pins the order of the keys as well as their
    // names. The scale is stored although the test never sets it.
    QStringList keys;
    for (auto it = stored.begin(); it != stored.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    EXPECT_EQ(keys, (QStringList{"printer", "terminal", "layout", "displayHub", "displayHost", "scale"}));
    restart();
    EXPECT_EQ(controller->printer(), config);
    EXPECT_EQ(controller->terminal(), TerminalVendor::hala);
    EXPECT_EQ(controller->layout(), QStringLiteral("grid"));
    EXPECT_EQ(controller->displayHost(), QStringLiteral("192.168.1.20"));
}

TEST_F(DevicesTest, PrinterHealthFollowsProbesAndJobs)
{
    PrinterConfig config;
    config.kind = PrinterKind::network;
    config.address = QStringLiteral("10.0.0.9");
    // Set before the printer is chosen, because choosing it is what triggers the probe that reads
    // this health.
    printer.setHealth({PrinterHealth::paperOut, QStringLiteral("paper")});
    await(controller->setPrinter(config));
    await(controller->settle());
    EXPECT_EQ(controller->printerHealth(), PrinterHealth::paperOut);
    EXPECT_EQ(printer.configs().last(), config);

    printer.setFailure(PrinterException(QStringLiteral("الطابعة مفصولة"), QStringLiteral("The printer is offline")));
    try {
        // A failed job has to do two things: throw to the caller with the printer's own message,
        // and turn the health to offline. The line after it is reached only if nothing was thrown.
        await(controller->sendToPrinter(QByteArray("\x1b@", 2)));
        ADD_FAILURE() << "the job did not fail";
    } catch (const PrinterException& e) {
        EXPECT_EQ(e.messageEn(), QStringLiteral("The printer is offline"));
    }
    EXPECT_EQ(controller->printerHealth(), PrinterHealth::offline);
    printer.setFailure(std::nullopt);
    await(controller->sendToPrinter(QByteArray("\x1b@", 2)));
    // The fake's probe would still report paper out, so ready can only come from the job that
    // succeeded.
    EXPECT_EQ(controller->printerHealth(), PrinterHealth::ready);
    // Two jobs were sent, but the failed one is not counted as printed.
    EXPECT_EQ(printer.jobs().size(), 1);

    await(controller->setPrinter(PrinterConfig{}));
    EXPECT_EQ(controller->printerHealth(), PrinterHealth::notConfigured);
}

TEST_F(DevicesTest, HubThatCannotStartIsOffForThisRunOnly)
{
    hub->setFailStart(true);
    await(controller->setDisplayHub(true));
    EXPECT_FALSE(controller->displayHub());
    // The hub is off for now, yet the wish to run it is saved. The fallback value is false, so a
    // missing key would fail the check too.
    EXPECT_EQ(store->kvJson(QStringLiteral("prefs"))->value("displayHub", false), true);
    hub->setFailStart(false);
    // The saved wish is tried again at start-up, and this time the hub can start.
    restart();
    EXPECT_TRUE(controller->displayHub());
    EXPECT_TRUE(hub->running());
    await(controller->setDisplayHub(false));
    EXPECT_FALSE(hub->running());
}

TEST_F(DevicesTest, LogoIsFetchedCachedAndReused)
{
    office.state().till.files[QStringLiteral("logo.png")] = {png(40, 20)};
    tenantLogo(fileUrl(QStringLiteral("logo.png")));
    dashboard({{"receiptLogo", true}});
    ASSERT_TRUE(controller->receiptLogo().has_value());
    EXPECT_EQ(controller->receiptLogo()->size(), QSize(40, 20));
    EXPECT_EQ(store->kv(QStringLiteral("receipt.logo.url")), fileUrl(QStringLiteral("logo.png")));
    // Remembers how often the file was served. The address is unchanged after the restart, so the
    // cached copy must be used and the number must stay the same.
    const int fetches = office.state().till.fileFetches.value(QStringLiteral("logo.png"));
    restart();
    ASSERT_TRUE(controller->receiptLogo().has_value());
    EXPECT_EQ(office.state().till.fileFetches.value(QStringLiteral("logo.png")), fetches);

    // A new address that answers 404 leaves the logo in place.
    tenantLogo(fileUrl(QStringLiteral("missing.png")));
    restart();
    ASSERT_TRUE(controller->receiptLogo().has_value());
    // The remembered address stays with the old logo too. Storing the failed one would make the
    // old picture pass for the new address, and it would not be fetched again.
    EXPECT_EQ(controller->receiptLogoUrl(), fileUrl(QStringLiteral("logo.png")));
}

TEST_F(DevicesTest, DamagedCachedLogoIsFetchedAgain)
{
    office.state().till.files[QStringLiteral("logo.png")] = {png(16, 16)};
    tenantLogo(fileUrl(QStringLiteral("logo.png")));
    dashboard({{"receiptLogo", true}});
    ASSERT_TRUE(controller->receiptLogo().has_value());
    // Valid base64 around bytes that are no picture, so the damage shows only when the image is
    // decoded, not when the text is.
    store->setKv(QStringLiteral("receipt.logo"), QString::fromLatin1(QByteArray("not a picture").toBase64()));
    const int before = office.state().till.fileFetches.value(QStringLiteral("logo.png"));
    restart();
    ASSERT_TRUE(controller->receiptLogo().has_value());
    // Exactly one more fetch, although the address has not changed, and the cache then holds the
    // picture's original bytes again.
    EXPECT_EQ(office.state().till.fileFetches.value(QStringLiteral("logo.png")), before + 1);
    EXPECT_EQ(QByteArray::fromBase64(store->kv(QStringLiteral("receipt.logo"))->toLatin1()), png(16, 16));
}

// A body served as the logo, and whether the till should accept and show it.
struct LogoCase {
    const char* name;
    QByteArray body;
    bool shown;
};

TEST_F(DevicesTest, LogoBodiesThatAreNotLogos)
{
    // The good picture has to come last: a failed fetch leaves the present logo in place, so an
    // accepted logo would make the cases after it look shown. The oversized body is one byte over
    // the limit.
    const LogoCase cases[] = {
        {"not_an_image", "<html>oops</html>", false},
        {"oversized", QByteArray(ReceiptLogoFetcher::kMaxBytes + 1, 'x'), false},
        {"empty", QByteArray(), false},
        {"good", png(8, 8), true},
    };
    int n = 0;
    for (const LogoCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh name gives each case a new address, so the file is fetched and not taken from
        // the cache.
        const QString name = QStringLiteral("l%1.png").arg(++n);
        office.state().till.files[name] = {c.body};
        tenantLogo(fileUrl(name));
        dashboard({{"receiptLogo", true}});
        EXPECT_EQ(controller->receiptLogo().has_value(), c.shown);
        EXPECT_EQ(store->kv(QStringLiteral("receipt.logo.url")) == fileUrl(name), c.shown);
    }
}

TEST_F(DevicesTest, TenantWithoutLogoClearsItOnlyWhenLogosAreOn)
{
    office.state().till.files[QStringLiteral("logo.png")] = {png(8, 8)};
    tenantLogo(fileUrl(QStringLiteral("logo.png")));
    dashboard({{"receiptLogo", true}});
    ASSERT_TRUE(controller->receiptLogo().has_value());
    tenantLogo(QString());
    // Logos are switched off before the restart, so the start-up does not touch the cached logo
    // even though the tenant no longer has one.
    await(controller->setPrinter(controller->printer().copyWith({.logo = false})));
    restart();
    EXPECT_FALSE(controller->receiptLogo().has_value()); // never loaded: logos are off
    // Switching logos on again must notice that the tenant has none, and not bring back the old
    // picture from the store.
    await(controller->setPrinter(controller->printer().copyWith({.logo = true})));
    await(controller->settle());
    EXPECT_FALSE(controller->receiptLogo().has_value());
}

// The limit covers the whole transfer: a server that never falls silent but
// never finishes is cut off too.
TEST_F(DevicesTest, LogoTransferIsBoundedAsAWhole)
{
    using namespace std::chrono_literals;
    office.state().till.files[QStringLiteral("logo.png")] = {png(8, 8)};
    office.script(QStringLiteral("/v1/files/slow.png"), test::FakeReply::trickling(20));
    // The first argument permits plain http to this machine, where the fake back office runs. The
    // limit of 1.5 seconds is far below the 20 seconds the test waits, so an empty result comes
    // from the fetcher's own limit.
    ReceiptLogoFetcher fetcher(true, 1500ms);
    EXPECT_EQ(test::await(fetcher.fetch(QUrl(fileUrl(QStringLiteral("logo.png")))), 20s), png(8, 8));
    EXPECT_FALSE(test::await(fetcher.fetch(QUrl(fileUrl(QStringLiteral("slow.png")))), 20s).has_value());
}

// A picture address for the customer display and the size it should decode to; no size means the
// picture must be refused.
struct PictureCase {
    const char* name;
    QString file; // under /v1/files/ of the fake; empty: the url as given
    QString url;
    std::optional<QSize> size;
};

// The customer display's pictures follow the receipt logo's rules, and a
// small file that announces a huge picture is refused before it is decoded.
TEST_F(DevicesTest, DisplayPicturesFollowTheLogoRules)
{
    // At one bit per pixel and in a single colour, 25 million pixels compress to a small file.
    QImage canvas(5000, 5000, QImage::Format_Mono);
    canvas.fill(0);
    QByteArray huge;
    QBuffer buffer(&huge);
    buffer.open(QIODevice::WriteOnly);
    canvas.save(&buffer, "PNG");
    // Makes sure the refusal below is due to the picture's dimensions and not to the download
    // limit.
    ASSERT_LT(huge.size(), ReceiptLogoFetcher::kMaxBytes); // small on the wire
    office.state().till.files[QStringLiteral("ad.png")] = {png(40, 30)};
    office.state().till.files[QStringLiteral("huge.png")] = {huge};
    office.state().till.files[QStringLiteral("page.png")] = {QByteArray("<html>not a picture</html>")};
    const PictureCase cases[] = {
        {"picture", QStringLiteral("ad.png"), {}, QSize(40, 30)},
        {"huge_canvas", QStringLiteral("huge.png"), {}, std::nullopt},
        {"not_a_picture", QStringLiteral("page.png"), {}, std::nullopt},
        {"missing", QStringLiteral("gone.png"), {}, std::nullopt},
        {"plain_http_elsewhere", {}, QStringLiteral("http://example.com/ad.png"), std::nullopt},
        {"file", {}, QStringLiteral("file:///etc/hostname"), std::nullopt},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString url = c.file.isEmpty() ? c.url : fileUrl(c.file);
        const std::optional<QImage> picture = await(controller->fetchPicture(QUrl(url)));
        EXPECT_EQ(picture ? std::optional<QSize>(picture->size()) : std::nullopt, c.size);
    }
}

// An address, whether the fetcher was built to permit loopback http, and whether it should accept
// the address.
struct UrlCase {
    const char* url;
    bool loopbackAllowed;
    bool allowed;
};

TEST(ReceiptLogoFetcherTest, OnlyHttpsAndLoopbackHttpInTests)
{
    const UrlCase cases[] = {
        {"https://cdn.example.com/logo.png", false, true},
        {"http://cdn.example.com/logo.png", false, false},
        {"http://cdn.example.com/logo.png", true, false},
        {"http://127.0.0.1:8080/logo.png", false, false},
        {"http://127.0.0.1:8080/logo.png", true, true},
        {"http://localhost/logo.png", true, true},
        {"file:///etc/passwd", true, false},
        {"ftp://example.com/logo.png", true, false},
        {"not a url", true, false},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ReceiptLogoFetcher(c.loopbackAllowed).allowed(QUrl(QString::fromUtf8(c.url))), c.allowed);
    }
}

} // namespace

namespace {

TEST_F(DevicesTest, TerminalAndScaleFollowTheSettings)
{
    auto noCode = [](QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    EXPECT_EQ(controller->vendorTerminal(noCode)->vendor(), TerminalVendor::manual);
    controller->setTerminal(TerminalVendor::geidea);
    // The caller owns the terminal it gets. Choosing a vendor is not enough to charge: without
    // further setup the terminal answers unavailable instead of approving.
    const std::unique_ptr<PaymentTerminal> geidea = controller->vendorTerminal(noCode);
    EXPECT_EQ(geidea->vendor(), TerminalVendor::geidea);
    EXPECT_EQ(await(geidea->charge(QStringLiteral("10.00"), QStringLiteral("card"), QStringLiteral("t1"))).outcome,
              TerminalOutcome::unavailable);

    struct Case {
        const char* kind;
        bool driver;
    };
    // Port and protocol are the same in all four cases, so the kind alone decides. None and
    // barcode give a null driver, which callers must check for, while serial and usb give a driver
    // using the configured protocol.
    for (const Case c : {Case{"none", false}, Case{"barcode", false}, Case{"serial", true}, Case{"usb", true}}) {
        SCOPED_TRACE(c.kind);
        dashboard({{"scale", {{"kind", c.kind}, {"port", "COM3"}, {"protocol", "mt_sics"}}}});
        const std::unique_ptr<ScaleDriver> driver = controller->scaleDriver();
        EXPECT_EQ(driver != nullptr, c.driver);
        if (driver) {
            EXPECT_EQ(driver->protocol(), ScaleProtocol::mtSics);
        }
    }
}

} // namespace
