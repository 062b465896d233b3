/*
 * Turns typed printing and serial-port requests into channel calls with string-keyed variant maps,
 * and turns the replies back into plain structs. Requests await the one shared channel, and
 * nothing here catches what it throws. Both list calls run their replies through the same two
 * shape checks: a wrong outer type throws, while a missing field inside a map falls back to empty
 * text or false. Printers are finally ordered by a rank worked out from their name, driver and
 * port texts.
 */
#include "hardware/win_print.h"

#include "core/errors.h"

#include <QRegularExpression>

#include <algorithm>

namespace pos {

namespace {

QString textOf(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return {};
    return value.toString();
}

bool isTrue(const QVariantMap& map, const QString& key)
{
    // Only a real boolean counts. The text "true" or the number 1 reads as false here, where
    // toBool() alone would convert it.
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// An invalid or null reply is an empty list, not an error. The type must be exactly QVariantList,
// so even a QStringList is refused; a channel has to wrap its elements in variants.
QVariantList listReply(const QVariant& reply, const char* method)
{
    if (!reply.isValid() || reply.isNull())
        return {};
    if (reply.typeId() != QMetaType::QVariantList)
        throw TypeError(QStringLiteral("%1: the reply is not a list").arg(QLatin1String(method)));
    return reply.toList();
}

QVariantMap mapElement(const QVariant& element, const char* method)
{
    if (element.typeId() != QMetaType::QVariantMap)
        throw TypeError(QStringLiteral("%1: an element is not a map").arg(QLatin1String(method)));
    return element.toMap();
}

} // namespace

WinPrint::WinPrint(std::shared_ptr<PrintChannel> channel)
    : m_channel(std::move(channel))
{
}

QCoro::Task<QList<WinPrinter>> WinPrint::printers() const
{
    const QVariant reply = co_await m_channel->invoke(QStringLiteral("list"), QVariant());
    QList<WinPrinter> out;
    for (const QVariant& element : listReply(reply, "list")) {
        const QVariantMap map = mapElement(element, "list");
        // The values are matched to WinPrinter's fields by position. Port and driver are both
        // texts, so swapping them here or in the struct would still compile.
        out.append(WinPrinter{textOf(map, QStringLiteral("name")), textOf(map, QStringLiteral("port")),
                              textOf(map, QStringLiteral("driver")), isTrue(map, QStringLiteral("isDefault")),
                              isTrue(map, QStringLiteral("offline"))});
    }
    co_return sortForReceipts(out);
}

QCoro::Task<QList<SerialPortEntry>> WinPrint::comPorts() const
{
    const QVariant reply = co_await m_channel->invoke(QStringLiteral("com.list"), QVariant());
    QList<SerialPortEntry> out;
    for (const QVariant& element : listReply(reply, "com.list")) {
        const QVariantMap map = mapElement(element, "com.list");
        out.append(SerialPortEntry{textOf(map, QStringLiteral("name")), textOf(map, QStringLiteral("port"))});
    }
    co_return out;
}

// The arguments are taken by value because the coroutine keeps its own copies while it is
// suspended; a reference to a caller's temporary could dangle by then.
QCoro::Task<void> WinPrint::raw(QString printer, QByteArray bytes) const
{
    const QVariantMap args{{QStringLiteral("printer"), printer}, {QStringLiteral("bytes"), bytes}};
    co_await m_channel->invoke(QStringLiteral("raw"), args);
}

QCoro::Task<void> WinPrint::image(QString printer, MonoBitmap bitmap, int paperMm) const
{
    const QVariantMap args{{QStringLiteral("printer"), printer},
                           {QStringLiteral("width"), bitmap.width},
                           {QStringLiteral("height"), bitmap.height},
                           {QStringLiteral("bits"), bitmap.bits},
                           {QStringLiteral("paperMm"), paperMm}};
    co_await m_channel->invoke(QStringLiteral("image"), args);
}

QCoro::Task<WinPrinterStatus> WinPrint::status(QString printer) const
{
    const QVariantMap args{{QStringLiteral("printer"), printer}};
    const QVariant reply = co_await m_channel->invoke(QStringLiteral("status"), args);
    QVariantMap map;
    // An empty reply leaves the map empty, so all three flags come out false.
    if (reply.isValid() && !reply.isNull()) {
        if (reply.typeId() != QMetaType::QVariantMap)
            throw TypeError(QStringLiteral("status: the reply is not a map"));
        map = reply.toMap();
    }
    // The job count is checked for type but not handed on. Missing or null is accepted; a text
    // such as "3" throws.
    const QVariant jobs = map.value(QStringLiteral("jobs"));
    const int jobsType = jobs.typeId();
    const bool number = jobsType == QMetaType::Int || jobsType == QMetaType::LongLong || jobsType == QMetaType::UInt
        || jobsType == QMetaType::ULongLong || jobsType == QMetaType::Double;
    if (jobs.isValid() && !jobs.isNull() && !number)
        throw TypeError(QStringLiteral("status: \"jobs\" is not a number"));
    co_return WinPrinterStatus{isTrue(map, QStringLiteral("offline")), isTrue(map, QStringLiteral("paperOut")),
                               isTrue(map, QStringLiteral("error"))};
}

QCoro::Task<void> WinPrint::comSend(QString port, int baud, QByteArray bytes) const
{
    const QVariantMap args{{QStringLiteral("port"), port}, {QStringLiteral("baud"), baud}, {QStringLiteral("bytes"), bytes}};
    co_await m_channel->invoke(QStringLiteral("com.send"), args);
}

int WinPrint::receiptRank(const WinPrinter& printer)
{
    static const QRegularExpression kVirtual(QStringLiteral("pdf|xps|onenote|fax"));
    static const QRegularExpression kReceipt(QStringLiteral(
        "pos|receipt|thermal|80mm|58mm|xprinter|epson tm|bixolon|star|rongta|sunmi|gprinter|hprt|generic / text"));
    static const QRegularExpression kPort(QStringLiteral("^(usb|com|lpt)"));
    // Lower-cased because the patterns are in lower case. The spaces stop a word from forming
    // across two fields, such as a name ending in "po" before a driver starting with "s".
    const QString text = (printer.name + QLatin1Char(' ') + printer.driver + QLatin1Char(' ') + printer.port).toLower();
    // Tested first, so a virtual printer ranks 3 even if its name also holds a receipt word: "POS
    // PDF" matches both patterns.
    if (kVirtual.match(text).hasMatch())
        return 3;
    if (kReceipt.match(text).hasMatch())
        return 0;
    // The pattern is anchored, so it needs the port alone and not the joined text. "Office Laser"
    // with driver "Generic" on "USB001" matches neither list above and ranks 1.
    if (kPort.match(printer.port.toLower()).hasMatch())
        return 1;
    return 2;
}

QList<WinPrinter> WinPrint::sortForReceipts(const QList<WinPrinter>& printers)
{
    QList<WinPrinter> out = printers;
    // The sort must be stable to keep the channel's order within a rank: ranks 2, 0, 3, 0 become
    // 0, 0, 2, 3 with the two zeros in their first order.
    std::stable_sort(out.begin(), out.end(),
                     [](const WinPrinter& a, const WinPrinter& b) { return receiptRank(a) < receiptRank(b); });
    return out;
}

} // namespace pos
