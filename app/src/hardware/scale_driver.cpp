/*
 * Shares one scale link among several listeners and turns its bytes into weights. A watch takes a
 * share through acquire, which opens the transport for the first user; incoming bytes then pass
 * through the watch's own framer and the frame parser and leave as reading signals, while a timer
 * sends the protocol's request if it has one. Destroying a watch gives its share back, and the
 * last release closes the transport. readStable sits on top: it runs a private watch until a
 * weight settles, an error comes or a time limit passes. Objects can die while a coroutine is
 * suspended, so acquire and run test QPointers when they resume.
 */
#include "hardware/scale_driver.h"

#include "core/latch.h"
#include "core/spawn.h"
#include "hardware/scale_frame_parser.h"
#include "hardware/scale_framer.h"
#include "hardware/scale_transport.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <vector>

namespace pos {

namespace {

// The bytes that ask the scale for a weight. An empty result means the protocol is not polled, and
// run() then creates no timer.
QByteArray pollRequest(ScaleProtocol protocol)
{
    switch (protocol) {
    case ScaleProtocol::continuous: return {};
    case ScaleProtocol::mtSics: return QByteArrayLiteral("SI\r\n");
    case ScaleProtocol::nci: return QByteArrayLiteral("W\r");
    case ScaleProtocol::dibal: return QByteArray(1, '\x05');
    }
    return {};
}

} // namespace

ScaleDriver::ScaleDriver(std::unique_ptr<ScaleTransport> transport, ScaleProtocol protocol, QObject* parent)
    : ScaleDriver(std::move(transport), protocol, Limits{}, parent)
{
}

ScaleDriver::ScaleDriver(std::unique_ptr<ScaleTransport> transport, ScaleProtocol protocol, Limits limits,
                         QObject* parent)
    : QObject(parent)
    , m_transport(std::move(transport))
    , m_protocol(protocol)
    , m_limits(limits)
{
}

ScaleDriver::~ScaleDriver()
{
    // The transport goes in as a parameter, not a capture: parameters live in the coroutine frame,
    // so it stays alive until close() ends, even though this driver is gone by then.
    if (m_open && m_transport)
        spawn([](std::unique_ptr<ScaleTransport> transport) -> QCoro::Task<void> {
            co_await transport->close();
        }(std::move(m_transport)), QStringLiteral("scale close"));
}

// Takes one share, to be matched by one release(). If the transport is already open this only
// counts. m_users rises at the very end, so a failed open leaves no share to give back.
QCoro::Task<void> ScaleDriver::acquire()
{
    QPointer<ScaleDriver> self(this);
    if (!m_open && m_opening) {
        const auto [ok, code] = co_await qCoro(this, &ScaleDriver::openSettled);
        if (!ok)
            throw ScaleException::of(code);
    } else if (!m_open) {
        // Set before suspending, so that an acquire arriving meanwhile waits for openSettled
        // instead of opening the transport a second time.
        m_opening = true;
        QString failure;
        try {
            co_await m_transport->open();
        } catch (const ScaleException& error) {
            // Kept as text instead of rethrown here, because m_opening must be reset and the
            // waiting users told first.
            failure = error.code();
        } catch (...) {
            failure = QStringLiteral("scale.no_data");
        }
        if (!self)
            throw ScaleException::of(QStringLiteral("scale.no_data"));
        // Both flags are final before openSettled goes out, since slots run by the signal may read
        // them.
        m_opening = false;
        m_open = failure.isEmpty();
        // Users that waited for this open share its outcome.
        emit openSettled(m_open, failure);
        if (!m_open)
            throw ScaleException::of(failure);
    }
    // The waiting branch joins here, and the driver may have been destroyed while it was
    // suspended.
    if (!self)
        throw ScaleException::of(QStringLiteral("scale.no_data"));
    ++m_users;
}

void ScaleDriver::release()
{
    // A surplus release cannot push the count below zero.
    if (m_users > 0)
        --m_users;
    if (m_users == 0 && m_open) {
        m_open = false;
        // Closing never fails; the transport stays ours for the next open.
        spawn(m_transport->close(), QStringLiteral("scale close"));
    }
}

std::unique_ptr<ScaleWatch> ScaleDriver::watch()
{
    // The constructor is private, which make_unique cannot reach. The caller owns the watch; run()
    // keeps only QPointers to it.
    std::unique_ptr<ScaleWatch> stream(new ScaleWatch(this));
    spawn(stream->run(), QStringLiteral("scale watch"));
    return stream;
}

ScaleWatch::ScaleWatch(ScaleDriver* driver)
    : m_driver(driver)
    , m_framer(new ScaleFramer)
{
}

// Releases only a share that run() has recorded in m_holding. If the watch dies while the
// transport is still opening, the flag is false and run() gives the share back itself.
ScaleWatch::~ScaleWatch()
{
    m_ended = true;
    delete m_framer;
    if (m_holding && m_driver)
        m_driver->release();
}

QCoro::Task<void> ScaleWatch::run()
{
    QPointer<ScaleWatch> self(this);
    // A local copy, because m_driver disappears with the watch while the share may still have to
    // be released.
    QPointer<ScaleDriver> driver = m_driver;
    // Let the caller connect to our signals before anything is delivered.
    {
        Latch later;
        later.release();
        co_await qCoro(&later, &Latch::released);
    }
    if (!self || !m_driver)
        co_return;
    try {
        co_await driver->acquire();
    } catch (const ScaleException& error) {
        if (self) {
            emit failed(error);
            emit finished();
        }
        co_return;
    }
    if (!self) {
        // Destroyed while opening: give our share back.
        if (driver)
            driver->release();
        co_return;
    }
    // From here on the destructor is responsible for giving the share back.
    m_holding = true;
    ScaleTransport* transport = m_driver->m_transport.get();
    // Each watch listens to the shared transport directly. With this as the receiver, Qt drops
    // both connections when the watch is destroyed.
    connect(transport, &ScaleTransport::bytesReceived, this, &ScaleWatch::onBytes);
    connect(transport, &ScaleTransport::streamFailed, this,
            [this](const QString& code) { emit failed(ScaleException::of(code)); });
    const QByteArray poll = pollRequest(m_driver->protocol());
    if (!poll.isEmpty()) {
        auto sendPoll = [this, poll] {
            if (!m_driver || m_ended)
                return;
            // A failed poll write is ignored: the no-data limit tells.
            spawn([](QPointer<ScaleDriver> driver, QByteArray bytes) -> QCoro::Task<void> {
                if (!driver)
                    co_return;
                try {
                    co_await driver->m_transport->write(bytes);
                } catch (...) {
                }
            }(m_driver, poll), QStringLiteral("scale poll"));
        };
        m_poll = new QTimer(this);
        m_poll->setInterval(m_driver->m_limits.pollInterval);
        connect(m_poll, &QTimer::timeout, this, sendPoll);
        // The first request goes out now, not after a full interval (250 ms by default).
        sendPoll();
        m_poll->start();
    }
}

void ScaleWatch::onBytes(const QByteArray& bytes)
{
    if (!m_driver)
        return;
    const ScaleProtocol protocol = m_driver->protocol();
    for (const QString& frame : m_framer->feed(bytes)) {
        auto result = parseScaleFrame(protocol, frame, m_carry);
        // Stored before the signal, because a slot may destroy this watch. The list of frames is
        // independent of the framer, but the members are gone then, so the loop must stop.
        m_carry = result.carry;
        if (result.report) {
            QPointer<ScaleWatch> self(this);
            emit reading(*result.report);
            if (!self)
                return;
        }
    }
}

// A positive reading flagged stable wins at once, and one flagged unstable starts the count over.
// Zero and negative weights never win but do count as arrived, so an empty scale ends in
// "scale.unstable", not "scale.no_data".
QCoro::Task<ScaleReading> ScaleDriver::readStable()
{
    struct State {
        bool arrived = false;
        bool decided = false;
        std::optional<ScaleReading> result;
        std::optional<ScaleException> error;
        std::vector<Dec> recent;
    };
    auto state = std::make_shared<State>();
    // Only the first success or failure counts; `done` fires once it is known.
    QObject decider;
    Latch done;
    auto decide = [&done, state](std::optional<ScaleReading> reading, std::optional<ScaleException> error) {
        if (state->decided)
            return;
        state->decided = true;
        state->result = std::move(reading);
        state->error = std::move(error);
        done.release();
    };

    QTimer noData;
    noData.setSingleShot(true);
    QTimer unstable;
    unstable.setSingleShot(true);
    // The decider is the context object of these connections: it lives in the coroutine frame, as
    // do the locals that the slots capture by reference.
    connect(&noData, &QTimer::timeout, &decider, [&] {
        if (!state->arrived)
            decide(std::nullopt, ScaleException::of(QStringLiteral("scale.no_data")));
    });
    connect(&unstable, &QTimer::timeout, &decider, [&] {
        // With the default limits a silent scale has already failed at 3 s; this choice matters
        // when the unstable limit is the shorter one.
        decide(std::nullopt, ScaleException::of(state->arrived ? QStringLiteral("scale.unstable")
                                                               : QStringLiteral("scale.no_data")));
    });

    auto stream = watch();
    const Dec band = Dec::parse("0.002");
    connect(stream.get(), &ScaleWatch::reading, &decider, [&, band](const ScaleReading& r) {
        state->arrived = true;
        if (r.overload)
            return decide(std::nullopt, ScaleException::of(QStringLiteral("scale.overload")));
        if (!r.kg.isPositive()) {
            state->recent.clear();
            return;
        }
        if (r.stable == true)
            return decide(r, std::nullopt);
        if (r.stable == false) {
            state->recent.clear();
            return;
        }
        // Each weight is compared with the one before it, not with the first. 1.000, 1.002, 1.004
        // settles at 1.004, since both steps are exactly 0.002; 1.000, 1.003 drops the first and
        // starts a new run at 1.003.
        if (!state->recent.empty() && (r.kg - state->recent.back()).abs() > band)
            state->recent.clear();
        state->recent.push_back(r.kg);
        if (static_cast<int>(state->recent.size()) >= kReadingsNeeded)
            decide(ScaleReading{r.kg, true, r.unit, false}, std::nullopt);
    });
    connect(stream.get(), &ScaleWatch::failed, &decider,
            [&](const ScaleException& error) { decide(std::nullopt, error); });

    // The time the transport takes to open counts against both limits.
    noData.start(m_limits.noData);
    unstable.start(m_limits.unstable);
    co_await qCoro(&done, &Latch::released);
    noData.stop();
    unstable.stop();
    // Gives the share back before the outcome is delivered, so the transport closes here unless
    // another watch uses it.
    stream.reset();
    if (state->error)
        throw *state->error;
    co_return *state->result;
}

} // namespace pos
