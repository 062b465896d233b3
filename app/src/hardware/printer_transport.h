#pragma once

#include "print/printer_config.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace pos {

// The printing error shown to the cashier (Arabic or English by the UI
// language). Thrown by printer transports and the print service; callers
// around printing catch only this class.
class PrinterException : public std::exception {
public:
    PrinterException(QString messageAr, QString messageEn, std::optional<QString> cause = std::nullopt);

    const QString& messageAr() const { return m_messageAr; }
    const QString& messageEn() const { return m_messageEn; }
    const std::optional<QString>& cause() const { return m_cause; }
    // "PrinterException(<en>)" or "PrinterException(<en>: <cause>)"
    QString toString() const;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_messageAr;
    QString m_messageEn;
    std::optional<QString> m_cause;
    QByteArray m_what;
};

// Result of a printer health check.
struct PrinterProbe {
    PrinterHealth health = PrinterHealth::unknown;
    std::optional<QString> detail;
};

// Delivers finished ESC/POS jobs to the receipt printer described by a
// PrinterConfig. The till makes one per job or check with the settings of
// that moment.
class PrinterTransport {
public:
    virtual ~PrinterTransport() = default;

    // Completes once the job has been handed over; fails only with
    // PrinterException.
    virtual QCoro::Task<void> send(QByteArray job) = 0;
    // Never fails.
    virtual QCoro::Task<PrinterProbe> probe() = 0;
};

using PrinterTransportFactory = std::function<std::unique_ptr<PrinterTransport>(const PrinterConfig&)>;

} // namespace pos
