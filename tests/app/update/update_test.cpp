/*
 * Drives the updater from offer to installer against a fake back office on the local machine. A
 * throwaway key signs a made-up package, reply() describes it as an offer, and UpdateController
 * checks, downloads, verifies and hands it to a shell script that copies it. The fixture shares
 * the offer and the served bytes with the request handlers, so a test changes either one to break
 * a single link, then runs check() before install() and looks at the stage, the error text and the
 * files on disk. The remaining tests cover offer parsing and fetchLatest() without a controller.
 */
#include "update/update_banner.h"
#include "update/update_controller.h"
#include "update/update_files.h"
#include "update/update_info.h"

#include "async_wait.h"
#include "fake_back_office/fake_back_office.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace pos {
namespace {

using test::FakeBackOffice;
using test::FakeReply;

// A throwaway publisher key made for the test.
struct Publisher {
    // Owned here and freed in the destructor, so hand a Publisher on by reference, as reply()
    // does.
    EVP_PKEY* key = nullptr;
    Publisher() { key = EVP_EC_gen("P-256"); }
    ~Publisher() { EVP_PKEY_free(key); }
    // The memory BIO keeps ownership of the bytes that data points to, so they are copied into the
    // QByteArray before BIO_free().
    QByteArray publicPem() const
    {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        QByteArray pem(data, size);
        BIO_free(bio);
        return pem;
    }
    // Signs in two calls: the first, with no buffer, reports the largest size a signature may
    // take, and the second writes it and sets the real size. An ECDSA signature varies in length
    // (at most 72 bytes for P-256), so the array is cut to the real size; leftover zero bytes
    // would otherwise become part of the signature.
    QByteArray sign(const QByteArray& bytes) const
    {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key);
        size_t size = 0;
        EVP_DigestSign(ctx, nullptr, &size, reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
        QByteArray sig(static_cast<qsizetype>(size), '\0');
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &size,
                       reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
        sig.resize(static_cast<qsizetype>(size));
        EVP_MD_CTX_free(ctx);
        return sig;
    }
};

// Digest, size and signature are all computed from the same package, so the offer is consistent as
// returned. Tests that need a bad offer overwrite one field afterwards, or serve other bytes than
// the ones described here.
Json reply(const QByteArray& package, const Publisher& publisher, const QString& url, const char* version = "1.0.5")
{
    Json r = Json::object();
    r["updateAvailable"] = true;
    r["version"] = version;
    r["url"] = utf8(url);
    r["sha256"] = QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex().toStdString();
    r["size"] = package.size();
    r["signature"] = publisher.sign(package).toBase64().toStdString();
    r["notesAr"] = "تحسينات";
    r["notesEn"] = "Improvements";
    r["updateRequired"] = false;
    return r;
}

TEST(UpdateInfoTest, AcceptsOnlySafeHigherOffers)
{
    // Entries are trimmed and lowercased and the blank one between the commas is dropped, so three
    // pieces give two hosts.
    const QStringList hosts = parseDownloadHosts(QStringLiteral(" Downloads.Tavlo.One, ,127.0.0.1 "));
    EXPECT_EQ(hosts, (QStringList{"downloads.tavlo.one", "127.0.0.1"}));
    Json base = Json::object();
    base["updateAvailable"] = true;
    base["version"] = "1.0.5";
    base["url"] = "https://downloads.tavlo.one/pos/1.0.5.deb";
    base["sha256"] = std::string(64, 'a');
    base["signature"] = "c2ln";
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        bool accepted;
    };
    // Each case changes one thing in a valid offer, with 1.0.4 as the running version. Versions
    // have to be compared number by number: 1.0.10 is higher than 1.0.4 although it sorts lower as
    // text, and 0.9.99 is lower despite its large last number. Plain http passes for the loopback
    // address, which is also in the host list, but not for the other listed host.
    const Case cases[] = {
        {"valid", [](Json&) {}, true},
        {"uppercase_digest_lowered", [](Json& j) { j["sha256"] = std::string(64, 'A'); }, true},
        {"http_elsewhere", [](Json& j) { j["url"] = "http://downloads.tavlo.one/x.deb"; }, false},
        {"http_loopback_allowed_host", [](Json& j) { j["url"] = "http://127.0.0.1:9/x.deb"; }, true},
        {"host_not_listed", [](Json& j) { j["url"] = "https://evil.example/x.deb"; }, false},
        {"digest_63", [](Json& j) { j["sha256"] = std::string(63, 'a'); }, false},
        {"size_as_text", [](Json& j) { j["size"] = "12"; }, false},
        {"build_as_text", [](Json& j) { j["build"] = "8"; }, false},
        {"min_supported_number", [](Json& j) { j["minSupported"] = 3; }, false},
        {"no_signature", [](Json& j) { j.erase("signature"); }, false},
        {"same_version", [](Json& j) { j["version"] = "1.0.4"; }, false},
        {"downgrade", [](Json& j) { j["version"] = "1.0.3"; }, false},
        {"older_major_longer", [](Json& j) { j["version"] = "0.9.99"; }, false},
        {"higher_two_digit", [](Json& j) { j["version"] = "1.0.10"; }, true},
        {"version_with_path", [](Json& j) { j["version"] = "1.0.5/../../x"; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one change from leaking into the next.
        Json j = base;
        c.change(j);
        EXPECT_EQ(UpdateInfo::fromJson(j, hosts, QStringLiteral("1.0.4")).has_value(), c.accepted);
    }
    const auto info = UpdateInfo::fromJson(base, hosts, "1.0.4");
    ASSERT_TRUE(info);
    // The offer carries the signature as base64 and the parsed info holds the decoded bytes.
    EXPECT_EQ(info->signature, "sig");
}

// Runs the same request with a base path of "/api/" and of "/api"; both must reach the same path,
// with neither a doubled nor a missing slash.
TEST(UpdateCheckTest, AsksTheEndpointWithOneSlashAndNoDeviceHeaders)
{
    FakeBackOffice office;
    Publisher publisher;
    const QByteArray package = "package";
    office.route("GET", "/v1/public/apps/pos/latest", [&](test::FakeRequest&) {
        return FakeReply::json(reply(package, publisher, QStringLiteral("http://127.0.0.1:1/p.deb")));
    });
    QNetworkAccessManager net;
    for (const QString& suffix : {QStringLiteral("/"), QString()}) {
        QUrl base = office.baseUrl();
        base.setPath(QStringLiteral("/api") + suffix);
        office.route("GET", "/api/v1/public/apps/pos/latest", [&](test::FakeRequest&) {
            return FakeReply::json(reply(package, publisher, QStringLiteral("http://127.0.0.1:1/p.deb")));
        });
        const auto info = test::await(fetchLatest(net, base, QStringLiteral("dev-1"), "linux", "1.0.4", {"127.0.0.1"}));
        ASSERT_TRUE(info);
        const auto request = office.lastRequest();
        EXPECT_EQ(request.path, "/api/v1/public/apps/pos/latest");
        // Compared as raw text, so the order of the parameters counts as well as their values.
        EXPECT_EQ(request.rawQuery, "platform=linux&channel=stable&current=1.0.4&device=dev-1");
        EXPECT_FALSE(request.hasHeader("x-t1-device"));
        EXPECT_FALSE(request.hasHeader("authorization"));
        EXPECT_EQ(request.header("accept"), QByteArray("application/json"));
    }
    // A body that is not JSON and a server error both come back as an empty result, the same as
    // having no update.
    office.script("/v1/public/apps/pos/latest", FakeReply::raw(200, "not json"));
    EXPECT_FALSE(test::await(fetchLatest(net, office.baseUrl(), std::nullopt, "linux", "1.0.4", {"127.0.0.1"})));
    office.script("/v1/public/apps/pos/latest", FakeReply::error(500, "boom"));
    EXPECT_FALSE(test::await(fetchLatest(net, office.baseUrl(), std::nullopt, "linux", "1.0.4", {"127.0.0.1"})));
}

// Gives each test its own folder, server, key and valid offer. The served bytes and the offer are
// members so that a test can change them after SetUp() and before the request is made.
class UpdateInstallTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        package = QByteArray(300 * 1024, 'p') + "end";
        // The handler reads the member when a request arrives, not when the route is added, so
        // assigning the served bytes on the next line is early enough.
        office.route("GET", "/files/pos.deb", [this](test::FakeRequest&) { return FakeReply::raw(200, served, "application/octet-stream"); });
        served = package;
        office.route("GET", "/v1/public/apps/pos/latest", [this](test::FakeRequest&) { return FakeReply::json(offer); });
        // Built here because the download address needs the base URL of the running fake server.
        offer = reply(package, publisher, office.baseUrl().toString() + QStringLiteral("/files/pos.deb"));
        // A stand-in installer: copies what it is handed to a file.
        installer = dir.filePath("installer.sh");
        QFile script(installer);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Writes under a temporary name and renames at the end, so a test that waits for the
        // target file never sees it half written.
        script.write("#!/bin/sh\ncat \"$1\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Builds a controller that trusts the fixture's publisher unless another key text is given. An
    // empty key text means the default, so a test for an unusable key has to pass some text. The
    // adjust callback runs last and can override every option set before it.
    std::unique_ptr<UpdateController> controller(QByteArray keyPem = {},
                                                 const std::function<void(UpdateController::Options&)>& adjust = {})
    {
        UpdateController::Options options;
        options.currentVersion = "1.0.4";
        options.allowedHosts = {"127.0.0.1"};
        options.downloadSite = "https://tavlo.one/download";
        options.publisherKeyPem = keyPem.isEmpty() ? publisher.publicPem() : keyPem;
        options.folderBase = dir.path();
        // The script gets the package path in place of {file} as its first argument and the target
        // path as its second.
        options.installerCommand = {installer, "{file}", dir.filePath("installed.deb")};
        if (adjust)
            adjust(options);
        return std::make_unique<UpdateController>(office.baseUrl(), QStringLiteral("dev-1"), options);
    }

    QString installed() const { return dir.filePath("installed.deb"); }

    QTemporaryDir dir;
    FakeBackOffice office;
    Publisher publisher;
    QByteArray package;
    QByteArray served;
    Json offer;
    QString installer;
};

TEST_F(UpdateInstallTest, VerifiedPackageReachesTheInstallerFromAPrivateFolder)
{
    auto updates = controller();
    QList<UpdateStage> stages;
    // Records the stages as they pass, because downloading is already over when install() finishes
    // and could not be seen afterwards.
    QObject::connect(updates.get(), &UpdateController::changed, [&] { stages.append(updates->stage()); });
    ASSERT_TRUE(test::await(updates->check()));
    EXPECT_EQ(updates->stage(), UpdateStage::available);
    test::await(updates->install());
    EXPECT_EQ(updates->stage(), UpdateStage::installing) << updates->error().value_or("").toStdString();
    EXPECT_TRUE(stages.contains(UpdateStage::downloading));
    EXPECT_EQ(updates->progress(), 1.0);

    // The stand-in installer read the verified bytes through our open file.
    QElapsedTimer timer;
    timer.start();
    // The script runs as a process of its own and may still be copying when install() returns. The
    // loop keeps handling events while it waits and gives up after 10 seconds, in which case
    // opening the copy fails the test.
    while (!QFileInfo::exists(installed()) && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QFile copy(installed());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), package);

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("tavlo-one-pos-update")).constData(), &info), 0);
    // The mask keeps the permission bits alone; 0700 means that no one but the owner can list or
    // enter the folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(UpdateInstallTest, FailedChecksDeleteTheDownloadAndSayWhy)
{
    Publisher stranger;
    // Wrong bytes, a wrong size and a foreign signature share this one message; the HTTP failure
    // has its own.
    const QString mismatch =
        QStringLiteral("the downloaded installer does not match the published checksum — it was deleted");
    struct Case {
        const char* name;
        std::function<void(UpdateInstallTest&)> arrange;
        QString error;
    };
    // Each case breaks a different link. The other bytes have the same length as the package,
    // 307203, so the size cannot give them away and the digest must. The wrong size announces
    // 307204 for bytes whose digest and signature are right. The stranger's signature covers the
    // right bytes but comes from a key the controller was not given.
    const Case cases[] = {
        {"other_bytes", [](UpdateInstallTest& t) { t.served = QByteArray(300 * 1024, 'x') + "end"; }, mismatch},
        {"right_bytes_wrong_size", [](UpdateInstallTest& t) { t.offer["size"] = t.package.size() + 1; }, mismatch},
        {"longer_than_size", [](UpdateInstallTest& t) { t.served = t.package + "extra"; }, mismatch},
        {"signed_by_someone_else",
         [&stranger](UpdateInstallTest& t) { t.offer["signature"] = stranger.sign(t.package).toBase64().toStdString(); },
         mismatch},
        {"not_found", [](UpdateInstallTest& t) { t.office.script("/files/pos.deb", FakeReply::error(404, "not_found")); },
         QStringLiteral("download failed (404)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases change the fixture itself, so the bytes, the offer and the scripted replies
        // are restored before each one.
        served = package;
        offer = reply(package, publisher, office.baseUrl().toString() + QStringLiteral("/files/pos.deb"));
        office.clearScripts();
        c.arrange(*this);
        auto updates = controller();
        ASSERT_TRUE(test::await(updates->check()));
        test::await(updates->install());
        EXPECT_EQ(updates->stage(), UpdateStage::failed);
        EXPECT_EQ(updates->error(), c.error);
        // The file name holds the offered version. This and the next check show that the download
        // is gone and that the installer left no output.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("tavlo-one-pos-update/TavloOnePOS-1.0.5.deb")));
        EXPECT_FALSE(QFileInfo::exists(installed()));
    }
}

// A download that stalls, trickles or never ends fails within its bounds,
// leaves nothing behind, and the next check and install are not held up.
TEST_F(UpdateInstallTest, DownloadsEndWithinTheirBounds)
{
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        std::function<void(UpdateInstallTest&)> arrange;
        QString error;
    };
    const QString late = QStringLiteral("the download did not finish in time");
    const Case cases[] = {
        {"stalled", [](UpdateInstallTest& t) { t.office.script("/files/pos.deb", FakeReply::hanging()); }, late},
        {"trickling", [](UpdateInstallTest& t) { t.office.script("/files/pos.deb", FakeReply::trickling(20)); }, late},
        {"endless_without_a_size",
         [](UpdateInstallTest& t) {
             // With no announced size the limit can be noticed only while bytes arrive, unlike the
             // last case, where the offer itself already names 2 MiB against a bound of 1 MiB.
             t.offer.erase("size");
             t.office.script("/files/pos.deb", FakeReply::endlessChunked());
         },
         QStringLiteral("the download is larger than an update may be — it was deleted")},
        {"announced_beyond_the_bound", [](UpdateInstallTest& t) { t.offer["size"] = 2 * 1024 * 1024; },
         QStringLiteral("the update is larger than an update may be")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        offer = reply(package, publisher, office.baseUrl().toString() + QStringLiteral("/files/pos.deb"));
        office.clearScripts();
        c.arrange(*this);
        auto updates = controller({}, [](UpdateController::Options& options) {
            // Short bounds keep the test quick. The 1 MiB limit still leaves room for the normal
            // package of about 300 KiB, so the stalled and trickling cases fail on time and not on
            // size.
            options.download.transfer = 1500ms;
            options.download.maxBytes = 1024 * 1024;
        });
        ASSERT_TRUE(test::await(updates->check()));
        // The wait is far longer than the 1.5 second transfer limit, so it is the controller's own
        // limit that should end the download.
        test::await(updates->install(), 20s);
        EXPECT_EQ(updates->stage(), UpdateStage::failed);
        EXPECT_EQ(updates->error(), c.error);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("tavlo-one-pos-update/TavloOnePOS-1.0.5.deb")));
        EXPECT_FALSE(QFileInfo::exists(installed()));
        // Nothing is left running: the next check goes ahead.
        EXPECT_TRUE(test::await(updates->check()));
        EXPECT_EQ(updates->stage(), UpdateStage::available);
    }
}

