/*
 * Plays the scale on the master side of a pseudo-terminal: a notifier on the event loop picks up
 * what the till writes, logs it and sends back the next queued answer.
 */
#include "scripted_scale.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace pos::test {

ScriptedScale::ScriptedScale()
{
    char name[256] = {};
    termios raw{};
    // Raw mode keeps the terminal layer from echoing bytes or changing CR and LF, which would
    // spoil the frames.
    cfmakeraw(&raw);
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    // onReadable() reads until nothing is left, so a blocking master would hang there.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ScriptedScale::onReadable);
}

ScriptedScale::~ScriptedScale()
{
    delete m_notifier;
    if (m_master >= 0)
        ::close(m_master);
    // Keeping the slave open until now stops the pair from hanging up while
    // the till reopens its side.
    if (m_slave >= 0)
        ::close(m_slave);
}

void ScriptedScale::send(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

void ScriptedScale::onReadable()
{
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        m_received.append(buffer, n);
        // Counts reads, not requests: two requests picked up together add one.
        ++m_polls;
        if (!m_answers.isEmpty())
            send(m_answers.takeFirst());
    }
}

} // namespace pos::test
