/*
 * Fetches an update offer, downloads the offered package and starts the installer on it.
 * fetchLatest yields an UpdateInfo or nothing; downloadVerified streams the package to disk,
 * reopens it read-only and lets fileMatches judge the bytes read back. The descriptor that was
 * checked moves into a VerifiedPackage, whose /proc path launchInstaller passes on, so that object
 * must outlive the installer's reading. Both network calls run under a timer from endAfter and
 * follow no redirects. A failed check ends in an empty result, a failed download or launch in an
 * exception.
 */
#include "update/update_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTimer>
#include <QUrlQuery>

#include <qcoro/qcoronetworkreply.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pos {

namespace {

// A longer body is aborted by the downloadProgress handler in fetchLatest and then counts as no
// update.
constexpr qint64 kLatestReplyLimit = 64 * 1024;
// What Qt may hold of a body we have not read yet: its network thread waits
// for us instead of piling the download up in memory while the loop is busy.
constexpr qint64 kReadBuffer = 1024 * 1024;

const QString kChecksumMismatch =
    QStringLiteral("the downloaded installer does not match the published checksum — it was deleted");

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// write may take fewer bytes than it was given, so the loop moves on by what was taken until
// nothing is left.
bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Reads the open file from its start and checks digest, size and signature.
bool fileMatches(int fd, const UpdateInfo& info, const QByteArray& publisherKeyPem)
{
    // The BIO reads the array's own memory without a copy, so publisherKeyPem must outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(publisherKeyPem.constData(),
                                                                  static_cast<int>(publisherKeyPem.size())),
                                                  BIO_free);
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    // An empty or unreadable key throws instead of returning false, which keeps a build without a
    // key apart from a bad download.
    if (!key)
        throw UpdateIntegrityError(QStringLiteral("this build has no usable publisher key for updates"));
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        throw UpdateIntegrityError(QStringLiteral("the publisher key cannot verify signatures"));

    if (::lseek(fd, 0, SEEK_SET) != 0)
        return false;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    qint64 total = 0;
    char buffer[64 * 1024];
    // One pass feeds both the hash and the signature check, so both judge the same bytes, and
    // memory use stays at one buffer whatever the package's size.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        total += n;
        digest.addData(QByteArrayView(buffer, n));
        if (EVP_DigestVerifyUpdate(ctx.get(), buffer, static_cast<size_t>(n)) != 1)
            return false;
    }
    if (info.size && total != *info.size)
        return false;
    // toHex writes lowercase digits and fromJson lowered the offered digest, so a plain comparison
    // is enough.
    if (digest.result().toHex() != info.sha256.toLatin1())
        return false;
    // Only 1 means a valid signature; errors may be negative, so the result must not be used as a
    // truth value.
    return EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char*>(info.signature.constData()),
                                 static_cast<size_t>(info.signature.size()))
        == 1;
}

// Aborts the reply when it is still running after `limit`; true once it did.
std::shared_ptr<bool> endAfter(QNetworkReply& reply, std::chrono::milliseconds limit)
{
    auto fired = std::make_shared<bool>(false);
    // As a child of the reply the timer dies with it and cannot fire on a destroyed reply.
    auto* timer = new QTimer(&reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, &reply, [&reply, fired] {
        if (reply.isFinished())
            return;
        *fired = true;
        // abort may emit finished before it returns, so the flag has to be set first for the code
        // that wakes up and reads it.
        reply.abort();
    });
    timer->start(limit);
    return fired;
}

} // namespace

// Takes over the descriptor: the destructor closes it, so the caller must not.
VerifiedPackage::VerifiedPackage(QString path, int fd)
    : m_path(std::move(path))
    , m_fd(fd)
{
}

VerifiedPackage::~VerifiedPackage()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString VerifiedPackage::handOffPath() const
{
    // Process 4321 with descriptor 17 gives /proc/4321/fd/17. The path works only while this
    // process runs and the package object exists.
    return QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(m_fd);
}

