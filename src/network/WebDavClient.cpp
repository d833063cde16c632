#include "network/WebDavClient.h"

#include "model/sync/SyncLayout.h"

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QXmlStreamReader>

namespace kestrova::network {

using namespace sync;

namespace {

constexpr int statusMultiStatus = 207;
constexpr int statusPartial = 206;
constexpr int statusNotFound = 404;
constexpr int statusNotAllowed = 405;
constexpr int statusRangeNotSatisfiable = 416;
constexpr qint64 maxListingBytes = 8 * 1024 * 1024;
// Far beyond any folder of ours (a device keeps about a dozen files).
constexpr size_t maxListedEntries = 20'000;

const QByteArray propfindBody = R"(<?xml version="1.0" encoding="utf-8"?>
<d:propfind xmlns:d="DAV:"><d:prop><d:resourcetype/><d:getcontentlength/><d:getlastmodified/></d:prop></d:propfind>)";

struct Listed
{
    QString href;
    qint64 size = 0;
    bool isDir = false;
    std::int64_t modifiedMs = 0;
};

// An HTTP date ("Fri, 01 Jan 2027 18:14:03 GMT"); 0 when it is none. Qt reads the zone only
// as a number: "GMT" would make the date invalid.
std::int64_t modifiedTime(const QString &text)
{
    QString date = text.trimmed();
    for (const QLatin1String zone : {QLatin1String(" GMT"), QLatin1String(" UTC"), QLatin1String(" UT")}) {
        if (date.endsWith(zone)) {
            date.chop(zone.size());
            date += QLatin1String(" +0000");
        }
    }
    const QDateTime time = QDateTime::fromString(date, Qt::RFC2822Date);
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

// Reads a multistatus answer as it arrives, keeping only the entries: a listing never needs
// to be held whole, and one of more than maxListedEntries is refused.
class MultiStatusParser
{
public:
    // False once the listing has more entries than any folder of ours. What is not XML (an
    // error page) is left unread.
    bool feed(QByteArrayView data)
    {
        m_reader.addData(data.toByteArray());
        // Each chunk is read to its end, where the reader stops with a premature end until the
        // next one comes.
        while (m_reader.readNext() != QXmlStreamReader::Invalid && !m_reader.atEnd()) {
            step();
            if (m_listed.size() > maxListedEntries)
                return false;
        }
        return true;
    }
    std::vector<Listed> take() { return std::move(m_listed); }

private:
    void step()
    {
        const QStringView name = m_reader.name();
        if (m_reader.isStartElement()) {
            if (name == QLatin1String("response")) {
                m_inResponse = true;
                m_current = {};
            }
            m_field = m_inResponse && (name == QLatin1String("href") || name == QLatin1String("getcontentlength")
                                       || name == QLatin1String("getlastmodified"))
                          ? name.toString()
                          : QString();
            m_text.clear();
            if (m_inResponse && name == QLatin1String("collection"))
                m_current.isDir = true;
        } else if (m_reader.isCharacters() && !m_field.isEmpty()) {
            m_text += m_reader.text();
        } else if (m_reader.isEndElement()) {
            if (name == QLatin1String("href") && m_field == name)
                m_current.href = m_text;
            else if (name == QLatin1String("getcontentlength") && m_field == name)
                m_current.size = m_text.trimmed().toLongLong();
            else if (name == QLatin1String("getlastmodified") && m_field == name)
                m_current.modifiedMs = modifiedTime(m_text);
            else if (name == QLatin1String("response") && m_inResponse) {
                m_inResponse = false;
                m_listed.push_back(m_current);
            }
            m_field.clear();
        }
    }

    QXmlStreamReader m_reader;
    std::vector<Listed> m_listed;
    Listed m_current;
    bool m_inResponse = false;
    QString m_field;
    QString m_text;
};

} // namespace

WebDavClient::WebDavClient(QUrl root, QString user, QString password, int timeoutMs)
    : m_root(std::move(root))
    , m_user(std::move(user))
    , m_password(std::move(password))
    , m_timeoutMs(timeoutMs)
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    if (!m_root.path().endsWith(QLatin1Char('/')))
        m_root.setPath(m_root.path() + QLatin1Char('/'));
}

