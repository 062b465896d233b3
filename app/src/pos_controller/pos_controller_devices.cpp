// Device preferences, the dashboard's device settings, the receipt logo, the
// receipt printer and the customer-display hub.
#include "pos_controller/pos_controller.h"

#include "core/errors.h"
#include "hardware/display_hub.h"
#include "hardware/serial_scale_transport.h"
#include "pos_controller/receipt_logo_fetcher.h"
#include "store/pos_store.h"

#include <QPointer>
#include <QUrl>

namespace pos {

namespace {

// What is known of a printer once its settings came from somewhere other than
// the printer dialog: nothing to know without one; a printer that changed is
// not tested yet; the same printer keeps what was learnt of it.
PrinterHealth healthOf(const PrinterConfig& before, const PrinterConfig& after, PrinterHealth known)
{
    if (after.kind == PrinterKind::none)
        return PrinterHealth::notConfigured;
    // Example: the same kind of printer at a new address goes from ready to unknown. A printer
    // that appears where none was configured also starts as unknown.
    if (before.kind != after.kind || before.address != after.address || known == PrinterHealth::notConfigured)
        return PrinterHealth::unknown;
    return known;
}

// The dashboard values this till applies or records, in stored order.
const char* const kDashKeys[] = {"autoPrintReceipt", "drawerKick", "receiptLogo", "receiptWidth", "printers",
                                 "paymentTerminal",  "scale",      "language",    "theme",        "digits"};

// A string and a number with the same digits give the same text, so "58" and 58 both match below.
// Null gives the text "null", which is why printer kind, address and terminal provider are tested
// for null first.
QString jsonText(const Json& value)
{
    return value.is_string() ? qstr(value.get<std::string>()) : qstr(value.dump());
}

// Only the JSON boolean true counts; the string "true" and the number 1 are both false.
bool isTrue(const Json& value)
{
    return value.is_boolean() && value.get<bool>();
}

std::optional<QImage> decodeLogo(const QByteArray& bytes)
{
    return ReceiptLogoFetcher::decode(bytes);
}

} // namespace

// Reads device.settings out of the till settings. A missing or mistyped level gives an empty
// object, so callers can search the result without checking it.
Json PosController::deviceSettings() const
{
    if (!m_posSettings.is_object())
        return Json::object();
    const auto device = m_posSettings.find("device");
    if (device == m_posSettings.end() || !device->is_object())
        return Json::object();
    const auto settings = device->find("settings");
    if (settings == device->end() || !settings->is_object())
        return Json::object();
    return *settings;
}

// Restores the till's own choices from the "prefs" entry that savePrefs writes. Layout, display
// host and the hub switch fall back to a default when absent or of the wrong type.
void PosController::loadPrefs()
{
    std::optional<Json> prefs;
    try {
        prefs = m_store.kvJson(QStringLiteral("prefs"));
    } catch (const FormatError&) {
        // Unreadable preferences fall back to the defaults; the next change
        // writes them whole again.
    } catch (const TypeError&) {
    }
    const Json p = prefs.value_or(Json::object());
    // A copy that can be changed, since a damaged speed is erased from it before the second
    // attempt.
    Json printer = p.value("printer", Json());
    try {
        m_printer = PrinterConfig::fromJson(printer);
    } catch (const FormatError&) {
        // A damaged speed gives the default speed; the printer's kind and
        // address stay.
        report(std::current_exception(), QStringLiteral("stored printer speed"));
        printer.erase("baud");
        m_printer = PrinterConfig::fromJson(printer);
    }
    // Health is not stored. Starting from notConfigured makes a restored printer unknown until a
    // probe or a print job reports on it.
    m_printerHealth = healthOf(PrinterConfig{}, m_printer, PrinterHealth::notConfigured);
    const Json terminal = p.value("terminal", Json());
    m_terminal = parseTerminalVendor(terminal.is_string() ? std::optional<QString>(qstr(terminal.get<std::string>()))
                                                          : std::nullopt);
    const Json layout = p.value("layout", Json());
    m_layout = layout.is_string() ? qstr(layout.get<std::string>()) : QStringLiteral("auto");
    m_displayHub = isTrue(p.value("displayHub", Json()));
    const Json host = p.value("displayHost", Json());
    m_displayHost = host.is_string() ? std::optional<QString>(qstr(host.get<std::string>())) : std::nullopt;
    m_scale = ScaleConfig::fromJson(p.value("scale", Json()));
}

// Writes the whole entry each time, so a preference added in loadPrefs must be added here too, or
// the next save loses it.
void PosController::savePrefs()
{
    Json prefs = Json::object();
    prefs["printer"] = m_printer.toJson();
    prefs["terminal"] = utf8(terminalVendorName(m_terminal));
    prefs["layout"] = utf8(m_layout);
    prefs["displayHub"] = m_displayHub;
    // No host is stored as null, which loadPrefs reads back as unset.
    prefs["displayHost"] = m_displayHost ? Json(utf8(*m_displayHost)) : Json();
    prefs["scale"] = m_scale.toJson();
    m_store.setKvJson(QStringLiteral("prefs"), prefs);
}

// Compares the dashboard's settings with the copy in dash.applied and takes over only what
// differs. If the dashboard said 80 and the till was then set to 58, another refresh with 80
// leaves 58 alone; a new dashboard value replaces it.
void PosController::applyDeviceSettings()
{
    const Json settings = deviceSettings();
    std::optional<Json> appliedStored;
    try {
        // An unreadable copy counts as nothing applied yet, so the dashboard's values are all
        // taken as changed.
        appliedStored = m_store.kvJson(QStringLiteral("dash.applied"));
    } catch (const FormatError&) {
    } catch (const TypeError&) {
    }
    const Json applied = appliedStored.value_or(Json::object());
    // A dashboard value overrides the till's own choice only when the
    // dashboard changed it since it was last applied.
    auto changedValue = [&](const char* key) -> const Json* {
        const auto it = settings.find(key);
        if (it == settings.end())
            return nullptr;
        const auto before = applied.find(key);
        const Json old = before == applied.end() ? Json() : *before;
        // Compares JSON text, so a change from "58" to 58 counts as a change. A null that was
        // never applied does not. The pointer refers into settings and is valid only inside this
        // method.
        return it->dump() == old.dump() ? nullptr : &*it;
    };

    PrinterConfig::Changes changes;
    if (const Json* v = changedValue("autoPrintReceipt"))
        changes.autoPrint = isTrue(*v);
    if (const Json* v = changedValue("drawerKick"))
        changes.openDrawer = isTrue(*v);
    if (const Json* v = changedValue("receiptLogo"))
        changes.logo = isTrue(*v);
    // Two paper widths are supported: a value other than 58, such as 72, becomes 80.
    if (const Json* v = changedValue("receiptWidth"))
        changes.paper = jsonText(*v) == QLatin1String("58") ? QStringLiteral("58") : QStringLiteral("80");
    if (const Json* v = changedValue("printers"); v && v->is_array()) {
        for (const Json& entry : *v) {
            // The first entry with the receipt role sets the printer; entries with other roles are
            // skipped, and the break below leaves later ones unread.
            if (!entry.is_object() || entry.value("role", Json()) != Json("receipt"))
                continue;
            const Json kind = entry.value("kind", Json());
            const std::optional<QString> kindText =
                kind.is_null() ? std::nullopt : std::optional<QString>(jsonText(kind));
            // "builtin" is the dashboard's word for this kind, so it is translated here and not
            // given to parsePrinterKind.
            changes.kind = kindText == QLatin1String("builtin") ? PrinterKind::sunmi : parsePrinterKind(kindText);
            const Json address = entry.value("address", Json());
            changes.address = address.is_null() ? QString() : jsonText(address);
            const auto width = entry.find("width");
            // Handled after receiptWidth, so the printer entry's own width wins when both have
            // changed.
            if (width != entry.end() && !width->is_null())
                changes.paper = jsonText(*width) == QLatin1String("58") ? QStringLiteral("58") : QStringLiteral("80");
            break;
        }
    }
    // Kept so that healthOf can tell whether the kind or address really changed.
    const PrinterConfig before = m_printer;
    m_printer = m_printer.copyWith(changes);
    m_printerHealth = healthOf(before, m_printer, m_printerHealth);
    if (const Json* v = changedValue("paymentTerminal")) {
        // A value that is not an object, a missing provider and the name "none" all select manual
        // entry.
        const Json provider = v->is_object() ? v->value("provider", Json()) : Json();
        const QString name = provider.is_null() ? QStringLiteral("manual") : jsonText(provider);
        m_terminal = name == QLatin1String("none") ? TerminalVendor::manual : parseTerminalVendor(name);
    }
    if (const Json* v = changedValue("scale"))
        m_scale = ScaleConfig::fromJson(*v);

    // Rebuilt from the current settings. A key the dashboard no longer sends disappears from the
    // copy, so it counts as changed when it returns. Language, theme and digits are recorded here
    // but not applied by this method.
    Json record = Json::object();
    for (const char* key : kDashKeys) {
        if (const auto it = settings.find(key); it != settings.end())
            record[key] = *it;
    }
    m_store.setKvJson(QStringLiteral("dash.applied"), record);
    savePrefs();
}

QCoro::Task<void> PosController::syncReceiptLogo()
{
    // Start-up, the settings refresh and the printer dialog all ask for the
    // logo; one load at a time, and a later one finds the work done.
    QPointer<PosController> alive(this);
    // A loop and not a single test: when several callers wait, another one may have begun its own
    // load before this one resumes.
    while (m_logoRun.running()) {
        co_await m_logoRun.wait();
        if (!alive)
            co_return;
    }
    m_logoRun.begin();
    std::exception_ptr failure;
    try {
        co_await loadReceiptLogo();
    } catch (...) {
        // Held back so that the run is ended on failure as well; otherwise callers waiting in the
        // loop above would stay there.
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    m_logoRun.end();
    if (failure)
        std::rethrow_exception(failure);
}

// Looks for the logo in memory, then in the store, then on the network, and stops at the first
// that has an image for the current URL. It does nothing while the printer's logo option is off.
QCoro::Task<void> PosController::loadReceiptLogo()
{
    if (!m_printer.logo)
        co_return;
    QPointer<PosController> alive(this);
    const Json tenant = m_posSettings.is_object() ? m_posSettings.value("tenant", Json::object()) : Json::object();
    const Json urlJson = tenant.is_object() ? tenant.value("logoUrl", Json()) : Json();
    const QString url = urlJson.is_string() ? qstr(urlJson.get<std::string>()) : QString();
    if (url.isEmpty()) {
        // Notifies only if a logo was actually dropped.
        if (m_receiptLogo) {
            m_receiptLogo.reset();
            notify();
        }
        co_return;
    }
    // The URL alone is not enough: the image can have been dropped while the remembered URL
    // stayed, and then it must be loaded again.
    if (url == m_receiptLogoUrl && m_receiptLogo)
        co_return;

    // The cached image counts only for the URL it was saved under, so a new logo address leads to
    // a fetch. The bytes are kept as base64 because the store entry is text.
    if (m_store.kv(QStringLiteral("receipt.logo.url")) == url) {
        const std::optional<QString> cached = m_store.kv(QStringLiteral("receipt.logo"));
        const QByteArray bytes = cached ? QByteArray::fromBase64(cached->toLatin1()) : QByteArray();
        if (std::optional<QImage> image = bytes.isEmpty() ? std::nullopt : decodeLogo(bytes)) {
            m_receiptLogo = std::move(image);
            m_receiptLogoUrl = url;
            notify();
            co_return;
        }
        // A damaged cache would otherwise leave the receipts without a logo
        // for good: drop it and fetch again.
        m_store.setKv(QStringLiteral("receipt.logo"), std::nullopt);
        m_store.setKv(QStringLiteral("receipt.logo.url"), std::nullopt);
    }

    const std::optional<QByteArray> body = co_await m_logoFetcher->fetch(QUrl(url));
    // A fetch without a body leaves the current logo and the cache as they are.
    if (!alive || !body)
        co_return;
    // Decoded before anything is saved, so only bytes that gave an image reach the cache.
    std::optional<QImage> image = decodeLogo(*body);
    if (!image) {
        // Not an image: keep nothing of it, and print without a logo.
        m_receiptLogo.reset();
        notify();
        co_return;
    }
    m_store.setKv(QStringLiteral("receipt.logo"), QString::fromLatin1(body->toBase64()));
    m_store.setKv(QStringLiteral("receipt.logo.url"), url);
    m_receiptLogo = std::move(image);
    m_receiptLogoUrl = url;
    notify();
}

// Builds a transport from the printer settings of the moment, so a changed printer applies to the
// next probe or job. Throws StateError when the till was given no transport factory.
std::unique_ptr<PrinterTransport> PosController::makeTransport() const
{
    if (!m_printers)
        throw StateError(QStringLiteral("no printer transports were given to the till"));
    return m_printers(m_printer);
}

// Saves the choice and returns without waiting for the printer. The logo load and the probe run in
// the background, and health stays unknown until the probe reports.
QCoro::Task<void> PosController::setPrinter(PrinterConfig printer)
{
    m_printer = printer;
    savePrefs();
    spawn(syncReceiptLogo(), QStringLiteral("receipt logo"));
    m_printerHealth = printer.kind == PrinterKind::none ? PrinterHealth::notConfigured : PrinterHealth::unknown;
    notify();
    QPointer<PosController> alive(this);
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine, while
    // captures would be destroyed with the temporary lambda.
    spawn([](QPointer<PosController> self) -> QCoro::Task<void> {
        if (self)
            co_await self->probePrinter();
    }(alive), QStringLiteral("printer probe"));
    co_return;
}

// The transport lives in this coroutine until the probe ends. The result is returned even if the
// controller has gone; only the stored health is skipped then.
QCoro::Task<PrinterHealth> PosController::probePrinter()
{
    QPointer<PosController> alive(this);
    std::unique_ptr<PrinterTransport> transport = makeTransport();
    const PrinterProbe probe = co_await transport->probe();
    if (alive) {
        m_printerHealth = probe.health;
        notify();
    }
    co_return probe.health;
}

// The job itself serves as a health check: success sets ready and a PrinterException sets offline.
// The exception is passed on, so the caller must handle a failed print.
QCoro::Task<void> PosController::sendToPrinter(QByteArray job)
{
    QPointer<PosController> alive(this);
    std::unique_ptr<PrinterTransport> transport = makeTransport();
    try {
        co_await transport->send(std::move(job));
    } catch (const PrinterException&) {
        if (alive) {
            m_printerHealth = PrinterHealth::offline;
            notify();
        }
        throw;
    }
    if (alive) {
        m_printerHealth = PrinterHealth::ready;
        notify();
    }
}

void PosController::setTerminal(TerminalVendor vendor)
{
    m_terminal = vendor;
    savePrefs();
    notify();
}

// Chooses by the configured vendor alone, without the customer display that terminalFor tries
// first.
std::unique_ptr<PaymentTerminal> PosController::vendorTerminal(ManualTerminal::AskCode askCode) const
{
    if (m_terminal == TerminalVendor::manual)
        return std::make_unique<ManualTerminal>(std::move(askCode));
    return std::make_unique<UnconfiguredTerminal>(m_terminal);
}

// Returns null when no scale is connected, so the caller must test the result.
std::unique_ptr<ScaleDriver> PosController::scaleDriver() const
{
    if (!m_scale.connected())
        return nullptr;
    return std::make_unique<ScaleDriver>(std::make_unique<SerialScaleTransport>(m_scale), m_scale.protocol);
}

void PosController::setLayout(const QString& layout)
{
    m_layout = layout;
    savePrefs();
    notify();
}

void PosController::setDisplayHost(const std::optional<QString>& host)
{
    m_displayHost = host;
    savePrefs();
    notify();
}

// The preference is saved before the hub starts, so the owner's choice is stored even if starting
// fails.
QCoro::Task<void> PosController::setDisplayHub(bool on)
{
    QPointer<PosController> alive(this);
    m_displayHub = on;
    savePrefs();
    if (on) {
        co_await startHub();
    } else {
        // An old start failure means nothing once the hub is switched off.
        m_displayHubFailure.reset();
        if (m_hub)
            co_await m_hub->stop();
    }
    if (alive)
        notify();
}

// Starts the hub and publishes the current display content when that works. A failure is kept in
// m_displayHubFailure and not thrown.
QCoro::Task<void> PosController::startHub()
{
    QPointer<PosController> alive(this);
    bool started = false;
    std::optional<ListenFailure> failure;
    if (m_hub) {
        try {
            co_await m_hub->start();
            started = true;
        } catch (...) {
            // Port in use or no network: run without the hub this time; the
            // stored preference keeps it on so the next start tries again.
            // The owner is told why (the status screen names the port and
            // its setting) and so is the error report, as for the kitchen hub.
            failure = ListenFailure::of(std::current_exception());
            failure->log(QStringLiteral("display hub server"));
            if (alive)
                report(std::current_exception(), QStringLiteral("display hub server"));
        }
    }
    // Also clears an earlier failure, since failure is empty after a successful start.
    if (alive)
        m_displayHubFailure = failure;
    // Without a hub object started stays false as well, so the switch goes off here with no
    // failure to show.
    if (alive && !started) {
        m_displayHub = false;
        notify();
    }
    if (alive && started)
        publishDisplay();
}

} // namespace pos
