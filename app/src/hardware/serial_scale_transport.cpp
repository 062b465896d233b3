/*
 * Carries scale bytes over a QSerialPort without blocking: Qt's signals deliver input and errors,
 * and writes are queued. open() creates the port object and close() destroys it, so m_port is null
 * whenever the link is closed. Failures in open() and write() surface as "scale.no_data".
 */
#include "hardware/serial_scale_transport.h"

#include "hardware/scale_reading.h"

#include <QSerialPort>

namespace pos {

namespace {

bool listedPort(const QString& port, const QStringList& listed)
{
    for (const QString& name : listed) {
        if (port == name || port == QStringLiteral("/dev/") + name)
            return true;
    }
    return false;
}

} // namespace

SerialScaleTransport::SerialScaleTransport(ScaleConfig config, SerialPortLister serialPorts, QObject* parent)
    : ScaleTransport(parent)
    , m_config(std::move(config))
    , m_serialPorts(std::move(serialPorts))
{
}

SerialScaleTransport::~SerialScaleTransport() = default;

QCoro::Task<void> SerialScaleTransport::open()
{
    // Opening an open link changes nothing.
    if (m_port && m_port->isOpen())
        co_return;
    // The lister is asked at each open, so a port plugged in later can be found. A missing lister
    // refuses every port.
    if (!m_config.port || m_config.port->isEmpty() || !m_serialPorts || !listedPort(*m_config.port, m_serialPorts()))
        throw ScaleException::of(QStringLiteral("scale.no_data"));
    m_port = std::make_unique<QSerialPort>();
    m_port->setPortName(*m_config.port);
    if (!m_port->open(QIODevice::ReadWrite)) {
        // Drops the port object so that no unopened one is left behind.
        m_port.reset();
        throw ScaleException::of(QStringLiteral("scale.no_data"));
    }
    m_port->setBaudRate(m_config.baud);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    connect(m_port.get(), &QSerialPort::readyRead, this, [this] {
        const QByteArray bytes = m_port->readAll();
        if (!bytes.isEmpty())
            emit bytesReceived(bytes);
    });
    connect(m_port.get(), &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // A timeout is not a broken link, and NoError is only a state change, so neither is
        // reported.
        if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError)
            emit streamFailed(QStringLiteral("scale.no_data"));
    });
    co_return;
}

QCoro::Task<void> SerialScaleTransport::write(QByteArray bytes)
{
    if (!m_port || !m_port->isOpen())
        throw ScaleException::of(QStringLiteral("scale.no_data"));
    // Succeeds once QSerialPort has accepted all the bytes; the event loop sends them afterwards.
    if (m_port->write(bytes) != bytes.size())
        throw ScaleException::of(QStringLiteral("scale.no_data"));
    co_return;
}

QCoro::Task<void> SerialScaleTransport::close()
{
    if (m_port) {
        // Disconnected first, so that closing the port cannot be reported as a stream failure.
        m_port->disconnect(this);
        m_port->close();
        m_port.reset();
    }
    co_return;
}

} // namespace pos
