#pragma once

#include "platform/SecretStore.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace kestrova {

// What Kestrova says when the module is not where it belongs.
inline const QString networkModuleMissing = QStringLiteral("the network part of Kestrova is missing — reinstall");

// Network access, signature checks and the keyring live in a module of their own
// (kestrova-network.so), so that nobody pays for them until a feature that is off by default is
// used. It is looked for in the folders of this program's library search path (next to the
// build, or lib/kestrova of the installed prefix) and stays loaded until exit.
// The function the module exports under `name`, or null with `problem` saying why.
void *networkModuleEntry(const char *name, QString &problem);

// The object that the module's `const Interface *name()` gives, or null with `problem` saying why.
template <typename Interface>
const Interface *networkModuleObject(const char *name, QString &problem)
{
    using Entry = const Interface *(*)();
    const auto entry = reinterpret_cast<Entry>(networkModuleEntry(name, problem));
    return entry ? entry() : nullptr;
}

// One HTTP GET for the updater; destroying it aborts the transfer.
class HttpDownload
{
public:
    virtual ~HttpDownload() = default;
};

struct HttpDownloadRequest
{
    QUrl url;
    QString userAgent;
    qint64 cap = 0;                     // a longer answer fails
    std::chrono::milliseconds deadline; // for the whole request
    std::chrono::milliseconds stall;    // for a transfer that stops moving
    std::function<bool(const QUrl &)> allowRedirect;
    // Each piece of the body as it arrives; an error text aborts the transfer with it.
    std::function<QString(const QByteArray &)> received;
    // Always called once, from the event loop: empty when the server answered 200 and every
    // byte went to received, else why not.
    std::function<void(const QString &error)> finished;
};

// What the network module provides to this layer.
class NetworkServices
{
public:
    virtual ~NetworkServices() = default;

    virtual SecretStore::Outcome readSecret(const QString &key) const = 0;
    virtual SecretStore::Outcome writeSecret(const QString &key, const QString &secret) const = 0;
    virtual SecretStore::Outcome removeSecret(const QString &key) const = 0;
    virtual std::unique_ptr<HttpDownload> download(HttpDownloadRequest request) const = 0;
    virtual bool verifyEd25519(const QByteArray &publicKey, const QByteArray &message,
                               const QByteArray &signature) const = 0;
};

inline constexpr char networkServicesEntry[] = "kestrova_network_services";

// The module's services, loaded at the first call; null with `problem` saying why.
inline const NetworkServices *networkServices(QString &problem)
{
    return networkModuleObject<NetworkServices>(networkServicesEntry, problem);
}

} // namespace kestrova
