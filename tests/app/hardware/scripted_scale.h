#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace pos::test {

// A scale on the far end of a pseudo-terminal pair: the till opens slavePath()
// as its serial port; the test writes the scale's bytes and sees the poll
// requests the till sends. With answers queued, each poll request is answered
// with the next one (as polled scales do).
class ScriptedScale : public QObject {
    Q_OBJECT
public:
    ScriptedScale();
    ~ScriptedScale() override;

    bool ok() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }

    void send(const QByteArray& bytes);
    void answerPollsWith(QList<QByteArray> answers) { m_answers = std::move(answers); }
    QByteArray received() const { return m_received; }
    int polls() const { return m_polls; }

private:
    void onReadable();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_received;
    QList<QByteArray> m_answers;
    int m_polls = 0;
};

} // namespace pos::test