// The reply keeps arriving in small pieces, so a limit on silence alone would not end it; the 1500
// ms limit must cover the whole request. The result is then empty, as for other failed checks.
TEST(UpdateCheckTest, ATricklingCheckEndsAtItsLimit)
{
    using namespace std::chrono_literals;
    FakeBackOffice office;
    office.script("/v1/public/apps/pos/latest", FakeReply::trickling(20));
    QNetworkAccessManager net;
    EXPECT_FALSE(test::await(fetchLatest(net, office.baseUrl(), std::nullopt, "linux", "1.0.4", {"127.0.0.1"}, 1500ms), 20s));
}

// The key text is not empty, so controller() passes it on instead of the fixture's key. The check
// still finds the offer; the unusable key shows only at install().
TEST_F(UpdateInstallTest, NoPublisherKeyMeansNothingInstalls)
{
    auto updates = controller("not a key");
    ASSERT_TRUE(test::await(updates->check()));
    test::await(updates->install());
    EXPECT_EQ(updates->stage(), UpdateStage::failed);
    EXPECT_EQ(updates->error(), "this build has no usable publisher key for updates");
    EXPECT_FALSE(QFileInfo::exists(installed()));
}

// The banner is made once, before the check, so each later expectation depends on it following the
// controller's changes.
TEST_F(UpdateInstallTest, BannerFollowsTheStages)
{
    auto updates = controller();
    UpdateBanner banner(*updates);
    // Fixes the language, since the error text is compared in English below.
    banner.setLocale(QLocale(QStringLiteral("en")));
    EXPECT_TRUE(banner.isHidden());  // idle: takes no space
    ASSERT_TRUE(test::await(updates->check()));
    EXPECT_FALSE(banner.isHidden());
    auto* install = banner.findChild<QWidget*>(QStringLiteral("update-install"));
    ASSERT_TRUE(install);
    EXPECT_TRUE(install->isEnabled());

    // Changed after the check, so the offer still describes the original package and the download
    // fails verification.
    served = "tampered";
    test::await(updates->install());
    ASSERT_EQ(updates->stage(), UpdateStage::failed);
    auto* error = banner.findChild<QLabel*>(QStringLiteral("update-banner.error"));
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isHidden());
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("Update failed: the downloaded installer does not match")));
    // The address at the end is the downloadSite option set in controller(), so the two must be
    // changed together.
    EXPECT_TRUE(error->text().endsWith(QStringLiteral("download the installer from https://tavlo.one/download.")));
    EXPECT_TRUE(install->isEnabled());  // a failed install can be retried
}

// An offer below the running version counts as no offer: check() yields nothing, the stage stays
// idle, and install() with nothing to install changes nothing and reports no failure.
TEST_F(UpdateInstallTest, DowngradeOrNothingNewIsNotOffered)
{
    offer["version"] = "1.0.3";
    auto updates = controller();
    EXPECT_FALSE(test::await(updates->check()));
    EXPECT_EQ(updates->stage(), UpdateStage::idle);
    test::await(updates->install());
    EXPECT_EQ(updates->stage(), UpdateStage::idle);
}

} // namespace
} // namespace pos