WebDavClient::~WebDavClient() = default;

QUrl WebDavClient::urlFor(const QString &path, bool collection) const
{
    QUrl url = m_root;
    QString full = m_root.path() + path;
    if (collection && !full.endsWith(QLatin1Char('/')))
        full += QLatin1Char('/');
    url.setPath(full);
    return url;
}

QNetworkRequest WebDavClient::request(const QUrl &url) const
{
    QNetworkRequest request(url);
    if (!m_user.isEmpty()) {
        const QByteArray credentials = (m_user + QLatin1Char(':') + m_password).toUtf8().toBase64();
        request.setRawHeader("Authorization", "Basic " + credentials);
    }
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return request;
}

WebDavClient::Answer WebDavClient::send(const QByteArray &verb, QNetworkRequest request, const QByteArray &body,
                                               qint64 maxAnswer, const BodySink &sink)
{
    if (const QString refused = refusal(); !refused.isEmpty())
        return {0, {}, refused};
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply *reply = m_network->sendCustomRequest(request, verb, body);
    Answer answer;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool refusedAnswer = false;
    qint64 received = 0;
    // What arrives is counted as it arrives: a server may send far more than it announced.
    const auto take = [&] {
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (received > maxAnswer || (sink && !sink(chunk))) {
            refusedAnswer = true;
            reply->abort();
        } else if (!sink) {
            answer.body += chunk;
        }
    };
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QIODevice::readyRead, &loop, [&] {
        if (!refusedAnswer)
            take();
    });
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline.start(m_timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!refusedAnswer && reply->isOpen())
        take();
    if (refusedAnswer) {
        answer = {0, {}, QStringLiteral("The server sent more than was asked for.")};
    } else if (answer.status == 0) {
        answer.error = reply->error() == QNetworkReply::OperationCanceledError
                           ? QStringLiteral("The server did not answer in time.")
                           : reply->errorString();
    }
    reply->deleteLater();
    return answer;
}

SyncError WebDavClient::failure(const QString &what, const Answer &answer) const
{
    if (!answer.error.isEmpty())
        return {QStringLiteral("%1: %2").arg(what, answer.error)};
    if (answer.status == 401 || answer.status == 403)
        return {QStringLiteral("%1: the server refused the user name or password.").arg(what)};
    if (answer.status == 507)
        return {QStringLiteral("%1: the server has no room left (507 Insufficient Storage). Free some space on it or ask "
                               "its administrator for more.").arg(what)};
    if (answer.status >= 500)
        return {QStringLiteral("%1: the server failed (HTTP %2); Kestrova tries again later.").arg(what).arg(answer.status)};
    return {QStringLiteral("%1: the server answered HTTP %2.").arg(what).arg(answer.status)};
}

std::optional<QString> WebDavClient::checkLogin()
{
    QNetworkRequest propfind = request(urlFor(QString(), true));
    propfind.setRawHeader("Depth", "0");
    propfind.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/xml; charset=utf-8"));
    const Answer answer = send("PROPFIND", propfind, propfindBody);
    if (answer.status == 401 || answer.status == 403) {
        return QStringLiteral("The server %1 refused the user name or password; nothing was changed. Check them and try again.")
            .arg(m_root.toString(QUrl::RemoveUserInfo));
    }
    return std::nullopt;
}

SyncResult<std::vector<RemoteEntry>> WebDavClient::list(const QString &dir)
{
    QNetworkRequest propfind = request(urlFor(dir, true));
    propfind.setRawHeader("Depth", "1");
    propfind.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/xml; charset=utf-8"));
    MultiStatusParser parser;
    const Answer answer = send("PROPFIND", propfind, propfindBody, maxListingBytes,
                               [&](QByteArrayView chunk) { return parser.feed(chunk); });
    if (answer.status == statusNotFound)
        return std::vector<RemoteEntry>{};
    if (answer.status == 0 && answer.error == QLatin1String("The server sent more than was asked for."))
        return SyncError{QStringLiteral("The server's listing of the sync folder is too large to be Kestrova's.")};
    if (answer.status != statusMultiStatus)
        return failure(QStringLiteral("Could not list the sync folder on the server"), answer);
    const QString self = urlFor(dir, true).path();
    std::vector<RemoteEntry> entries;
    for (const Listed &item : parser.take()) {
        QString path = QUrl(item.href).path(); // href may be absolute or a path; both give the path
        if (path == self || path + QLatin1Char('/') == self)
            continue;
        if (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name == QLatin1String("."))
            continue;
        entries.push_back({name, item.size, item.isDir, item.modifiedMs});
    }
    return entries;
}

