#include "platform/Preferences.h"
#include "platform/Updater.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <openssl/evp.h>

using namespace kestrova;
using Status = UpdateCheckResult::Status;
Q_DECLARE_METATYPE(Status)

namespace {

// An Ed25519 key pair made for the test run.
class SigningKey
{
public:
    SigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
    ~SigningKey() { EVP_PKEY_free(m_key); }

    QByteArray publicKey() const
    {
        QByteArray raw(32, Qt::Uninitialized);
        std::size_t size = 32;
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char *>(raw.data()), &size);
        return raw;
    }

    QByteArray sign(const QByteArray &message) const
    {
        QByteArray signature(64, Qt::Uninitialized);
        std::size_t size = 64;
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &size,
                       reinterpret_cast<const unsigned char *>(message.constData()), std::size_t(message.size()));
        EVP_MD_CTX_free(context);
        return signature;
    }

private:
    EVP_PKEY *m_key;
};

// A bare HTTP/1.0 server on 127.0.0.1 that answers each path with a fixed response.
class FeedServer : public QTcpServer
{
public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray location; // for redirects
        bool hang = false;   // accept and never answer
    };

    FeedServer()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }

    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path); }
    QHash<QString, Response> routes;

private:
    void answer(QTcpSocket *socket)
    {
        QByteArray &request = m_pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        m_pending.remove(socket);
        const Response response = routes.value(path, Response{404, "not found", {}, false});
        if (response.hang)
            return;
        QByteArray head = "HTTP/1.0 " + QByteArray::number(response.status) + " X\r\n";
        if (!response.location.isEmpty())
            head += "Location: " + response.location + "\r\n";
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(head + response.body);
        socket->disconnectFromHost();
    }

    QHash<QTcpSocket *, QByteArray> m_pending;
};

QByteArray feed(const QString &version, const QString &url, qint64 size, const QByteArray &signature)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), version},
                                     {QStringLiteral("url"), url},
                                     {QStringLiteral("size"), double(size)},
                                     {QStringLiteral("signature"), QString::fromLatin1(signature.toBase64())},
                                     {QStringLiteral("notes"), QStringLiteral("Faster menu.")}})
        .toJson();
}

} // namespace

class TestUpdater : public QObject
{
    Q_OBJECT

    SigningKey m_key;
    QByteArray m_payload = QByteArray("#!/bin/sh\necho never run\n").repeated(1000);
    FeedServer m_server;
    std::unique_ptr<Preferences> m_preferences;
    QString m_cache;

    std::unique_ptr<Updater> updater(const QString &feedPath)
    {
        auto result = std::make_unique<Updater>(*m_preferences,
                                                UpdateFeedSettings{QUrl(m_server.url(feedPath)), m_key.publicKey()},
                                                QStringLiteral("1.1.0"), m_cache);
        result->setTimeout(std::chrono::milliseconds(1500));
        return result;
    }

    static UpdateCheckResult run(Updater &updater, bool userInitiated = true)
    {
        QSignalSpy spy(&updater, &Updater::checkFinished);
        userInitiated ? updater.checkForUpdates() : updater.checkForUpdatesInBackground();
        if (spy.isEmpty() && !spy.wait(10000))
            return {Status::Failed, userInitiated, {}, {}, QStringLiteral("no result")};
        return spy.first().first().value<UpdateCheckResult>();
    }

