/*
 * Answers named print and serial requests whose arguments come as a loosely typed map. invoke
 * replies to the two listing methods directly, rejects unknown methods and missing targets, and
 * hands the rest as a job to a pool with a single thread. The job returns a JobReply with an error
 * code or a value, and invoke turns a code into a ChannelError once the job is done. Jobs thus run
 * one after another and do not block the caller's thread.
 */
#include "hardware/system_print_channel.h"

#include "hardware/cups_printers.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace pos {

namespace {

struct JobReply {
    QString errorCode; // empty: success
    QVariant value;
};

// A missing key or a value of another type gives an empty string, which invoke rejects when it is
// the target.
QString textArg(const QVariantMap& args, const QString& key)
{
    const QVariant value = args.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// 32- and 64-bit integers count (a 64-bit value gives its low 32 bits,
// signed); anything else gives the fallback.
int intArg(const QVariantMap& args, const QString& key, int fallback)
{
    const QVariant value = args.value(key);
    switch (value.typeId()) {
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::LongLong:
        // Masking keeps the low 32 bits: 4294967295 becomes -1, and 4294976896 (2^32 + 9600)
        // becomes 9600.
        return static_cast<int>(static_cast<qint32>(static_cast<quint32>(value.toLongLong() & 0xffffffffLL)));
    default:
        return fallback;
    }
}

QByteArray bytesArg(const QVariantMap& args, const QString& key)
{
    const QVariant value = args.value(key);
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

} // namespace

SystemPrintChannel::SystemPrintChannel(ImagePrinter imagePrinter, SerialPortLister serialPorts)
    : m_imagePrinter(std::move(imagePrinter))
    , m_serialPorts(std::move(serialPorts))
{
    // One thread, so two jobs cannot mix their output on the same device.
    m_jobs.setMaxThreadCount(1);
}

SystemPrintChannel::~SystemPrintChannel()
{
    // Blocks until running and queued jobs have ended.
    m_jobs.waitForDone();
}

QCoro::Task<QVariant> SystemPrintChannel::invoke(QString method, QVariant arguments)
{
    // Arguments that are not a map count as an empty map, so the methods that need a target fail
    // below with their usual error.
    const QVariantMap args = arguments.typeId() == QMetaType::QVariantMap ? arguments.toMap() : QVariantMap();
    if (method == QLatin1String("list"))
        co_return listCupsPrinters();
    if (method == QLatin1String("com.list"))
        co_return listSerialPortsReply();
    const bool serial = method == QLatin1String("com.send");
    if (!serial && method != QLatin1String("raw") && method != QLatin1String("image") && method != QLatin1String("status"))
        throw ChannelMissingError(method);

    const QString target = textArg(args, serial ? QStringLiteral("port") : QStringLiteral("printer"));
    if (target.isEmpty())
        throw ChannelError(serial ? QStringLiteral("com_open") : QStringLiteral("win_not_found"), QStringLiteral("no printer"));

    // Captures copies and not this, because the job runs on the pool's thread and must not touch
    // members.
    auto job = [method, target, args, imagePrinter = m_imagePrinter, serialPorts = m_serialPorts]() -> JobReply {
        JobReply reply;
        if (method == QLatin1String("raw")) {
            reply.errorCode = cupsPrintRaw(target, bytesArg(args, QStringLiteral("bytes")));
        } else if (method == QLatin1String("image")) {
            const int width = intArg(args, QStringLiteral("width"), 0);
            const int height = intArg(args, QStringLiteral("height"), 0);
            const QByteArray bits = bytesArg(args, QStringLiteral("bits"));
            const int paperMm = intArg(args, QStringLiteral("paperMm"), 80);
            // One bit per dot, with rows padded to whole bytes: a width of 576 needs 72 bytes a
            // row and 577 needs 73, so 576 x 100 needs at least 7200 bytes. The check keeps the
            // printer function from getting a buffer shorter than its dimensions claim.
            if (width <= 0 || height <= 0 || bits.size() < qint64((width + 7) / 8) * height)
                reply.errorCode = QStringLiteral("win_dc");
            else if (!imagePrinter)
                reply.errorCode = QStringLiteral("win_dc");
            else
                reply.errorCode = imagePrinter(target, width, height, bits, paperMm);
        } else if (method == QLatin1String("status")) {
            QVariantMap value;
            reply.errorCode = cupsPrinterStatus(target, value);
            reply.value = value;
        } else if (!serialPorts || !serialPorts().contains(target)) {
            // The target must equal a listed name exactly, and without a lister no port is
            // accepted.
            reply.errorCode = QStringLiteral("com_open");
        } else {
            reply.errorCode = sendSerial(target, intArg(args, QStringLiteral("baud"), 9600),
                                         bytesArg(args, QStringLiteral("bytes")));
        }
        return reply;
    };
    // The coroutine suspends while the job runs; afterwards it uses only the reply, no members.
    const JobReply reply = co_await QtConcurrent::run(&m_jobs, std::move(job));
    if (!reply.errorCode.isEmpty())
        throw ChannelError(reply.errorCode, reply.errorCode);
    co_return reply.value;
}

} // namespace pos
