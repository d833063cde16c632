#include "model/sync/FolderTransport.h"
#include "model/sync/WebDavTransport.h"
#include "support/HostileWebDavServer.h"
#include "support/TestSupport.h"
#include "support/WebDavModule.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

using namespace kestrova::sync;

namespace {

// A server on loopback that answers every request with one fixed status, or never answers.
class CannedServer : public QThread
{
public:
    explicit CannedServer(int status) : m_status(status) {}

    quint16 port() const { return m_port; }

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        m_ready.release();
        while (!isInterruptionRequested()) {
            if (!server.waitForNewConnection(50))
                continue;
            QTcpSocket *socket = server.nextPendingConnection();
            socket->waitForReadyRead(1000);
            if (m_status == 0)
                continue; // never answers
            const QByteArray reason = m_status == 401 ? "Unauthorized" : "Internal Server Error";
            socket->write("HTTP/1.1 " + QByteArray::number(m_status) + ' ' + reason
                          + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->waitForBytesWritten(1000);
            socket->disconnectFromHost();
        }
    }

public:
    void waitReady() { m_ready.acquire(); }

private:
    int m_status;
    quint16 m_port = 0;
    QSemaphore m_ready;
};

} // namespace

class SyncTransportsTest : public QObject
{
    Q_OBJECT

private slots:
    void folderWriteReplacesWholeAndLeavesNoTemporaryFiles_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("writing the temporary file") << int(FolderTransport::Step::WriteTemporary);
        QTest::newRow("flushing it") << int(FolderTransport::Step::SyncTemporary);
        QTest::newRow("renaming it") << int(FolderTransport::Step::Rename);
        QTest::newRow("flushing the folder") << int(FolderTransport::Step::SyncFolder);
    }

    // A failure at any step leaves the old file or the new one, whole, and no .part behind.
    void folderWriteReplacesWholeAndLeavesNoTemporaryFiles()
    {
        QFETCH(int, step);
        const QString root = kestrova::test::testRoot() + QStringLiteral("/folder-%1").arg(step);
        QDir().mkpath(root);
        FolderTransport transport(root);
        QVERIFY(!transport.write(QStringLiteral("a/b/seg-1.jsonl"), "old\n"));
        transport.setFault([step](FolderTransport::Step at) { return int(at) == step; });
        QVERIFY(transport.write(QStringLiteral("a/b/seg-1.jsonl"), "new and longer\n").has_value());
        const QByteArray now = transport.read(QStringLiteral("a/b/seg-1.jsonl"), 0, -1).value();
        QVERIFY2(now == "old\n" || now == "new and longer\n", now.constData());
        QCOMPARE(QDir(root + QStringLiteral("/a/b")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("seg-1.jsonl")});
        transport.setFault({});
        QVERIFY(!transport.write(QStringLiteral("a/b/seg-1.jsonl"), "new and longer\n"));
        QCOMPARE(transport.read(QStringLiteral("a/b/seg-1.jsonl"), 4, 3).value(), QByteArray("and"));
        QVERIFY(!transport.remove(QStringLiteral("a/b/seg-1.jsonl")));
        QVERIFY(!transport.remove(QStringLiteral("a/b/seg-1.jsonl"))); // already gone is fine
    }

    void folderWritesAreTheUsersAloneWhateverTheUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 000") << 0;
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 277") << 0277;
    }

    // Anyone who could write into a device's folder could plant lines in this device's name.
    void folderWritesAreTheUsersAloneWhateverTheUmask()
    {
        QFETCH(int, mask);
        const QString root = kestrova::test::testRoot() + QStringLiteral("/umask-%1").arg(mask);
        QDir(root).removeRecursively();
        QDir().mkpath(root + QStringLiteral("/a"));
        FolderTransport transport(root);
        const mode_t before = ::umask(mode_t(mask));
        const bool written = !transport.write(QStringLiteral("a/b/c/seg-1.jsonl"), "x\n");
        ::umask(before);
        QVERIFY(written);
        const auto mode = [&](const QString &path) {
            struct stat info{};
            return ::stat(QFile::encodeName(root + QLatin1Char('/') + path).constData(), &info) == 0 ? info.st_mode & 0777 : 0u;
        };
        QCOMPARE(mode(QStringLiteral("a/b")), 0700u);
        QCOMPARE(mode(QStringLiteral("a/b/c")), 0700u);
        QCOMPARE(mode(QStringLiteral("a/b/c/seg-1.jsonl")), 0600u);
    }

    void hostileServersAreCutOff_data()
    {
        using Mode = kestrova::test::HostileWebDavServer::Mode;
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<bool>("ok");
        QTest::newRow("a ten-byte file that sends a gigabyte") << int(Mode::EndlessBody) << (qint64(1) << 30) << false;
        QTest::newRow("a listing of 5,000 files") << int(Mode::HugeListing) << qint64(5000) << true;
        QTest::newRow("a listing of a million files") << int(Mode::HugeListing) << qint64(1'000'000) << false;
    }

    // What arrives is counted as it arrives, so a lying server costs neither memory nor time.
    void hostileServersAreCutOff()
    {
        QFETCH(int, mode);
        QFETCH(qint64, amount);
        QFETCH(bool, ok);
        using Mode = kestrova::test::HostileWebDavServer::Mode;
        kestrova::test::HostileWebDavServer server(Mode(mode), amount);
        const auto transport = kestrova::test::openWebDav(QUrl(server.start()), {}, {});
        if (Mode(mode) == Mode::EndlessBody) {
            const auto read = transport->read(QStringLiteral("d/seg-1.jsonl"), 0, 10);
            QVERIFY(!read.ok());
            QVERIFY2(read.error().message.contains(QLatin1String("more than was asked")), qPrintable(read.error().message));
        } else {
            const auto listed = transport->list(QStringLiteral("d"));
            QCOMPARE(listed.ok(), ok);
            if (ok) {
                QCOMPARE(qint64(listed.value().size()), amount);
                QCOMPARE(listed.value().front().modifiedMs, qint64(1'798'827'243'000)); // the server's date, in UTC
            }
            else
                QVERIFY2(listed.error().message.contains(QLatin1String("too large")), qPrintable(listed.error().message));
        }
        QVERIFY(server.sent() < 64 * 1024 * 1024);
    }

    void folderTargetThatIsMissingIsAnError()
    {
        FolderTransport transport(kestrova::test::testRoot() + QStringLiteral("/unplugged"));
        QVERIFY(!transport.list({}).ok());
        QVERIFY(transport.write(QStringLiteral("x/seg-1.jsonl"), "x\n").has_value());
        QVERIFY(!QFileInfo::exists(transport.root()));
    }

    void webDavFailuresAreErrorsInPlainWords_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        QTest::newRow("500") << 500 << "the server failed (HTTP 500)";
        QTest::newRow("507") << 507 << "the server has no room left (507 Insufficient Storage)";
        QTest::newRow("401") << 401 << "refused the user name or password";
        QTest::newRow("no answer") << 0 << "did not answer in time";
    }

    void webDavFailuresAreErrorsInPlainWords()
    {
        QFETCH(int, status);
        QFETCH(QString, says);
        CannedServer server(status);
        server.start();
        server.waitReady();
        const auto transport = kestrova::test::openWebDav(QUrl(QStringLiteral("http://127.0.0.1:%1/dav").arg(server.port())),
                                                          QStringLiteral("me"), QStringLiteral("secret"), 500);
        const auto listed = transport->list(QStringLiteral("iCloud.Kestrova/devices"));
        QVERIFY(!listed.ok());
        QVERIFY2(listed.error().message.contains(says), qPrintable(listed.error().message));
        QVERIFY(!listed.error().message.contains(QLatin1String("secret")));
        QVERIFY(!listed.error().message.contains(QLatin1String("iCloud")));
        // Only a refused login fails the check that `sync webdav --user` makes.
        QCOMPARE(transport->checkLogin().has_value(), status == 401);
        const auto written = transport->write(QStringLiteral("iCloud.Kestrova/devices/x/seg-1.jsonl"), "x\n");
        QVERIFY(written.has_value());
        server.requestInterruption();
        server.wait();
    }

    void webDavRefusesPlainHttpToAnotherMachine_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://dav.example.com/files" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/" << true;
        QTest::newRow("http localhost") << "http://localhost/" << true;
        QTest::newRow("http ipv6 loopback") << "http://[::1]:8080/" << true;
        QTest::newRow("http elsewhere") << "http://dav.example.com/" << false;
        QTest::newRow("http lookalike") << "http://127.0.0.1.example.com/" << false;
        QTest::newRow("no scheme") << "dav.example.com" << false;
    }

    void webDavRefusesPlainHttpToAnotherMachine()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(WebDavTransport::refusalFor(QUrl(url)).isEmpty(), allowed);
    }
};

QTEST_GUILESS_MAIN(SyncTransportsTest)
#include "tst_SyncTransports.moc"
