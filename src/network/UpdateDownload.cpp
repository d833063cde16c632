#include "network/UpdateDownload.h"

#include <QNetworkReply>

#include <openssl/evp.h>

namespace kestrova::network {

namespace {
constexpr int maxRedirects = 5;
} // namespace

UpdateDownload::UpdateDownload(HttpDownloadRequest request)
    : m_request(std::move(request))
{
    QNetworkRequest get(m_request.url);
    // Besides the whole request's deadline: a transfer that stalls this long ends.
    get.setTransferTimeout(int(m_request.stall.count()));
    get.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    get.setMaximumRedirectsAllowed(maxRedirects);
    get.setHeader(QNetworkRequest::UserAgentHeader, m_request.userAgent);
    QNetworkReply *reply = m_network.get(get);
    m_reply = reply;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [this, reply](const QUrl &target) {
        if (m_request.allowRedirect(target)) {
            emit reply->redirectAllowed();
            return;
        }
        abort(QStringLiteral("the server redirected to an address that is not HTTPS"));
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [this](qint64 received, qint64 total) {
        if (received > m_request.cap || total > m_request.cap)
            abort(QStringLiteral("the server sent more than expected"));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { take(); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this] { arrived(); });
    m_deadline.setSingleShot(true);
    QObject::connect(&m_deadline, &QTimer::timeout, reply,
                     [this] { abort(QStringLiteral("the server did not answer in time")); });
    m_deadline.start(m_request.deadline);
}

UpdateDownload::~UpdateDownload()
{
    if (m_reply) {
        m_reply->disconnect();
        m_reply->abort();
    }
}

void UpdateDownload::abort(const QString &reason)
{
    if (m_abortReason.isEmpty())
        m_abortReason = reason;
    if (m_reply)
        m_reply->abort();
}

void UpdateDownload::take()
{
    if (!m_abortReason.isEmpty() || !m_reply)
        return;
    if (const QString refused = m_request.received(m_reply->readAll()); !refused.isEmpty())
        abort(refused);
}

void UpdateDownload::arrived()
{
    m_deadline.stop();
    take();
    const QString failure = error();
    m_reply->deleteLater();
    // From the event loop, so that the caller may drop this download in its answer.
    QTimer::singleShot(0, &m_deadline, [this, failure] {
        const auto finished = std::move(m_request.finished);
        finished(failure);
    });
}

QString UpdateDownload::error() const
{
    if (!m_abortReason.isEmpty())
        return m_abortReason;
    if (m_reply->error() != QNetworkReply::NoError)
        return m_reply->errorString();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        return QStringLiteral("the server answered with status %1").arg(status);
    return {};
}

bool verifyEd25519Signature(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature)
{
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(publicKey.constData()), 32),
        &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()), 64,
                            reinterpret_cast<const unsigned char *>(message.constData()),
                            std::size_t(message.size()))
           == 1;
}

} // namespace kestrova::network
