/*
 * Reads, writes and removes secrets through one QtKeychain job per operation. Each method makes a
 * job, awaits it in run, and only then looks at its error, which is either turned into a result or
 * thrown by fail.
 */
#include "core/secure_secret_store.h"

#include "core/errors.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace pos {
namespace {

// A coroutine may resume while the job is still emitting finished, so deletion waits for the event
// loop.
struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <typename JobT>
std::unique_ptr<JobT, LaterDeleter> makeJob(const QString& service, const QString& key)
{
    std::unique_ptr<JobT, LaterDeleter> job(new JobT(service));
    // The unique_ptr owns the job; self-deletion would free it before its error and text are read,
    // and then a second time.
    job->setAutoDelete(false);
    // Secrets stay in the keychain or nowhere: never in a plain settings file.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QCoro::Task<void> run(QKeychain::Job* job)
{
    // Some backends finish inside start(); the flag catches that case.
    bool finished = false;
    const auto connection = QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    job->start();
    // Awaiting a signal that has already fired would never resume.
    if (!finished)
        co_await qCoro(job, &QKeychain::Job::finished);
    QObject::disconnect(connection);
}

[[noreturn]] void fail(const char* what, const QString& key, const QKeychain::Job& job)
{
    throw StateError(QStringLiteral("Secure storage could not %1 \"%2\": %3")
                         .arg(QLatin1String(what), key, job.errorString()));
}

} // namespace

SecureSecretStore::SecureSecretStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> SecureSecretStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(job.get());
    // An absent key is a normal answer, kept apart from a real failure.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail("read", key, *job);
    co_return job->textData();
}

QCoro::Task<void> SecureSecretStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        fail("write", key, *job);
}

QCoro::Task<void> SecureSecretStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(job.get());
    // EntryNotFound passes, as the key is already gone.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail("remove", key, *job);
}

} // namespace pos
