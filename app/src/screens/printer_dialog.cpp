/*
 * Edits the receipt printer settings on a working copy and hands them to the controller once
 * permission is granted. A choice in the body goes through change(), which updates the copy and
 * builds the body anew from it. The address field is the exception: it survives the rebuilds and
 * is read at save time. Printer and port lists arrive from coroutines that rebuild the body when
 * they finish, possibly while the user is already choosing. Those coroutines can outlast the
 * dialog, so they check a QPointer after waiting before they touch it.
 */
#include "screens/printer_dialog.h"

#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "screens/status_chip.h"
#include "ui/common/device_action_gate.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/widgets/labeled_field.h"
#include "ui/widgets/text_input.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/forms/t1_segmented.h"
#include "t1_ui/forms/t1_switch.h"
#include "t1_ui/foundation/t1_wrap_layout.h"
#include "t1_ui/states/t1_spinner.h"
#include "t1_ui/t1_context.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace pos {

namespace {

// Must be one of the values in bauds(): addSerial() looks up its index there to show something for
// a speed that is not in the list.
constexpr int kDefaultBaud = 9600;

QWidget* spinner(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 8, 0, 8);
    row->addWidget(new t1ui::T1Spinner(24, 2.5, box), 0, Qt::AlignHCenter);
    return box;
}

} // namespace

// Returns the list without a parent; the layout or field the caller puts it in takes it over. An
// empty key leaves the object name unset.
QComboBox* PrinterDialog::dropDown(const QString& key, const QString& hint)
{
    auto* list = new QComboBox;
    if (!key.isEmpty())
        list->setObjectName(key);
    // Set before the caller adds items, so that Qt leaves the list without a current item and
    // shows the hint. Set afterwards, the first item would already be selected and look like the
    // stored choice.
    list->setPlaceholderText(hint);
    list->setAccessibleName(hint);
    // The width follows the minimum of 20 characters set below, not the longest item, so a long
    // printer name does not widen the dialog.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(20);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return list;
}

t1ui::T1Text* PrinterDialog::muted(const QString& text, QWidget* parent)
{
    return posText(text, &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, parent, 6);
}

// The order here is the order shown in the speed list, and positions in it serve as the list's
// item indexes.
const QList<int>& PrinterDialog::bauds()
{
    static const QList<int> list{9600, 19200, 38400, 57600, 115200};
    return list;
}

// The parent must not be null: its direction and locale are read here, and controller() later
// finds the till through it.
PrinterDialog::PrinterDialog(PrinterLists lists, QWidget* parent)
    : t1ui::T1Dialog(t1ui::t1Tr(parent, QStringLiteral("طابعة الإيصال"), QStringLiteral("Receipt printer")), parent)
    , m_lists(std::move(lists))
{
    setObjectName(QStringLiteral("printer-dialog"));
    // A window of its own: it takes the screen's language and direction.
    setLayoutDirection(parent->layoutDirection());
    // Set before any texts and the body are made, because translations are looked up through this
    // dialog and rebuild() copies its direction.
    setLocale(parent->locale());
    setIcon(0xE8AD);
    setShowClose(true);
    setDialogSize(t1ui::T1DialogSize::md);
    // A working copy: choices change this one, and the controller keeps its own settings until
    // save() passes the new ones on. Cancel therefore has nothing to undo.
    m_cfg = controller().printer();

    // Made once and kept for the life of the dialog, so a half-typed address survives a rebuild
    // caused by another choice or by a list that has just arrived.
    m_address = new TextInput(QStringLiteral("printer-address"), QStringLiteral("192.168.1.50:9100"), this);
    m_address->setLeftToRight();
    m_address->setText(m_cfg.address);
    // Stays hidden until the network section shows it; otherwise it would float over the dialog as
    // a child outside any layout.
    m_address->hide();

    auto* cancel = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
                                      [this] { reject(); }, t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md);
    cancel->setObjectName(QStringLiteral("printer-cancel"));
    m_save = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("حفظ"), QStringLiteral("Save")),
                                [this] { spawn(save(), QStringLiteral("save printer")); },
                                t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::md);
    m_save->setObjectName(QStringLiteral("printer-save"));
    setActions({cancel, m_save});
    // Needs m_address and m_save, which rebuild() uses without a null check, so it cannot move
    // above their creation.
    rebuild();

    m_linkTimer = new QTimer(this);
    m_linkTimer->setInterval(kLinkCheckMs);
    connect(m_linkTimer, &QTimer::timeout, this, [this] { spawn(refreshLink(), QStringLiteral("printer link")); });
    // However the dialog closes (Save, Cancel, close button, Escape).
    connect(this, &QDialog::finished, this, &PrinterDialog::stopLinkChecks);
    m_linkTimer->start();
    spawn(load(), QStringLiteral("printer lists"));
    // The timer fires for the first time after a full interval, so one check is started right
    // away.
    spawn(refreshLink(), QStringLiteral("printer link"));
}