    QStringList cacheFiles() const
    {
        return QDir(m_cache).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<UpdateCheckResult>();
        QVERIFY(m_server.isListening());
        const QByteArray signature = m_key.sign(m_payload);
        QByteArray badSignature = signature;
        badSignature[10] = char(badSignature[10] ^ 1);
        const QString download = m_server.url(QStringLiteral("/kestrova.tar"));
        auto &r = m_server.routes;
        r[QStringLiteral("/kestrova.tar")] = {200, m_payload, {}, false};
        r[QStringLiteral("/newer")] = {200, feed(QStringLiteral("1.2.0"), download, m_payload.size(), signature), {}, false};
        r[QStringLiteral("/same")] = {200, feed(QStringLiteral("1.1"), download, m_payload.size(), signature), {}, false};
        r[QStringLiteral("/older")] = {200, feed(QStringLiteral("1.0.9"), download, m_payload.size(), signature), {}, false};
        r[QStringLiteral("/bad-signature")] = {200, feed(QStringLiteral("1.2.0"), download, m_payload.size(), badSignature), {}, false};
        r[QStringLiteral("/wrong-size")] = {200, feed(QStringLiteral("1.2.0"), download, m_payload.size() - 1, signature), {}, false};
        r[QStringLiteral("/malformed")] = {200, "{\"version\": \"1.2.0\", \"url\": ", {}, false};
        r[QStringLiteral("/huge")] = {200, QByteArray(maxFeedBytes + 1, ' ') + "{}", {}, false};
        r[QStringLiteral("/slow")] = {200, {}, {}, true};
        r[QStringLiteral("/missing-status")] = {500, "oops", {}, false};
        r[QStringLiteral("/to-plain-http")] = {302, {}, "http://example.invalid/feed", false};
        r[QStringLiteral("/to-newer")] = {302, {}, m_server.url(QStringLiteral("/newer")).toLatin1(), false};
    }

    void init()
    {
        static int n = 0;
        ++n;
        m_preferences = std::make_unique<Preferences>(test::testRoot() + QStringLiteral("/updater%1.conf").arg(n));
        m_cache = test::testRoot() + QStringLiteral("/cache%1/updates").arg(n);
    }

