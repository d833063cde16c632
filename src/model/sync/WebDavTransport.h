#pragma once

#include "model/sync/SyncTransport.h"

#include <QNetworkAccessManager>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkReply;
class QNetworkRequest;

namespace kestrova::sync {

// A target on a WebDAV server (Nextcloud, ownCloud, …): PROPFIND depth 1 to list, ranged GET
// to read, PUT to a temporary name then MOVE over the real one to write, MKCOL for folders.
// Basic authentication only over HTTPS, or plain HTTP to this computer; certificates are
// always verified. Calls block on a local event loop with a time-out; use on the mirror's thread.
class WebDavTransport final : public SyncTransport
{
public:
    WebDavTransport(QUrl root, QString user, QString password, int timeoutMs = 30'000);
    ~WebDavTransport() override;

    // Why an address can't be used (plain HTTP to another machine, not a URL), or empty.
    static QString refusalFor(const QUrl &url);
    QString refusal() const { return refusalFor(m_root); }

    // Asks the server once with the credentials: why it refused them, or nullopt when it took
    // them or could not be reached (then the mirror keeps trying and the status says why).
    std::optional<QString> checkLogin();

    SyncResult<std::vector<RemoteEntry>> list(const QString &dir) override;
    SyncResult<QByteArray> read(const QString &path, qint64 offset, qint64 maxBytes) override;
    SyncFailure write(const QString &path, const QByteArray &data) override;
    SyncFailure remove(const QString &path) override;

private:
    struct Answer
    {
        int status = 0;
        QByteArray body;
        QString error; // network failure or time-out
    };

    QUrl urlFor(const QString &path, bool collection = false) const;
    QNetworkRequest request(const QUrl &url) const;
    // Takes the answer's body as it arrives (false: refuse the rest); without one, keeps it.
    using BodySink = std::function<bool(QByteArrayView)>;
    static constexpr qint64 maxAnswerBytes = 1024 * 1024;
    // An answer longer than maxAnswer is cut off and fails.
    Answer send(const QByteArray &verb, QNetworkRequest request, const QByteArray &body = {},
                qint64 maxAnswer = maxAnswerBytes, const BodySink &sink = {});
    SyncFailure makeCollections(const QString &dir);
    SyncError failure(const QString &what, const Answer &answer) const;

    QUrl m_root;
    QString m_user;
    QString m_password;
    int m_timeoutMs;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QSet<QString> m_knownCollections;
};

} // namespace kestrova::sync