// Covers a dialog destroyed without finishing, for example together with its parent. The timer is
// a child object and is deleted after this body has run, so the pointer is still valid here.
PrinterDialog::~PrinterDialog()
{
    stopLinkChecks();
}

// May run twice, on finish and again on destruction, as stopping a stopped timer does nothing. It
// prevents further checks but does not cancel one already under way.
void PrinterDialog::stopLinkChecks()
{
    m_linkTimer->stop();
}

bool PrinterDialog::checkingLink() const
{
    return m_linkTimer->isActive();
}

// Looked up through the parent on each call, so the dialog must still have its parent when this
// runs.
PosController& PrinterDialog::controller() const
{
    return PosScope::of(parentWidget());
}

PrinterConfig PrinterDialog::toSave() const
{
    if (m_cfg.kind != PrinterKind::network)
        return m_cfg;
    PrinterConfig::Changes changes;
    changes.address = m_address->text().trimmed();
    return m_cfg.copyWith(changes);
}

// Replaces the whole body, including the widget whose handler called this. A handler should read
// what it needs from its widget first and call this last.
void PrinterDialog::change(const PrinterConfig::Changes& changes)
{
    m_cfg = m_cfg.copyWith(changes);
    rebuild();
}

// Draws the body from m_cfg, the loaded lists and the loading flags. It can run at any moment
// after construction, since a finished load calls it too, so nothing that must last may live only
// in a body widget.
void PrinterDialog::rebuild()
{
    // The address field outlives the bodies it is shown in.
    m_address->hide();
    // Moved back to the dialog before the body is replaced; left as a descendant of the old body,
    // it would be deleted along with it.
    m_address->setParent(this);
    if (QWidget* old = body())
        old->hide();

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("printer-body"));
    // The body has no parent while it is being filled, so it cannot inherit the direction and gets
    // it explicitly.
    body->setLayoutDirection(layoutDirection());
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(kindChips(body));
    addKindSection(body, column);
    if (m_cfg.kind != PrinterKind::none)
        addCommon(body, column);
    setBody(body);
    // Qt does not show a child added to a window that is already visible. During construction the
    // dialog is not visible yet, and the body appears together with it.
    if (isVisible())
        body->show();
    // A list can arrive while save() waits for permission; this keeps the button's loading state
    // matched to that wait.
    m_save->setLoading(m_saving);
}

