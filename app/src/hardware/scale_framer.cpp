/*
 * Collects bytes until a control byte ends the frame, keeping an unfinished frame for the next
 * chunk.
 */
#include "hardware/scale_framer.h"

namespace pos {

QStringList ScaleFramer::feed(const QByteArray& chunk)
{
    QStringList frames;
    auto emitBuffer = [&] {
        // An empty buffer gives no frame, so CR followed by LF ends a frame once, not twice.
        if (!m_buffer.isEmpty())
            frames.append(QString::fromLatin1(m_buffer));
        m_buffer.clear();
    };
    for (char ch : chunk) {
        const auto byte = static_cast<unsigned char>(ch);
        switch (byte) {
        case 0x02: // STX
        case 0x06: // ACK
            // A partial frame still in the buffer is discarded.
            m_buffer.clear();
            break;
        case 0x03: // ETX
        case 0x0A: // LF
        case 0x0D: // CR
            emitBuffer();
            break;
        case 0x15: // NAK
            emitBuffer();
            frames.append(QString(QChar(0x15)));
            break;
        default:
            m_buffer.append(ch);
            // The 121st byte empties the buffer, itself included, so input without terminators
            // cannot make it grow without limit.
            if (m_buffer.size() > kMaxFrame)
                m_buffer.clear();
        }
    }
    return frames;
}

} // namespace pos
