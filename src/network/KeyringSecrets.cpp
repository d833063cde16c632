#include "network/KeyringSecrets.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace kestrova::network {

namespace {

const QString service = QStringLiteral("Kestrova");

// Runs a job to its end on a local event loop.
void finish(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

} // namespace

SecretStore::Outcome readKeyringSecret(const QString &key)
{
    QKeychain::ReadPasswordJob job(service);
    job.setKey(key);
    finish(job);
    if (job.error() == QKeychain::EntryNotFound)
        return {true, std::nullopt, {}};
    if (job.error() != QKeychain::NoError)
        return {false, std::nullopt, job.errorString()};
    return {true, job.textData(), {}};
}

SecretStore::Outcome writeKeyringSecret(const QString &key, const QString &secret)
{
    QKeychain::WritePasswordJob job(service);
    job.setKey(key);
    job.setTextData(secret);
    finish(job);
    if (job.error() != QKeychain::NoError)
        return {false, std::nullopt, job.errorString()};
    return {true, std::nullopt, {}};
}

SecretStore::Outcome removeKeyringSecret(const QString &key)
{
    QKeychain::DeletePasswordJob job(service);
    job.setKey(key);
    finish(job);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        return {false, std::nullopt, job.errorString()};
    return {true, std::nullopt, {}};
}

} // namespace kestrova::network
