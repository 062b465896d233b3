#include "t1_api/trusted_roots.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QSslConfiguration>

#include <gtest/gtest.h>

using namespace t1api;

namespace {

struct Root {
    const char* commonName;
    const char* organization;
    const char* sha256;
    const char* notAfter; // UTC, ISO 8601
};

// The roots the back office, the update host and the error collector chain to.
const Root kRoots[] = {
    {"ISRG Root X1", "Internet Security Research Group",
     "96:BC:EC:06:26:49:76:F3:74:60:77:9A:CF:28:C5:A7:CF:E8:A3:C0:AA:E1:1A:8F:FC:EE:05:C0:BD:DF:08:C6",
     "2035-06-04T11:04:38Z"},
    {"ISRG Root X2", "Internet Security Research Group",
     "69:72:9B:8E:15:A8:6E:FC:17:7A:57:AF:B7:17:1D:FC:64:AD:D2:8C:2F:CA:8C:F1:50:7E:34:45:3C:CB:14:70",
     "2040-09-17T16:00:00Z"},
    {"GTS Root R1", "Google Trust Services LLC",
     "D9:47:43:2A:BD:E7:B7:FA:90:FC:2E:6B:59:10:1B:12:80:E0:E1:C7:E4:E4:0F:A3:C6:88:7F:FF:57:A7:F4:CF",
     "2036-06-22T00:00:00Z"},
    {"GTS Root R4", "Google Trust Services LLC",
     "34:9D:FA:40:58:C5:E2:63:12:3B:39:8A:E7:95:57:3C:4E:13:13:C8:3F:E6:8F:93:55:6C:D5:E8:03:1B:3C:7D",
     "2036-06-22T00:00:00Z"},
};

QString fingerprint(const QSslCertificate& cert)
{
    return QString::fromLatin1(cert.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

QStringList fingerprints(const QList<QSslCertificate>& certs)
{
    QStringList out;
    for (const auto& cert : certs)
        out << fingerprint(cert);
    return out;
}

} // namespace

TEST(TrustedRootsTest, BundleHoldsTheFourRootsWithTheirFingerprints)
{
    const QList<QSslCertificate> certs = trustedRootCertificates();
    ASSERT_EQ(certs.size(), 4);
    for (qsizetype i = 0; i < certs.size(); ++i) {
        const Root& root = kRoots[i];
        SCOPED_TRACE(root.commonName);
        EXPECT_EQ(fingerprint(certs[i]), QString::fromLatin1(root.sha256));
        EXPECT_EQ(certs[i].subjectInfo(QSslCertificate::CommonName), QStringList{QString::fromLatin1(root.commonName)});
        EXPECT_EQ(certs[i].subjectInfo(QSslCertificate::Organization),
                  QStringList{QString::fromLatin1(root.organization)});
        EXPECT_EQ(certs[i].subjectInfo(QSslCertificate::CountryName), QStringList{QStringLiteral("US")});
        EXPECT_EQ(certs[i].expiryDate().toUTC().toString(Qt::ISODate), QString::fromLatin1(root.notAfter));
        EXPECT_TRUE(certs[i].isSelfSigned());
    }
}

TEST(TrustedRootsTest, InstallAddsTheRootsOnceAndKeepsTheSystemTrust)
{
    const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    installTrustedRoots();
    installTrustedRoots();
    const QStringList trusted = fingerprints(QSslConfiguration::defaultConfiguration().caCertificates());
    for (const Root& root : kRoots)
        EXPECT_EQ(trusted.count(QString::fromLatin1(root.sha256)), 1) << root.commonName;
    for (const QString& systemRoot : fingerprints(system))
        EXPECT_TRUE(trusted.contains(systemRoot)) << systemRoot.toStdString();
}

// The program starts the read off its event loop (it takes a tenth of a
// second, which the window should not wait for). Run alone, as ctest runs
// each test: earlier tests of the file have installed the roots already.
TEST(TrustedRootsTest, InstallInTheBackgroundEndsWithTheSameTrust)
{
    const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    const auto trusted = [] { return fingerprints(QSslConfiguration::defaultConfiguration().caCertificates()); };
    const auto holdsTheRoots = [&trusted] {
        const QStringList now = trusted();
        for (const Root& root : kRoots) {
            if (!now.contains(QString::fromLatin1(root.sha256)))
                return false;
        }
        return true;
    };
    installTrustedRootsInBackground();
    // The read ends on a worker and is installed on this thread's loop.
    QDeadlineTimer deadline(60'000);
    while (!holdsTheRoots() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(holdsTheRoots());
    // Installing again, either way, adds nothing.
    installTrustedRoots();
    installTrustedRootsInBackground();
    QCoreApplication::processEvents();
    const QStringList now = trusted();
    for (const Root& root : kRoots)
        EXPECT_EQ(now.count(QString::fromLatin1(root.sha256)), 1) << root.commonName;
    for (const QString& systemRoot : fingerprints(system))
        EXPECT_TRUE(now.contains(systemRoot)) << systemRoot.toStdString();
}

// A program that asks for a connection before the background read is done
// gets the whole trust at once: the request waits for the read.
TEST(TrustedRootsTest, ARequestWhileTheBackgroundReadRunsWaitsForIt)
{
    installTrustedRootsInBackground();
    waitForTrustedRoots();
    const QStringList now = fingerprints(QSslConfiguration::defaultConfiguration().caCertificates());
    for (const Root& root : kRoots)
        EXPECT_EQ(now.count(QString::fromLatin1(root.sha256)), 1) << root.commonName;
}

// A request in a program that never asked for the roots (a test, a tool) must
// not read the system's whole trust store on its loop: waiting for them only
// waits for a read under way.
TEST(TrustedRootsTest, WaitingWithoutAReadUnderWayChangesNothing)
{
    const QStringList before = fingerprints(QSslConfiguration::defaultConfiguration().caCertificates());
    waitForTrustedRoots();
    EXPECT_EQ(fingerprints(QSslConfiguration::defaultConfiguration().caCertificates()), before);
}