// Offers four kinds, plus the browser kind while it is the current one; once another kind is
// chosen, the rebuild drops that chip. A stored kind outside the row, such as Bluetooth, lights no
// chip, yet addKindSection() still shows its section.
QWidget* PrinterDialog::kindChips(QWidget* body)
{
    auto* box = new QWidget(body);
    box->setObjectName(QStringLiteral("printer-kinds"));
    auto* wrap = new t1ui::T1WrapLayout(box, 8);
    QList<PrinterKind> offered{PrinterKind::none, PrinterKind::windows, PrinterKind::network, PrinterKind::serial};
    if (m_cfg.kind == PrinterKind::browser)
        offered.append(PrinterKind::browser);
    for (PrinterKind kind : offered) {
        auto* chip = new StatusChip(t1ui::t1Tr(this, printerKindLabel(kind, true), printerKindLabel(kind, false)),
                                    m_cfg.kind == kind, false, [this, kind] {
                                        PrinterConfig::Changes changes;
                                        changes.kind = kind;
                                        change(changes);
                                    });
        chip->setObjectName(QStringLiteral("pk-") + printerKindName(kind));
        wrap->addWidget(chip);
    }
    return box;
}

// Adds the part that depends on the kind. The none and browser kinds have nothing to set here, so
// they add nothing.
void PrinterDialog::addKindSection(QWidget* body, QVBoxLayout* column)
{
    switch (m_cfg.kind) {
    case PrinterKind::none:
    case PrinterKind::browser:
        break;
    case PrinterKind::network: {
        const QString label = t1ui::t1Tr(this, QStringLiteral("عنوان IP (والمنفذ اختياري)"),
                                         QStringLiteral("IP address (port optional)"));
        m_address->input()->setAccessibleName(label);
        column->addWidget(new LabeledField(label, m_address, body));
        // rebuild() hid the field explicitly, and Qt does not bring such a widget back when its
        // parent is shown.
        m_address->show();
        break;
    }
    case PrinterKind::bluetooth:
        addBluetooth(body, column);
        break;
    case PrinterKind::usb:
        addUsb(body, column);
        break;
    case PrinterKind::windows:
        addWindows(body, column);
        break;
    case PrinterKind::system:
        column->addWidget(muted(
            t1ui::t1Tr(this,
                       QStringLiteral("أي طابعة لها خدمة طباعة في الجوال (HP وCanon وEpson وBrother وMopria…). أندرويد "
                                      "يعرض نافذة الطباعة مع كل إيصال. لطابعة الإيصالات الحرارية استخدم «بلوتوث» أو "
                                      "«USB» أو «الشبكة» أسرع."),
                       QStringLiteral("Any printer with a print service on the device (HP, Canon, Epson, Brother, "
                                      "Mopria…). Android shows its print dialog for every receipt. For a thermal "
                                      "receipt printer, «Bluetooth», «USB» or «Network» is faster.")),
            body));
        break;
    case PrinterKind::serial:
        addSerial(body, column);
        break;
    case PrinterKind::sunmi:
        column->addWidget(muted(t1ui::t1Tr(this, QStringLiteral("تستخدم طابعة Sunmi المدمجة (InnerPrinter) بدون إعداد إضافي."),
                                           QStringLiteral("Uses the Sunmi built-in printer (InnerPrinter), no setup needed.")),
                                body));
        break;
    case PrinterKind::imin:
        column->addWidget(muted(t1ui::t1Tr(this, QStringLiteral("تستخدم طابعة iMin المدمجة عبر USB الداخلي."),
                                           QStringLiteral("Uses the iMin built-in printer over internal USB.")),
                                body));
        break;
    }
}

