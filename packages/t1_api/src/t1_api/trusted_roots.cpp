#include "t1_api/trusted_roots.h"

#include <QFile>
#include <QSslConfiguration>

#include <atomic>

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

void installTrustedRoots()
{
    static std::atomic_bool attempted = false;
    if (attempted.exchange(true))
        return;
    try {
        const QList<QSslCertificate> roots = trustedRootCertificates();
        if (roots.isEmpty())
            return;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        // Setting any CA list switches off the on-demand loading of the system
        // roots, so the system's roots are written into the list too.
        QList<QSslCertificate> cas = config.caCertificates();
        for (const QSslCertificate& cert : QSslConfiguration::systemCaCertificates()) {
            if (!cas.contains(cert))
                cas.append(cert);
        }
        for (const QSslCertificate& cert : roots) {
            if (!cas.contains(cert))
                cas.append(cert);
        }
        config.setCaCertificates(cas);
        QSslConfiguration::setDefaultConfiguration(config);
    } catch (...) {
        // The system's own trust stays in place.
    }
}

} // namespace t1api
