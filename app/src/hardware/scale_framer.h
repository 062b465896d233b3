#pragma once

#include <QByteArray>
#include <QStringList>

namespace pos {

// Cuts the scale's byte stream into frames. STX/ACK start a frame, ETX, LF
// and CR end one, NAK is a frame of its own; a frame longer than 120 bytes
// is dropped. The buffer carries over between chunks.
class ScaleFramer {
public:
    static constexpr int kMaxFrame = 120;

    // The complete frames found in the chunk (Latin-1 text), in order.
    QStringList feed(const QByteArray& chunk);

private:
    QByteArray m_buffer;
};

} // namespace pos
