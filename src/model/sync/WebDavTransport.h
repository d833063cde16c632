#pragma once

#include "model/sync/SyncTransport.h"

#include <QRegularExpression>
#include <QUrl>

#include <functional>
#include <memory>

namespace kestrova::sync {

// A target on a WebDAV server (Nextcloud, ownCloud, …): PROPFIND depth 1 to list, ranged GET
// to read, PUT to a temporary name then MOVE over the real one to write, MKCOL for folders.
// Basic authentication only over HTTPS, or plain HTTP to this computer; certificates are
// always verified. Calls block on a local event loop with a time-out; use on the mirror's thread.
// The network module implements it; a WebDavConnector makes one.
class WebDavTransport : public SyncTransport
{
public:
    // Why an address can't be used (plain HTTP to another machine, not a URL), or empty.
    // Inline, so that the network module checks each request by the same rule.
    static QString refusalFor(const QUrl &url)
    {
        if (!url.isValid() || url.host().isEmpty())
            return QStringLiteral("The WebDAV address is not a valid URL.");
        if (url.scheme() == QLatin1String("https"))
            return {};
        if (url.scheme() == QLatin1String("http") && isLoopback(url.host()))
            return {};
        if (url.scheme() == QLatin1String("http"))
            return QStringLiteral("Use an https:// address: plain http would send the password unprotected.");
        return QStringLiteral("The WebDAV address must start with https://.");
    }

    // Asks the server once with the credentials: why it refused them, or nullopt when it took
    // them or could not be reached (then the mirror keeps trying and the status says why).
    virtual std::optional<QString> checkLogin() = 0;

private:
    // A host as QUrl gives it (IPv4 in dotted form, IPv6 compressed) that is this machine.
    static bool isLoopback(const QString &host)
    {
        static const QRegularExpression address(
            QStringLiteral("^(::1|(::ffff:)?127\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3})$"));
        return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || address.match(host).hasMatch();
    }
};

class WebDavConnector
{
public:
    virtual ~WebDavConnector() = default;
    virtual std::unique_ptr<WebDavTransport> connect(QUrl root, QString user, QString password,
                                                     int timeoutMs = 30'000) const = 0;
};

// The name under which the network module exports `const WebDavConnector *entry()`.
inline constexpr char webDavConnectorEntry[] = "kestrova_webdav_connector";

// Finds the connector when sync first needs one (loading the module), or says why there is none.
using WebDavConnectors = std::function<SyncResult<const WebDavConnector *>()>;

} // namespace kestrova::sync