// An unset m_printers means no result yet, while an empty one means a load ended without printers.
// The spinner covers the first case, and also an empty list being refreshed, so the "none found"
// text does not stand there during a new search. A list with entries stays usable while it is
// refreshed.
void PrinterDialog::addWindows(QWidget* body, QVBoxLayout* column)
{
    if (!m_printers || (m_loading && m_printers->isEmpty())) {
        column->addWidget(spinner(body));
    } else if (m_printers->isEmpty()) {
        auto* none = muted(
            t1ui::t1Tr(this,
                       QStringLiteral("ما لقينا طابعات في ويندوز. وصّل الطابعة وثبّت تعريفها (أو أضفها من «الطابعات "
                                      "والماسحات الضوئية»)، ثم اضغط «تحديث»."),
                       QStringLiteral("No printers found in Windows. Connect the printer and install its driver (or add "
                                      "it in «Printers & scanners»), then tap «Refresh».")),
            body);
        none->setObjectName(QStringLiteral("win-none"));
        column->addWidget(none);
    } else {
        QComboBox* list = dropDown(QStringLiteral("win-printer"),
                                   t1ui::t1Tr(this, QStringLiteral("اختر الطابعة"), QStringLiteral("Choose the printer")));
        for (const WinPrinter& printer : std::as_const(*m_printers)) {
            QStringList parts{printer.name};
            if (!printer.port.isEmpty())
                parts << printer.port;
            if (printer.isDefault)
                parts << t1ui::t1Tr(this, QStringLiteral("الافتراضية"), QStringLiteral("default"));
            if (printer.offline)
                parts << t1ui::t1Tr(this, QStringLiteral("غير متصلة"), QStringLiteral("offline"));
            // The visible text joins the details, for example "Front · USB001 · default", while
            // the item data is the bare name "Front". The data is what gets stored and compared,
            // so a change of port or status does not lose the selection.
            list->addItem(parts.join(QStringLiteral(" · ")), printer.name);
            // If the stored printer is not in the list, no item is selected and the hint shows,
            // but m_cfg keeps the stored name until another is picked.
            if (printer.name == m_cfg.address)
                list->setCurrentIndex(list->count() - 1);
        }
        // Qt emits activated for a user's choice and not for setCurrentIndex(), so restoring the
        // selection during a rebuild cannot start another rebuild.
        connect(list, &QComboBox::activated, this, [this, list](int) {
            PrinterConfig::Changes changes;
            changes.address = list->currentData().toString();
            change(changes);
        });
        column->addWidget(list);
    }
    auto* mode = new t1ui::T1Segmented(
        m_cfg.mode,
        {t1ui::T1Segment{QStringLiteral("escpos"), t1ui::t1Tr(this, QStringLiteral("حرارية ESC/POS"), QStringLiteral("Thermal ESC/POS"))},
         t1ui::T1Segment{QStringLiteral("driver"),
                         t1ui::t1Tr(this, QStringLiteral("أي طابعة (عبر التعريف)"), QStringLiteral("Any printer (through its driver)"))}},
        [this](const QVariant& value) {
            PrinterConfig::Changes changes;
            changes.mode = value.toString();
            change(changes);
        },
        44, true, body);
    mode->setObjectName(QStringLiteral("win-mode"));
    mode->setSingleChoice(true);
    column->addWidget(mode);
    // Any mode other than "driver" gets the thermal help text.
    const bool driver = m_cfg.mode == u"driver";
    auto* help = muted(
        driver ? t1ui::t1Tr(this,
                            QStringLiteral("للطابعات العادية (ليزر، حبر، ملصقات) أو لو طلعت الطباعة رموز غريبة: نرسل صورة "
                                           "الإيصال لتعريف الطابعة. القص وفتح الدرج حسب إعدادات التعريف."),
                            QStringLiteral("For regular printers (laser, inkjet, label) or if the print comes out as odd "
                                           "symbols: the receipt picture goes to the printer driver. Cutting and the "
                                           "drawer follow the driver settings."))
               : t1ui::t1Tr(this,
                            QStringLiteral("لطابعات الإيصالات الحرارية (USB أو شبكة أو مشاركة): أسرع، وتقص الورق وتفتح "
                                           "الدرج. لو الطابعة بدون تعريف، أضفها في ويندوز بتعريف «Generic / Text Only» "
                                           "على منفذ USB."),
                            QStringLiteral("For thermal receipt printers (USB, network or shared): fastest, cuts the "
                                           "paper and opens the drawer. If the printer has no driver, add it in Windows "
                                           "with the «Generic / Text Only» driver on its USB port.")),
        body);
    help->setObjectName(QStringLiteral("win-mode-help"));
    column->addWidget(help);
    std::function<void()> refresh;
    // During a load the button gets an empty callback, so pressing it cannot start a second load
    // beside the first. loadWindows() rebuilds at its start and end, which takes the callback away
    // and then puts it back.
    if (!m_loading)
        refresh = [this] { spawn(loadWindows(), QStringLiteral("printer lists")); };
    auto* refreshButton = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("تحديث"), QStringLiteral("Refresh")),
                                             std::move(refresh), t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md,
                                             body);
    refreshButton->setObjectName(QStringLiteral("win-refresh"));
    refreshButton->setIcon(0xE5D5);
    refreshButton->setLoading(m_loading);
    column->addWidget(refreshButton, 0, Qt::AlignLeading);
}

