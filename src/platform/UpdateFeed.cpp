#include "platform/UpdateFeed.h"

#include "platform/NetworkModule.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace kestrova {

namespace {

QList<qint64> versionParts(const QString &version)
{
    QList<qint64> parts;
    for (const QString &part : version.split(QLatin1Char('.')))
        parts << part.toLongLong();
    while (parts.size() < 4)
        parts << 0;
    return parts;
}

// A host as QUrl gives it (IPv4 in dotted form, IPv6 compressed) that is this machine.
bool isLoopbackAddress(const QString &host)
{
    static const QRegularExpression loopback(QStringLiteral("^(::1|(::ffff:)?127\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3})$"));
    return loopback.match(host).hasMatch();
}

} // namespace

bool isValidVersion(const QString &version)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    return pattern.match(version).hasMatch();
}

int compareVersions(const QString &a, const QString &b)
{
    const QList<qint64> left = versionParts(a);
    const QList<qint64> right = versionParts(b);
    for (qsizetype i = 0; i < left.size(); ++i) {
        if (left.at(i) != right.at(i))
            return left.at(i) < right.at(i) ? -1 : 1;
    }
    return 0;
}

bool isAllowedUpdateUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    const QString host = url.host();
    return url.scheme() == QLatin1String("http")
           && (host == QLatin1String("localhost") || isLoopbackAddress(host));
}

bool isAllowedUpdateUrl(const QUrl &url, const QUrl &feedUrl)
{
    const bool plain = url.scheme() == QLatin1String("http");
    return isAllowedUpdateUrl(url) && isAllowedUpdateUrl(feedUrl)
           && (!plain || feedUrl.scheme() == QLatin1String("http"));
}

std::variant<UpdateFeedEntry, QString> parseUpdateFeed(const QByteArray &json)
{
    if (json.size() > maxFeedBytes)
        return QStringLiteral("the update feed is too large");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (!document.isObject())
        return QStringLiteral("the update feed is not a JSON object");
    const QJsonObject object = document.object();

    UpdateFeedEntry entry;
    entry.version = object.value(QStringLiteral("version")).toString();
    if (!isValidVersion(entry.version))
        return QStringLiteral("the update feed has no valid version");
    entry.url = QUrl(object.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    if (!isAllowedUpdateUrl(entry.url))
        return QStringLiteral("the update feed's download address is not HTTPS");
    const QJsonValue size = object.value(QStringLiteral("size"));
    entry.size = size.isDouble() ? qint64(size.toDouble()) : 0;
    if (entry.size < 1 || entry.size > maxUpdateBytes || double(entry.size) != size.toDouble())
        return QStringLiteral("the update feed gives no valid download size");
    const auto signature = QByteArray::fromBase64Encoding(
        object.value(QStringLiteral("signature")).toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || signature.decoded.size() != 64)
        return QStringLiteral("the update feed has no valid signature");
    entry.signature = signature.decoded;
    entry.notes = object.value(QStringLiteral("notes")).toString();
    return entry;
}

bool verifyEd25519(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature)
{
    QString problem;
    const NetworkServices *services = networkServices(problem);
    return services && services->verifyEd25519(publicKey, message, signature);
}

} // namespace kestrova