SyncResult<QByteArray> WebDavClient::read(const QString &path, qint64 offset, qint64 maxBytes)
{
    QNetworkRequest get = request(urlFor(path));
    if (offset > 0 || maxBytes >= 0) {
        const QByteArray end = maxBytes >= 0 ? QByteArray::number(offset + maxBytes - 1) : QByteArray();
        get.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-' + end);
    }
    // Never more than was asked for, nor more than any file of ours: the listing's size is
    // the server's word, and so is what it sends.
    const qint64 limit = maxBytes >= 0 ? std::min(offset + maxBytes, layout::maxRemoteFileBytes) : layout::maxRemoteFileBytes;
    const Answer answer = send("GET", get, {}, limit);
    if (answer.status == statusRangeNotSatisfiable)
        return QByteArray();
    if (answer.status == statusPartial)
        return answer.body;
    if (answer.status == 200) // the server ignored the range
        return maxBytes >= 0 ? answer.body.mid(offset, maxBytes) : answer.body.mid(offset);
    return failure(QStringLiteral("Could not read a file of the sync folder on the server"), answer);
}

SyncFailure WebDavClient::makeCollections(const QString &dir)
{
    QString built;
    QStringList levels{QString()}; // the root collection itself first: the URL may name a new one
    levels.append(dir.split(QLatin1Char('/'), Qt::SkipEmptyParts));
    for (const QString &part : std::as_const(levels)) {
        built += (built.isEmpty() || part.isEmpty() ? QString() : QStringLiteral("/")) + part;
        if (m_knownCollections.contains(built))
            continue;
        const Answer answer = send("MKCOL", request(urlFor(built, true)));
        // 201 made, 405 already there (some servers say 301 or 409 for the same reason)
        if (answer.status != 201 && answer.status != statusNotAllowed && answer.status != 301)
            return failure(QStringLiteral("Could not create the sync folder on the server"), answer);
        m_knownCollections.insert(built);
    }
    return std::nullopt;
}

SyncFailure WebDavClient::write(const QString &path, const QByteArray &data)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString dir = slash < 0 ? QString() : path.left(slash);
    const QString name = path.mid(slash + 1);
    if (auto failed = makeCollections(dir))
        return failed;
    const QString temporary = (dir.isEmpty() ? QString() : dir + QLatin1Char('/')) + layout::temporaryName(name);
    QNetworkRequest put = request(urlFor(temporary));
    put.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    const Answer stored = send("PUT", put, data);
    if (stored.status != 200 && stored.status != 201 && stored.status != 204) {
        m_knownCollections.clear(); // the folder may have gone: make it again next time
        return failure(QStringLiteral("Could not upload to the server"), stored);
    }
    QNetworkRequest move = request(urlFor(temporary));
    move.setRawHeader("Destination", urlFor(path).toEncoded());
    move.setRawHeader("Overwrite", "T");
    const Answer moved = send("MOVE", move);
    if (moved.status != 201 && moved.status != 204) {
        send("DELETE", request(urlFor(temporary)));
        return failure(QStringLiteral("Could not upload to the server"), moved);
    }
    return std::nullopt;
}

SyncFailure WebDavClient::remove(const QString &path)
{
    const Answer answer = send("DELETE", request(urlFor(path)));
    if (answer.status == 200 || answer.status == 204 || answer.status == statusNotFound)
        return std::nullopt;
    return failure(QStringLiteral("Could not remove an old file from the server"), answer);
}

} // namespace kestrova::network
