#pragma once

#include "platform/NetworkModule.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

class QNetworkReply;

namespace kestrova::network {

// An HTTP GET with a deadline, a stall timeout, a size cap and checked redirects.
class UpdateDownload final : public HttpDownload
{
public:
    explicit UpdateDownload(HttpDownloadRequest request);
    ~UpdateDownload() override;

private:
    void abort(const QString &reason);
    void take();
    void arrived();
    QString error() const;

    HttpDownloadRequest m_request;
    QNetworkAccessManager m_network;
    QTimer m_deadline;
    QPointer<QNetworkReply> m_reply;
    QString m_abortReason;
};

// Ed25519 signature check; false for a key or signature of the wrong size.
bool verifyEd25519Signature(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);

} // namespace kestrova::network
