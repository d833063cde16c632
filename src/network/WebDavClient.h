#pragma once

#include "model/sync/WebDavTransport.h"

#include <QNetworkAccessManager>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkReply;
class QNetworkRequest;

namespace kestrova::network {

// The WebDAV transport over Qt Network.
class WebDavClient final : public sync::WebDavTransport
{
public:
    WebDavClient(QUrl root, QString user, QString password, int timeoutMs = 30'000);
    ~WebDavClient() override;

    QString refusal() const { return refusalFor(m_root); }

    std::optional<QString> checkLogin() override;
    sync::SyncResult<std::vector<sync::RemoteEntry>> list(const QString &dir) override;
    sync::SyncResult<QByteArray> read(const QString &path, qint64 offset, qint64 maxBytes) override;
    sync::SyncFailure write(const QString &path, const QByteArray &data) override;
    sync::SyncFailure remove(const QString &path) override;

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
    sync::SyncFailure makeCollections(const QString &dir);
    sync::SyncError failure(const QString &what, const Answer &answer) const;

    QUrl m_root;
    QString m_user;
    QString m_password;
    int m_timeoutMs;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QSet<QString> m_knownCollections;
};

} // namespace kestrova::network
