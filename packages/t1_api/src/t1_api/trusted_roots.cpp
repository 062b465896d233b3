#include "t1_api/trusted_roots.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslConfiguration>
#include <QThreadPool>

#include <future>
#include <memory>
#include <mutex>

// The resources of a static library are only linked in when referenced.
static void initTrustedRootsResource()
{
    Q_INIT_RESOURCE(trusted_roots);
}

namespace t1api {
namespace {

const char* const kRootFiles[] = {
    ":/t1_api/roots/isrg_root_x1.pem",
    ":/t1_api/roots/isrg_root_x2.pem",
    ":/t1_api/roots/gts_root_r1.pem",
    ":/t1_api/roots/gts_root_r4.pem",
};

} // namespace

QList<QSslCertificate> trustedRootCertificates()
{
    initTrustedRootsResource();
    QList<QSslCertificate> roots;
    for (const char* path : kRootFiles) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The comment line in front of each certificate is skipped by the
        // PEM reader.
        roots += QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    }
    return roots;
}

namespace {

// The CA list the default configuration gets: what it has, the system's roots
// and ours, each once. Empty when ours cannot be read or anything fails: the
// system's own trust then stays in place.
QList<QSslCertificate> trustedList()
{
    try {
        const QList<QSslCertificate> roots = trustedRootCertificates();
        if (roots.isEmpty())
            return {};
        // Setting any CA list switches off the on-demand loading of the system
        // roots, so the system's roots are written into the list too.
        QList<QSslCertificate> cas = QSslConfiguration::defaultConfiguration().caCertificates();
        for (const QSslCertificate& cert : QSslConfiguration::systemCaCertificates()) {
            if (!cas.contains(cert))
                cas.append(cert);
        }
        for (const QSslCertificate& cert : roots) {
            if (!cas.contains(cert))
                cas.append(cert);
        }
        return cas;
    } catch (...) {
        return {};
    }
}

// Where the install stands.
struct Install {
    std::mutex lock;
    bool done = false;
    // The list a background read is making, while one runs or waits.
    std::shared_future<QList<QSslCertificate>> pending;
};

Install& install()
{
    static Install state;
    return state;
}

} // namespace

void installTrustedRoots()
{
    Install& state = install();
    std::unique_lock<std::mutex> hold(state.lock);
    if (state.done)
        return;
    // A background read under way is waited for rather than done twice.
    const std::shared_future<QList<QSslCertificate>> pending = state.pending;
    hold.unlock();
    const QList<QSslCertificate> cas = pending.valid() ? pending.get() : trustedList();
    hold.lock();
    if (state.done)
        return;
    state.done = true;
    state.pending = {};
    if (cas.isEmpty())
        return;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(cas);
    QSslConfiguration::setDefaultConfiguration(config);
}

void waitForTrustedRoots()
{
    Install& state = install();
    {
        const std::lock_guard<std::mutex> hold(state.lock);
        if (state.done || !state.pending.valid())
            return;
    }
    installTrustedRoots();
}

void installTrustedRootsInBackground()
{
    Install& state = install();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        installTrustedRoots();
        return;
    }
    auto promise = std::make_shared<std::promise<QList<QSslCertificate>>>();
    {
        const std::lock_guard<std::mutex> hold(state.lock);
        if (state.done || state.pending.valid())
            return;
        state.pending = promise->get_future().share();
    }
    // The application waits for the pool's work when it goes, so the
    // application the install is handed to outlives the read.
    QThreadPool::globalInstance()->start([promise] {
        promise->set_value(trustedList());
        // Installed on the application's thread once read, unless an
        // install that could not wait has taken it already.
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(application, [] { installTrustedRoots(); }, Qt::QueuedConnection);
    });
}

} // namespace t1api