// Works like the Windows section, with the port stored in the same address setting. Both lists
// come from one load, so Refresh here also reloads the printers.
void PrinterDialog::addSerial(QWidget* body, QVBoxLayout* column)
{
    if (!m_ports) {
        column->addWidget(spinner(body));
    } else if (m_ports->isEmpty()) {
        auto* none = muted(t1ui::t1Tr(this,
                                      QStringLiteral("ما فيه منافذ COM. لطابعة بلوتوث: اقرنها من إعدادات البلوتوث في "
                                                     "ويندوز أول، ثم اضغط «تحديث»."),
                                      QStringLiteral("No COM ports. For a Bluetooth printer: pair it in the Windows "
                                                     "Bluetooth settings first, then tap «Refresh».")),
                           body);
        none->setObjectName(QStringLiteral("com-none"));
        column->addWidget(none);
    } else {
        QComboBox* list =
            dropDown(QStringLiteral("com-port"), t1ui::t1Tr(this, QStringLiteral("اختر المنفذ"), QStringLiteral("Choose the port")));
        for (const SerialPortEntry& port : std::as_const(*m_ports)) {
            // A name is shown only if it adds something: port "COM3" named "Printer (COM3)"
            // appears by its name, while a blank name or "COM3" itself appears as "COM3". The item
            // data is the port in either case.
            const bool named = !port.name.isEmpty() && port.name != port.port;
            list->addItem(named ? port.name : port.port, port.port);
            if (port.port == m_cfg.address)
                list->setCurrentIndex(list->count() - 1);
        }
        connect(list, &QComboBox::activated, this, [this, list](int) {
            PrinterConfig::Changes changes;
            changes.address = list->currentData().toString();
            change(changes);
        });
        column->addWidget(list);
    }
    const QString speedLabel = t1ui::t1Tr(this, QStringLiteral("سرعة المنفذ"), QStringLiteral("Port speed"));
    QComboBox* speed = dropDown(QStringLiteral("com-baud"), speedLabel);
    for (int baud : bauds())
        speed->addItem(QString::number(baud), baud);
    // A stored speed outside the list shows as the first one; it is kept
    // unless another is chosen.
    const qsizetype shown = bauds().indexOf(m_cfg.baud);
    // A stored 38400 is found at index 2 and shown as such. A stored 14400 gives -1, so index 0,
    // 9600, is shown while m_cfg still holds 14400.
    speed->setCurrentIndex(shown < 0 ? int(bauds().indexOf(kDefaultBaud)) : int(shown));
    // Qt emits activated even when the item already shown is picked again, so a user can replace
    // an unlisted speed with the displayed 9600 by choosing it.
    connect(speed, &QComboBox::activated, this, [this, speed](int) {
        PrinterConfig::Changes changes;
        changes.baud = speed->currentData().toInt();
        change(changes);
    });
    column->addWidget(new LabeledField(speedLabel, speed, body));
    column->addWidget(muted(t1ui::t1Tr(this,
                                       QStringLiteral("طابعات البلوتوث المقترنة في ويندوز تطلع هنا كمنفذ COM (الصادر). "
                                                      "السرعة ما تفرق للبلوتوث."),
                                       QStringLiteral("Bluetooth printers paired in Windows show up here as a COM port "
                                                      "(the outgoing one). Speed does not matter for Bluetooth.")),
                            body));
    std::function<void()> refresh;
    if (!m_loading)
        refresh = [this] { spawn(loadWindows(), QStringLiteral("printer lists")); };
    auto* refreshButton = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("تحديث"), QStringLiteral("Refresh")),
                                             std::move(refresh), t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md,
                                             body);
    refreshButton->setIcon(0xE5D5);
    refreshButton->setLoading(m_loading);
    column->addWidget(refreshButton, 0, Qt::AlignLeading);
}