// The texts come by value because the coroutine reads them after the caller may have moved on; net
// is only referenced and must outlive the wait.
QCoro::Task<std::optional<UpdateInfo>> fetchLatest(QNetworkAccessManager& net, QUrl baseUrl,
                                                   std::optional<QString> deviceId, QString platform,
                                                   QString currentVersion, QStringList allowedHosts,
                                                   std::chrono::milliseconds limit)
{
    // A base path of "/api" or "/api/" gives the same result, "/api/v1/public/apps/pos/latest".
    QString path = baseUrl.path();
    if (path.endsWith(u'/'))
        path.chop(1);
    QUrl url = baseUrl;
    url.setPath(path + QStringLiteral("/v1/public/apps/pos/latest"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("platform"), platform);
    query.addQueryItem(QStringLiteral("channel"), QStringLiteral("stable"));
    query.addQueryItem(QStringLiteral("current"), currentVersion);
    if (deviceId)
        query.addQueryItem(QStringLiteral("device"), *deviceId);
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("accept", "application/json");
    request.setTransferTimeout(static_cast<int>(limit.count()));
    // A redirect is not followed; its 3xx status fails the test for 200 below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(net.get(request));
    reply->setReadBufferSize(kReadBuffer);
    // Qt's transfer timeout measures silence only; a trickle is cut here.
    endAfter(*reply, limit);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(), [r = reply.get()](qint64 received, qint64) {
        if (received > kLatestReplyLimit)
            r->abort();
    });
    co_await qCoro(reply.get()).waitForFinished();
    if (reply->error() != QNetworkReply::NoError
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    const QByteArray body = reply->readAll();
    // The last argument turns exceptions off, so broken JSON comes back as a discarded value.
    const Json json = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        co_return std::nullopt;
    auto available = json.find("updateAvailable");
    if (available == json.end() || !available->is_boolean() || !available->get<bool>())
        co_return std::nullopt;
    // A named result: GCC 12 loses the value of a temporary in co_return.
    std::optional<UpdateInfo> info = UpdateInfo::fromJson(json, allowedHosts, currentVersion);
    co_return info;
}

QString privateUpdateFolder(const QString& base)
{
    const QString folder = QDir(base).filePath(QStringLiteral("tavlo-one-pos-update"));
    const QByteArray native = QFile::encodeName(folder);
    QDir().mkpath(base);
    // The folder may remain from an earlier update, so EEXIST is no failure; the lstat below
    // decides whether the entry found is acceptable.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw UpdateIntegrityError(QStringLiteral("cannot create the update folder %1").arg(folder));
    struct stat info {};
    // lstat does not follow a symbolic link, so a link under this name is refused even when it
    // points to a directory.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        throw UpdateIntegrityError(QStringLiteral("the update folder %1 is not a private folder of this user").arg(folder));
    // Mode 0755 masked with 077 leaves 055 and is tightened; 0700 leaves 0 and needs no change.
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw UpdateIntegrityError(QStringLiteral("the update folder %1 cannot be made private").arg(folder));
    return folder;
}

QCoro::Task<std::shared_ptr<VerifiedPackage>> downloadVerified(
    QNetworkAccessManager& net, UpdateInfo info, QString folder, QByteArray publisherKeyPem,
    std::function<void(qint64 received, std::optional<qint64> total)> progress, DownloadLimits limits)
{
    // The version went through the version check: digits and dots only.
    if (!compareVersions(info.version, info.version))
        throw UpdateIntegrityError(QStringLiteral("the update's version is not a plain version number"));
    // The version becomes part of a file name, so it must hold no path characters: 1.4.2 gives
    // TavloOnePOS-1.4.2.deb.
    const QString path = QDir(folder).filePath(QStringLiteral("TavloOnePOS-%1.deb").arg(info.version));
    const QByteArray native = QFile::encodeName(path);
    ::unlink(native.constData());
    // O_EXCL makes the open fail if the name was taken again after the unlink, so the bytes go
    // into a new file.
    int out = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        throw UpdateIntegrityError(QStringLiteral("cannot write the update file %1").arg(path));
    // Setting out to -1 lets this run after an earlier close without closing a descriptor number
    // twice.
    auto discard = [&] {
        if (out >= 0)
            ::close(out);
        out = -1;
        ::unlink(native.constData());
    };

    if (info.size && *info.size > limits.maxBytes) {
        discard();
        throw UpdateIntegrityError(QStringLiteral("the update is larger than an update may be"));
    }
    QNetworkRequest request(info.url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(net.get(request));
    reply->setReadBufferSize(kReadBuffer);
    const std::shared_ptr<bool> timedOut = endAfter(*reply, limits.transfer);
    // An announced size of 1000 stops the transfer once more than 1000 bytes have arrived; without
    // one the general cap applies.
    const qint64 limit = info.size ? *info.size : limits.maxBytes;
    qint64 received = 0;
    bool tooLong = false;
    bool writeFailed = false;
    // Emptying the reply here keeps the transfer going, since Qt stops reading from the network
    // while the read buffer is full.
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200) {
            // Only the status matters; an error body is not kept.
            reply->abort();
            return;
        }
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        // Tested before the write, so the file on disk does not grow past the limit.
        if (received > limit) {
            tooLong = true;
            reply->abort();
            return;
        }
        if (!writeAll(out, chunk.constData(), chunk.size())) {
            writeFailed = true;
            reply->abort();
            return;
        }
        std::optional<qint64> total;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            total = length.toLongLong();
        else if (info.size)
            total = info.size;
        if (progress)
            progress(received, total);
    });
    co_await qCoro(reply.get()).waitForFinished();
    // Our own aborts also show up as a reply error, so the flags are looked at before
    // reply->error() or the real cause would be hidden.
    if (*timedOut) {
        discard();
        throw UpdateIntegrityError(QStringLiteral("the download did not finish in time"));
    }
    // With an announced size, a body that is too long goes on to the checksum message further down
    // instead.
    if (tooLong && !info.size) {
        discard();
        throw UpdateIntegrityError(QStringLiteral("the download is larger than an update may be — it was deleted"));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200 && !tooLong) {
        discard();
        // Status 0 means no HTTP answer came at all, so Qt's own error text is given in place of a
        // number such as 404.
        if (status == 0)
            throw UpdateIntegrityError(QStringLiteral("download failed (%1)").arg(reply->errorString()));
        throw UpdateIntegrityError(QStringLiteral("download failed (%1)").arg(status));
    }
    if (writeFailed) {
        discard();
        throw UpdateIntegrityError(QStringLiteral("cannot write the update file %1").arg(path));
    }
    // A transfer that began with 200 and broke off throws a plain runtime_error, which a handler
    // for UpdateIntegrityError alone does not catch.
    if (reply->error() != QNetworkReply::NoError && !tooLong) {
        discard();
        throw std::runtime_error(reply->errorString().toStdString());
    }
    // Picks up bytes still waiting in the reply after the last readyRead, under the same limit; an
    // aborted reply may be closed already.
    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    if (!rest.isEmpty() && !tooLong) {
        received += rest.size();
        if (received > limit || !writeAll(out, rest.constData(), rest.size()))
            tooLong = true;
    }
    if (::fsync(out) != 0 || ::close(out) != 0) {
        out = -1;
        discard();
        throw UpdateIntegrityError(QStringLiteral("cannot write the update file %1").arg(path));
    }
    out = -1;
    if (tooLong) {
        ::unlink(native.constData());
        throw UpdateIntegrityError(kChecksumMismatch);
    }
    // Check what lies on disk, through the descriptor the installer gets.
    const int in = ::open(native.constData(), O_RDONLY | O_NOFOLLOW);
    if (in < 0) {
        ::unlink(native.constData());
        throw UpdateIntegrityError(QStringLiteral("cannot read the update file %1").arg(path));
    }
    // The package owns the descriptor from here on, so each exit below closes it, also when
    // fileMatches throws.
    auto package = std::make_shared<VerifiedPackage>(path, in);
    bool good = false;
    try {
        good = fileMatches(in, info, publisherKeyPem);
    } catch (...) {
        ::unlink(native.constData());
        throw;
    }
    if (!good) {
        ::unlink(native.constData());
        throw UpdateIntegrityError(kChecksumMismatch);
    }
    ::lseek(in, 0, SEEK_SET);
    co_return package;
}

void launchInstaller(const VerifiedPackage& package, const QStringList& command)
{
    if (command.isEmpty())
        throw UpdateIntegrityError(QStringLiteral("no installer command is set"));
    QStringList arguments;
    // Element 0 is the program. Only an argument equal to {file} is replaced; "--file={file}"
    // would pass through unchanged.
    for (qsizetype i = 1; i < command.size(); ++i)
        arguments.append(command[i] == u"{file}" ? package.handOffPath() : command[i]);
    // Success means only that the process started; the package must stay open after this returns.
    if (!QProcess::startDetached(command.first(), arguments))
        throw std::runtime_error(QStringLiteral("cannot start the installer %1").arg(command.first()).toStdString());
}

} // namespace pos
