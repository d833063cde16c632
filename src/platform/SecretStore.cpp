#include "platform/SecretStore.h"

#include "platform/NetworkModule.h"

namespace kestrova {

namespace {

SecretStore::Outcome missing(const QString &problem)
{
    return {false, std::nullopt, problem};
}

} // namespace

SecretStore::Outcome SecretStore::read(const QString &key)
{
    QString problem;
    const NetworkServices *services = networkServices(problem);
    return services ? services->readSecret(key) : missing(problem);
}

SecretStore::Outcome SecretStore::write(const QString &key, const QString &secret)
{
    QString problem;
    const NetworkServices *services = networkServices(problem);
    return services ? services->writeSecret(key, secret) : missing(problem);
}

SecretStore::Outcome SecretStore::remove(const QString &key)
{
    QString problem;
    const NetworkServices *services = networkServices(problem);
    return services ? services->removeSecret(key) : missing(problem);
}

} // namespace kestrova
