/*
 * Translates printing failures into PrinterException, the bilingual error shown to the cashier.
 * Any caught error goes into toPrinterException, which picks a text by exception type and, for a
 * ChannelError, by its code through the platform table. The small factories below hold the fixed
 * texts; two of them also take a cause, and toPrinterException uses those two for errors that
 * carry no code. The original technical text travels along as the cause, apart from the words
 * meant for the cashier.
 */
#include "hardware/printer_errors.h"

#include "hardware/print_channel.h"

#include <QHash>

namespace pos {

namespace {

using Texts = std::pair<QString, QString>;

// Maps a channel error code to its texts, Arabic first and English second. Every consumer relies
// on that order, because both halves of the pair have the same type and a swap would still
// compile.
const QHash<QString, Texts>& platformTexts()
{
    // Built on the first call and then kept for the life of the program; initialisation of a local
    // static is thread-safe. Keys are matched exactly, including case, so a code raised by a
    // native side has to be spelled as it is here.
    static const QHash<QString, Texts> kTexts{
        {QStringLiteral("bt_off"),
         {QStringLiteral("البلوتوث مقفل. شغّله ثم حاول مرة ثانية."), QStringLiteral("Bluetooth is off. Turn it on and try again.")}},
        {QStringLiteral("bt_permission"),
         {QStringLiteral("التطبيق يحتاج إذن البلوتوث (في أندرويد 11 وأقدم اسمه «الموقع»، ونستخدمه للبحث عن الطابعات بس). اسمح له ثم حاول مرة ثانية."),
          QStringLiteral("The app needs the Bluetooth permission (called «Location» on Android 11 and older; used only to find printers). Allow it, then try again.")}},
        {QStringLiteral("bt_connect"),
         {QStringLiteral("تعذّر الاتصال بطابعة البلوتوث بعد محاولتين. تأكد إنها شغالة وقريبة من الجهاز؛ التطبيق يعيد الاتصال تلقائيًا."),
          QStringLiteral("Could not reach the Bluetooth printer after two tries. Check it is on and near the device; the app reconnects by itself.")}},
        {QStringLiteral("bt_scan"),
         {QStringLiteral("تعذّر البحث عن أجهزة البلوتوث. شغّل البلوتوث وحاول مرة ثانية."),
          QStringLiteral("Could not search for Bluetooth devices. Turn Bluetooth on and try again.")}},
        {QStringLiteral("bt_pair"),
         {QStringLiteral("تعذّر الاقتران بالطابعة. تأكد إنها شغالة وفي وضع الاقتران."),
          QStringLiteral("Could not pair with the printer. Check it is on and in pairing mode.")}},
        {QStringLiteral("usb_permission"),
         {QStringLiteral("اسمح للتطبيق باستخدام طابعة USB ثم أعد المحاولة."), QStringLiteral("Allow the app to use the USB printer, then retry.")}},
        {QStringLiteral("usb_not_found"), {QStringLiteral("طابعة USB غير موصّلة."), QStringLiteral("The USB printer is not connected.")}},
        {QStringLiteral("print_system"),
         {QStringLiteral("خدمة الطباعة في الجهاز ما طبعت. تأكد إن الطابعة شغّالة وعلى نفس الشبكة، أو اختر طابعة ثانية."),
          QStringLiteral("The device print service did not print. Check the printer is on and on the same network, or choose another printer.")}},
        {QStringLiteral("win_not_found"),
         {QStringLiteral("الطابعة ما عادت موجودة في ويندوز. افتح «طابعة الإيصال» واخترها من جديد."),
          QStringLiteral("The printer is no longer in Windows. Open «Receipt printer» and choose it again.")}},
        {QStringLiteral("win_open"),
         {QStringLiteral("ويندوز ما فتح الطابعة. تأكد إنها معرّفة في «الطابعات والماسحات الضوئية» وشغّالة."),
          QStringLiteral("Windows could not open the printer. Check it is installed in «Printers & scanners» and turned on.")}},
        {QStringLiteral("win_doc"),
         {QStringLiteral("ويندوز رفض أمر الطباعة. جرّب وضع «أي طابعة (عبر التعريف)» من «طابعة الإيصال»."),
          QStringLiteral("Windows refused the print job. Try the «Any printer (through its driver)» mode in «Receipt printer».")}},
        {QStringLiteral("win_write"),
         {QStringLiteral("انقطع الإرسال للطابعة. تأكد من الكيبل والطابعة شغّالة ثم أعد المحاولة."),
          QStringLiteral("Sending to the printer stopped. Check the cable and that the printer is on, then retry.")}},
        {QStringLiteral("win_dc"),
         {QStringLiteral("تعريف الطابعة ما سمح بالطباعة. حدّث تعريف الطابعة أو جرّب وضع «حرارية ESC/POS»."),
          QStringLiteral("The printer driver did not allow printing. Update the driver or try the «Thermal ESC/POS» mode.")}},
        {QStringLiteral("com_open"),
         {QStringLiteral("ما قدرنا نفتح منفذ COM. تأكد إن الطابعة شغّالة (وإن البلوتوث مقترن في ويندوز) وإن ما فيه برنامج ثاني يستخدم المنفذ."),
          QStringLiteral("Could not open the COM port. Check the printer is on (and paired in Windows for Bluetooth) and no other program uses the port.")}},
        {QStringLiteral("com_write"),
         {QStringLiteral("انقطع الإرسال على منفذ COM. تأكد من الطابعة وسرعة المنفذ (غالبًا 9600 أو 115200)."),
          QStringLiteral("Sending on the COM port stopped. Check the printer and the port speed (usually 9600 or 115200).")}},
    };
    return kTexts;
}

} // namespace

std::pair<QString, QString> platformPrinterMessage(const QString& code)
{
    // A const lookup, so an unknown code is not inserted into the shared table.
    const auto it = platformTexts().constFind(code);
    if (it != platformTexts().constEnd())
        return *it;
    // Keeps an unknown code visible so that it can be reported: "win_busy" gives "Printing failed
    // (win_busy)." in English and the same code inside the Arabic text.
    return {QStringLiteral("تعذّر الطباعة (") + code + QStringLiteral(")."), QStringLiteral("Printing failed (") + code + QStringLiteral(").")};
}

// This and the next three describe a missing setting or device rather than a failed call, so they
// carry no cause and toString() shows the English text alone.
PrinterException noPrinterError()
{
    return PrinterException(QStringLiteral("ما فيه طابعة إيصالات مضبوطة. اضبطها من حالة الجهاز."),
                            QStringLiteral("No receipt printer is set up. Set it up in Device status."));
}

PrinterException noWindowsPrinterError()
{
    return PrinterException(QStringLiteral("اختر الطابعة من «طابعة الإيصال»."), QStringLiteral("Choose the printer in «Receipt printer»."));
}

PrinterException noSerialPortError()
{
    return PrinterException(QStringLiteral("اختر منفذ COM من «طابعة الإيصال»."), QStringLiteral("Choose the COM port in «Receipt printer»."));
}

PrinterException noIminPrinterError()
{
    return PrinterException(QStringLiteral("ما لقينا طابعة iMin المدمجة على USB."), QStringLiteral("The iMin built-in printer was not found on USB."));
}

// The cause is kept out of both messages and appears only through cause(), toString() and what().
// With the cause "no handler for usb.send", what() ends in "not available on this device.: no
// handler for usb.send".
PrinterException unavailablePrinterError(const QString& cause)
{
    return PrinterException(QStringLiteral("هذا النوع من الطابعات غير متاح على هذا الجهاز."),
                            QStringLiteral("This printer type is not available on this device."), cause);
}

// Also the fallback for errors that nothing more specific matches, so its cause may be the only
// trace of what really happened.
PrinterException unreachablePrinterError(const QString& cause)
{
    return PrinterException(QStringLiteral("تعذّر الوصول للطابعة. تأكد إنها شغالة وعلى نفس الشبكة."),
                            QStringLiteral("Could not reach the printer. Check it is on and on the same network."), cause);
}

// Takes an exception_ptr so that a caller can capture the error in a catch block and convert it
// later, for instance after a co_await, which is not allowed inside a handler. The pointer must
// not be null, since rethrowing a null one is undefined.
PrinterException toPrinterException(std::exception_ptr error)
{
    // Rethrowing is the way to get the type back out of an exception_ptr. The handlers are tried
    // from top to bottom and the three specific classes all derive from std::exception, so the
    // general handler has to stay below them; placed first, it would turn every failure into
    // "could not reach the printer".
    try {
        std::rethrow_exception(error);
    } catch (const PrinterException& e) {
        // Already worded for the cashier; wrapping it again would replace a precise text with a
        // general one.
        return e;
    } catch (const ChannelError& e) {
        // Only the code selects the text; the channel's own message reaches the cause through
        // what(), which reads "code: message". ChannelError("com_write", "timeout") gives the COM
        // port text with the cause "com_write: timeout".
        const auto [ar, en] = platformPrinterMessage(e.code());
        return PrinterException(ar, en, QString::fromUtf8(e.what()));
    } catch (const ChannelMissingError& e) {
        return unavailablePrinterError(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        // A NetIoError from tcpSend arrives here, and its text about the failed connect or write
        // becomes the cause.
        return unreachablePrinterError(QString::fromUtf8(e.what()));
    } catch (...) {
        // Something not derived from std::exception has no text to read, so a fixed cause stands
        // in and the caller still gets a PrinterException.
        return unreachablePrinterError(QStringLiteral("unknown error"));
    }
}

} // namespace pos