// Settings shared by the printer kinds; rebuild() leaves them out for the none kind. Each control
// writes one field of m_cfg through change(), so the values carry over when the kind is switched.
void PrinterDialog::addCommon(QWidget* body, QVBoxLayout* column)
{
    auto* paper = new t1ui::T1Segmented(
        m_cfg.paper,
        {t1ui::T1Segment{QStringLiteral("80"), t1ui::t1Tr(this, QStringLiteral("80 مم"), QStringLiteral("80 mm"))},
         t1ui::T1Segment{QStringLiteral("58"), t1ui::t1Tr(this, QStringLiteral("58 مم"), QStringLiteral("58 mm"))}},
        [this](const QVariant& value) {
            PrinterConfig::Changes changes;
            changes.paper = value.toString();
            change(changes);
        },
        44, true, body);
    paper->setObjectName(QStringLiteral("printer-paper"));
    paper->setSingleChoice(true);
    column->addWidget(paper);
    auto* autoPrint = new t1ui::T1Switch(
        m_cfg.autoPrint,
        [this](bool on) {
            PrinterConfig::Changes changes;
            changes.autoPrint = on;
            change(changes);
        },
        t1ui::t1Tr(this, QStringLiteral("اطبع بعد كل بيع"), QStringLiteral("Print after every sale")), QString(), body);
    autoPrint->setObjectName(QStringLiteral("printer-auto"));
    column->addWidget(autoPrint);
    auto* logo = new t1ui::T1Switch(
        m_cfg.logo,
        [this](bool on) {
            PrinterConfig::Changes changes;
            changes.logo = on;
            change(changes);
        },
        t1ui::t1Tr(this, QStringLiteral("الشعار أعلى الإيصال بدل الاسم"),
                   QStringLiteral("Logo at the top of the receipt instead of the name")),
        t1ui::t1Tr(this, QStringLiteral("الشعار من إعدادات المنشأة في لوحة التحكم"),
                   QStringLiteral("The logo from the business settings in the dashboard")),
        body);
    logo->setObjectName(QStringLiteral("printer-logo"));
    column->addWidget(logo);
    // The driver decides about the drawer for the system's own printing.
    const bool driverPrints = m_cfg.kind == PrinterKind::browser || m_cfg.kind == PrinterKind::system
                              || (m_cfg.kind == PrinterKind::windows && m_cfg.mode == u"driver");
    // A Windows printer has this switch in thermal mode and loses it in driver mode. Hiding it
    // leaves openDrawer in m_cfg as it was, so the earlier choice is back when the mode is
    // switched again.
    if (!driverPrints) {
        auto* drawer = new t1ui::T1Switch(
            m_cfg.openDrawer,
            [this](bool on) {
                PrinterConfig::Changes changes;
                changes.openDrawer = on;
                change(changes);
            },
            t1ui::t1Tr(this, QStringLiteral("افتح الدرج بعد البيع النقدي"), QStringLiteral("Open the drawer after cash sales")),
            QString(), body);
        drawer->setObjectName(QStringLiteral("printer-drawer"));
        column->addWidget(drawer);
    }
}

