// What the module exports: one object per interface, found by name (see platform/NetworkModule.h).
#include "network/KeyringSecrets.h"
#include "network/UpdateDownload.h"
#include "network/WebDavClient.h"

namespace kestrova::network {

namespace {

class Services final : public NetworkServices
{
public:
    SecretStore::Outcome readSecret(const QString &key) const override { return readKeyringSecret(key); }
    SecretStore::Outcome writeSecret(const QString &key, const QString &secret) const override
    {
        return writeKeyringSecret(key, secret);
    }
    SecretStore::Outcome removeSecret(const QString &key) const override { return removeKeyringSecret(key); }
    std::unique_ptr<HttpDownload> download(HttpDownloadRequest request) const override
    {
        return std::make_unique<UpdateDownload>(std::move(request));
    }
    bool verifyEd25519(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature) const override
    {
        return verifyEd25519Signature(publicKey, message, signature);
    }
};

class Connector final : public sync::WebDavConnector
{
public:
    std::unique_ptr<sync::WebDavTransport> connect(QUrl root, QString user, QString password,
                                                   int timeoutMs) const override
    {
        return std::make_unique<WebDavClient>(std::move(root), std::move(user), std::move(password), timeoutMs);
    }
};

} // namespace

} // namespace kestrova::network

extern "C" {

Q_DECL_EXPORT const kestrova::NetworkServices *kestrova_network_services()
{
    static const kestrova::network::Services services;
    return &services;
}

Q_DECL_EXPORT const kestrova::sync::WebDavConnector *kestrova_webdav_connector()
{
    static const kestrova::network::Connector connector;
    return &connector;
}

}