    void check_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("download");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("kept");
        QTest::newRow("newer") << "/newer" << false << Status::UpdateAvailable << "Kestrova 1.2.0 is available (you have 1.1.0)" << false;
        QTest::newRow("newer, downloaded") << "/newer" << true << Status::UpdateAvailable << "signature verified" << true;
        QTest::newRow("newer through a redirect") << "/to-newer" << false << Status::UpdateAvailable << "1.2.0 is available" << false;
        QTest::newRow("same") << "/same" << true << Status::UpToDate << "Kestrova 1.1.0 is the newest version." << false;
        QTest::newRow("older") << "/older" << true << Status::UpToDate << "newest version" << false;
        QTest::newRow("malformed") << "/malformed" << true << Status::Failed << "Could not check for updates: the update feed is not a JSON object." << false;
        QTest::newRow("bad signature") << "/bad-signature" << true << Status::Failed << "signature did not verify, so it was deleted" << false;
        QTest::newRow("download of another size") << "/wrong-size" << true << Status::Failed << "download failed" << false;
        QTest::newRow("huge feed") << "/huge" << false << Status::Failed << "more than expected" << false;
        QTest::newRow("server never answers") << "/slow" << false << Status::Failed << "did not answer in time" << false;
        QTest::newRow("server error") << "/missing-status" << false << Status::Failed << "Could not check for updates" << false;
        QTest::newRow("redirect to plain http") << "/to-plain-http" << false << Status::Failed << "not HTTPS" << false;
    }

    void check()
    {
        QFETCH(QString, path);
        QFETCH(bool, download);
        QFETCH(Status, status);
        QFETCH(QString, message);
        QFETCH(bool, kept);
        auto subject = updater(path);
        subject->setAutomaticallyDownloadsUpdates(download);
        QSignalSpy canCheck(subject.get(), &Updater::canCheckForUpdatesChanged);

        const UpdateCheckResult result = run(*subject);

        QCOMPARE(result.status, status);
        QVERIFY2(result.message.contains(message), qPrintable(result.message));
        QVERIFY(result.userInitiated);
        QVERIFY(subject->canCheckForUpdates());
        QCOMPARE(canCheck.count(), 2); // off while running, then on
        QVERIFY(subject->lastCheckTime().isValid());
        if (kept) {
            QCOMPARE(cacheFiles(), QStringList{QStringLiteral("kestrova-1.2.0.update")});
            QCOMPARE(result.downloadedFile, m_cache + QStringLiteral("/kestrova-1.2.0.update"));
            QFile file(result.downloadedFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), m_payload);
            // Kept as data: nobody may execute it.
            QCOMPARE(file.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther), QFile::Permissions());
        } else {
            QCOMPARE(cacheFiles(), QStringList());
            QCOMPARE(result.downloadedFile, QString());
        }
    }

    void onlyOneCheckAtATime()
    {
        auto subject = updater(QStringLiteral("/slow"));
        QSignalSpy spy(subject.get(), &Updater::checkFinished);
        subject->checkForUpdates();
        QVERIFY(!subject->canCheckForUpdates());
        subject->checkForUpdates();
        QVERIFY(spy.wait(10000));
        QTest::qWait(50);
        QCOMPARE(spy.count(), 1);
    }

    void plainHttpFeedElsewhereIsRefused()
    {
        Updater subject(*m_preferences, {QUrl(QStringLiteral("http://example.invalid/feed.json")), m_key.publicKey()},
                        QStringLiteral("1.1.0"), m_cache);
        const UpdateCheckResult result = run(subject);
        QCOMPARE(result.status, Status::Failed);
        QVERIFY2(result.message.contains(QLatin1String("not HTTPS")), qPrintable(result.message));
    }

    void noKeyMeansNoDownload()
    {
        Updater subject(*m_preferences, {QUrl(m_server.url(QStringLiteral("/newer"))), {}}, QStringLiteral("1.1.0"),
                        m_cache);
        subject.setAutomaticallyDownloadsUpdates(true);
        const UpdateCheckResult result = run(subject);
        QCOMPARE(result.status, Status::UpdateAvailable);
        QCOMPARE(cacheFiles(), QStringList());
    }

    void feedParsing_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        const QByteArray sig = QByteArray(64, 'x').toBase64();
        const auto entry = [&](const QByteArray &version, const QByteArray &url, const QByteArray &size,
                               const QByteArray &signature) {
            return "{\"version\":" + version + ",\"url\":" + url + ",\"size\":" + size + ",\"signature\":\""
                   + signature + "\"}";
        };
        const QByteArray url = "\"https://example.org/k.tar\"";
        QTest::newRow("good") << entry("\"2.0\"", url, "10", sig) << "";
        QTest::newRow("array") << QByteArray("[1]") << "not a JSON object";
        QTest::newRow("version with letters") << entry("\"2.0-beta\"", url, "10", sig) << "no valid version";
        QTest::newRow("version as number") << entry("2", url, "10", sig) << "no valid version";
        QTest::newRow("plain http download") << entry("\"2.0\"", "\"http://example.org/k\"", "10", sig) << "not HTTPS";
        QTest::newRow("file url") << entry("\"2.0\"", "\"file:///etc/passwd\"", "10", sig) << "not HTTPS";
        QTest::newRow("zero size") << entry("\"2.0\"", url, "0", sig) << "no valid download size";
        QTest::newRow("fractional size") << entry("\"2.0\"", url, "10.5", sig) << "no valid download size";
        QTest::newRow("too big") << entry("\"2.0\"", url, "1e12", sig) << "no valid download size";
        QTest::newRow("short signature") << entry("\"2.0\"", url, "10", QByteArray(10, 'x').toBase64()) << "no valid signature";
        QTest::newRow("signature not base64") << entry("\"2.0\"", url, "10", "!!!") << "no valid signature";
    }

    void feedParsing()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        const auto parsed = parseUpdateFeed(json);
        if (error.isEmpty()) {
            QVERIFY(std::holds_alternative<UpdateFeedEntry>(parsed));
            QCOMPARE(std::get<UpdateFeedEntry>(parsed).size, 10);
        } else {
            QVERIFY(std::holds_alternative<QString>(parsed));
            QVERIFY2(std::get<QString>(parsed).contains(error), qPrintable(std::get<QString>(parsed)));
        }
    }

    void addressesAFeedLeadsTo_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("feed");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https from https") << "https://cdn.example.org/k" << "https://example.org/f" << true;
        QTest::newRow("loopback from loopback") << "http://127.0.0.1:8080/k" << "http://localhost/f" << true;
        QTest::newRow("https from loopback") << "https://cdn.example.org/k" << "http://127.0.0.1/f" << true;
        QTest::newRow("loopback from https") << "http://127.0.0.1/k" << "https://example.org/f" << false;
        QTest::newRow("plain http elsewhere") << "http://example.org/k" << "http://127.0.0.1/f" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/k" << "http://127.0.0.1/f" << false;
        QTest::newRow("no host") << "https:///k" << "https://example.org/f" << false;
    }

    void addressesAFeedLeadsTo()
    {
        QFETCH(QString, url);
        QFETCH(QString, feed);
        QFETCH(bool, allowed);
        QCOMPARE(isAllowedUpdateUrl(QUrl(url), QUrl(feed)), allowed);
    }

    void versions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("equal") << "1.2.0" << "1.2" << 0;
        QTest::newRow("numeric, not text") << "1.10" << "1.9" << 1;
        QTest::newRow("patch") << "0.1.0" << "0.1.1" << -1;
        QTest::newRow("major wins") << "2" << "1.99.99.99" << 1;
    }

    void versions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(compareVersions(a, b), order);
        QCOMPARE(compareVersions(b, a), -order);
    }

    void signatures()
    {
        const QByteArray message = "release";
        QVERIFY(verifyEd25519(m_key.publicKey(), message, m_key.sign(message)));
        QVERIFY(!verifyEd25519(m_key.publicKey(), "other", m_key.sign(message)));
        QVERIFY(!verifyEd25519(SigningKey().publicKey(), message, m_key.sign(message)));
        QVERIFY(!verifyEd25519(QByteArray(31, 'k'), message, m_key.sign(message)));
    }

    void controllerExistsOnlyWithAFeed()
    {
        QVERIFY(!UpdaterController::create(*m_preferences, QStringLiteral("1.0")));
        m_preferences->setValue(updaterprefs::feedUrl, m_server.url(QStringLiteral("/newer")));
        m_preferences->setValue(updaterprefs::publicKey, QString::fromLatin1(m_key.publicKey().toBase64()));
        const auto controller = UpdaterController::create(*m_preferences, QStringLiteral("1.0"));
        QVERIFY(controller);
        QVERIFY(controller->updater().canCheckForUpdates());
        // Defaults: daily checks on, downloads off; both persisted.
        QVERIFY(controller->updater().automaticallyChecksForUpdates());
        QVERIFY(!controller->updater().automaticallyDownloadsUpdates());
        controller->updater().setAutomaticallyChecksForUpdates(false);
        Preferences reopened(m_preferences->fileName());
        QCOMPARE(reopened.value(updaterprefs::automaticallyChecks).toBool(), false);
    }

    void controllerShowsWhatTheUserAskedAndNews()
    {
        UpdaterController controller(*m_preferences, {QUrl(m_server.url(QStringLiteral("/same"))), m_key.publicKey()},
                                     QStringLiteral("1.1.0"), m_cache);
        QList<UpdateCheckResult> shown;
        controller.setPresenter([&](const UpdateCheckResult &result) { shown << result; });
        run(controller.updater(), false);
        QCOMPARE(shown.size(), 0); // nothing new found by the daily check: nothing to show
        run(controller.updater(), true);
        QCOMPARE(shown.size(), 1);
    }

    void dailyCheckIsDue_data()
    {
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<bool>("due");
        const QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
        QTest::newRow("never") << QDateTime() << true;
        QTest::newRow("an hour ago") << now.addSecs(-3600) << false;
        QTest::newRow("a day ago") << now.addDays(-1) << true;
        QTest::newRow("in the future") << now.addDays(2) << true;
    }

    void dailyCheckIsDue()
    {
        QFETCH(QDateTime, last);
        QFETCH(bool, due);
        const QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
        QCOMPARE(UpdaterController::isCheckDue(last, now), due);
    }
};

QTEST_MAIN(TestUpdater)
#include "tst_Updater.moc"
