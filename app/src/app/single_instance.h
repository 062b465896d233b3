#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLockFile;

namespace pos {

// One running program per user session. The first start holds a lock file
// and listens on a local socket; a later start hands its arguments to the
// first one (which raises its window) and ends. A lock left by a program
// that died is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome { first, handedOver };

    // `folder` holds the lock and the socket (the user's runtime folder in
    // the program, which only the user can enter). An unreadable lock (an
    // empty or damaged file) is stale at once.
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the first instance, or hands `arguments` to the running one.
    // While the running one is still starting it is asked again every 250 ms,
    // at most 40 times; after that this start goes on as a first instance.
    Outcome claim(const QStringList& arguments, int rounds = 40, int roundMs = 250);

    static QString defaultFolder();

signals:
    // A later start asked this instance to come to the front.
    void activationRequested(const QStringList& arguments);

private:
    bool listen();
    bool handOver(const QStringList& arguments);

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace pos
