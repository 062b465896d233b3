#pragma once

#include <QByteArray>
#include <QObject>

#include <qcoro/qcorotask.h>

namespace pos {

// The byte link to a scale. Received bytes arrive as bytesReceived; a broken
// link reports streamFailed (the driver reads it as "scale.no_data").
class ScaleTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ScaleTransport() override = default;

    // Fails with ScaleException when the scale cannot be opened.
    virtual QCoro::Task<void> open() = 0;
    virtual QCoro::Task<void> write(QByteArray bytes) = 0;
    // Every failure is ignored.
    virtual QCoro::Task<void> close() = 0;

signals:
    void bytesReceived(const QByteArray& bytes);
    void streamFailed(const QString& code);
};

} // namespace pos