// Asks for permission first, then passes the settings on and closes. The m_saving flag makes a
// second press during the question return at once.
QCoro::Task<void> PrinterDialog::save()
{
    if (m_saving)
        co_return;
    QPointer<PrinterDialog> self(this);
    // Taken before the wait, so what gets saved is what was on screen when Save was pressed, even
    // if the body is rebuilt meanwhile. The controller is fetched here too, while the parent is
    // known to be there.
    const PrinterConfig config = toSave();
    PosController& till = controller();
    m_saving = true;
    m_save->setLoading(true);
    // The page opens without a cashier: the change needs someone allowed to
    // make it. Asked while the dialog is still open, so a refusal loses no
    // entry.
    const bool allowed = co_await authorizeDeviceAction(this, QString::fromLatin1(kDeviceManagePermission));
    // The dialog may have been destroyed during the wait; its members must not be touched before
    // this check.
    if (!self)
        co_return;
    m_saving = false;
    m_save->setLoading(false);
    if (!allowed)
        co_return;
    // Not awaited: the dialog closes without waiting for the settings to be applied. The task gets
    // the config copy and does not need the dialog.
    spawn(till.setPrinter(config), QStringLiteral("printer settings"));
    accept();
}

// Starts the Windows lists as a task of their own, then reads the Bluetooth and USB lists if
// native hardware access was supplied. A slow or failing source on one side therefore does not
// hold up the other.
QCoro::Task<void> PrinterDialog::load()
{
    QPointer<PrinterDialog> self(this);
    spawn(loadWindows(), QStringLiteral("printer lists"));
    if (!m_lists.native)
        co_return;
    // A local shared pointer keeps the hardware object alive across the waits, even if the dialog
    // and its m_lists are gone by then.
    std::shared_ptr<const NativeHardware> native = m_lists.native;
    try {
        QList<BluetoothDevice> paired = co_await native->bluetoothDevices();
        QList<UsbDevice> usb = co_await native->usbDevices();
        if (!self)
            co_return;
        // Stored only after both reads have succeeded, so a failure in the second does not leave a
        // new Bluetooth list beside an old USB one.
        m_paired = std::move(paired);
        m_usb = std::move(usb);
        rebuild();
    } catch (...) {
        // The lists stay as they were.
    }
}

// Loads printers and ports together, for the first display and for both Refresh buttons. If either
// read fails, both earlier lists are kept.
QCoro::Task<void> PrinterDialog::loadWindows()
{
    QPointer<PrinterDialog> self(this);
    m_loading = true;
    // Drawn before the first wait, so the spinner or the button's loading state is visible while
    // the reads run.
    rebuild();
    std::shared_ptr<const WinPrint> windows = m_lists.windows;
    // Without a Windows source there is nothing to wait for, and the load counts as failed
    // straight away.
    bool failed = !windows;
    if (windows) {
        try {
            QList<WinPrinter> printers = co_await windows->printers();
            QList<SerialPortEntry> ports = co_await windows->comPorts();
            // Checked inside the try because the members belong to the dialog; if it is gone, the
            // results are dropped.
            if (self) {
                m_printers = std::move(printers);
                m_ports = std::move(ports);
            }
        } catch (...) {
            failed = true;
        }
    }
    if (!self)
        co_return;
    // After a failure with no earlier printer list, an empty one takes the place of the unset
    // value, so the Windows section moves from the spinner to its help text. A list from an
    // earlier load is left alone.
    if (failed && !m_printers)
        m_printers = QList<WinPrinter>();
    // Cleared before the rebuild, which reads it to decide on the spinner and to give Refresh its
    // callback again.
    m_loading = false;
    rebuild();
}

// Runs the dialog from opening to cleanup. The screen is its parent and may delete it during the
// wait, so a QPointer is held and tested before the dialog is deleted here. deleteLater()
// postpones that to the event loop, which lets a signal handler of the dialog still in progress
// finish.
QCoro::Task<void> printerDialog(QWidget* screen, PrinterLists lists)
{
    QPointer<PrinterDialog> dialog = new PrinterDialog(std::move(lists), screen);
    co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
}

} // namespace pos
