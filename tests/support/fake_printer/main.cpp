// fake-printer --port N --out DIR [--status BYTE]  (--port 0: a free port, printed at start)
// A receipt printer on 127.0.0.1 for trying the till by hand: set the
// receipt printer to "network" at 127.0.0.1:N; every job is written to DIR as
// job-<n>.png (its raster) and job-<n>.bin (its bytes).
#include "fake_printer/fake_printer.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1 (default 9100; 0: any free port, printed at start)."), QStringLiteral("N"),
                      QStringLiteral("9100")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for the received jobs."), QStringLiteral("DIR"),
                      QStringLiteral(".")});
    parser.addOption({QStringLiteral("status"),
                      QStringLiteral("Byte answered to the status query, e.g. 0x12 (ready) or 0x72 (paper out); none: silent."),
                      QStringLiteral("BYTE")});
    parser.process(app);

    bool ok = false;
    const int port = parser.value(QStringLiteral("port")).toInt(&ok);
    if (!ok || port < 0 || port > 65535) {
        QTextStream(stderr) << "fake-printer: --port must be 0..65535\n";
        return 2;
    }
    const QString folder = QDir(parser.value(QStringLiteral("out"))).absolutePath();
    pos::test::FakePrinter printer(static_cast<quint16>(port));
    if (!printer.listening()) {
        QTextStream(stderr) << "fake-printer: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    printer.setOutputFolder(folder);
    if (parser.isSet(QStringLiteral("status")))
        printer.setStatusByte(static_cast<quint8>(parser.value(QStringLiteral("status")).toUInt(nullptr, 0)));
    QObject::connect(&printer, &pos::test::FakePrinter::jobReceived, [&](int index) {
        QFile bin(QDir(folder).filePath(QStringLiteral("job-%1.bin").arg(index + 1)));
        if (bin.open(QIODevice::WriteOnly))
            bin.write(printer.jobs().at(index));
        QTextStream(stdout) << "job " << index + 1 << ": " << printer.jobs().at(index).size() << " bytes\n" << Qt::flush;
    });
    QTextStream(stdout) << "fake-printer listening on " << printer.address() << ", jobs to " << folder << "\n" << Qt::flush;
    return app.exec();
}
