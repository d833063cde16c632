#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "model/Sqlite.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

using namespace kestrova;

// Kills a child that keeps saving at random moments with SIGKILL, and after every kill proves
// that both store files open, pass an integrity check, and hold every save that was reported
// done. KESTROVA_CRASH_KILLS sets the number of kills (scripts/crash-soak runs 1,000).
class CrashSafetyTest : public QObject
{
    Q_OBJECT

private slots:
    void acknowledgedSavesSurviveSigkill();

private:
    bool verify(const QString &directory, const QSet<qint64> &acknowledged, QString &problem);
};

namespace {

QString integrity(const QString &path)
{
    auto connection = sqlite::Connection::open(path, sqlite::Connection::Mode::ReadOnly);
    if (!connection)
        return connection.error().message;
    auto statement = connection.value()->prepare("PRAGMA integrity_check");
    if (!statement)
        return statement.error().message;
    auto row = statement.value().step();
    if (!row || !row.value())
        return QStringLiteral("no answer");
    return statement.value().text(0);
}

} // namespace

bool CrashSafetyTest::verify(const QString &directory, const QSet<qint64> &acknowledged, QString &problem)
{
    for (const char *name : {"/clips.sqlite", "/snippets.sqlite"}) {
        const QString result = integrity(directory + QLatin1StringView(name));
        if (result != QLatin1StringView("ok")) {
            problem = QStringLiteral("%1: %2").arg(QLatin1StringView(name), result);
            return false;
        }
    }
    std::FILE *sink = std::tmpfile();
    PersistenceController controller(directory, sink);
    std::fclose(sink);
    for (Entity entity : allEntities) {
        if (auto error = controller.loadError(entity)) {
            problem = error->message;
            return false;
        }
    }
    QSet<qint64> snippets;
    qint64 counter = 0;
    for (const SnippetPtr &snippet : controller.viewContext().fetchSnippets().value()) {
        if (snippet->title() == QStringLiteral("counter"))
            counter = snippet->content().value_or(QString()).toLongLong();
        else
            snippets.insert(snippet->title().value_or(QString()).toLongLong());
    }
    QSet<qint64> clips;
    for (const ClipPtr &clip : controller.viewContext().fetchClips().value())
        clips.insert(clip->content().value_or(QString()).toLongLong());
    for (qint64 number : acknowledged) {
        if (!snippets.contains(number) || counter < number) {
            problem = QStringLiteral("save %1 was reported done but its snippet is missing").arg(number);
            return false;
        }
        // Clip N is deleted by save N + 10; any save after the counter's did not commit.
        if (number > counter - 10 && !clips.contains(number)) {
            problem = QStringLiteral("save %1 was reported done but its clip is missing").arg(number);
            return false;
        }
    }
    return true;
}

void CrashSafetyTest::acknowledgedSavesSurviveSigkill()
{
    const int kills = qEnvironmentVariableIsSet("KESTROVA_CRASH_KILLS") ? qEnvironmentVariableIntValue("KESTROVA_CRASH_KILLS")
                                                                       : 40;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/prog_crashsaver");
    QTemporaryDir directory(test::testRoot() + QStringLiteral("/crash-XXXXXX"));
    QRandomGenerator random(quint32(QDateTime::currentMSecsSinceEpoch()));
    QSet<qint64> acknowledged;

    for (int kill = 0; kill < kills; ++kill) {
        QProcess child;
        child.start(program, {directory.path()});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        // Wait for a random number of reported saves, then kill after a random extra moment.
        const int wanted = int(random.bounded(1, 12));
        int seen = 0;
        QByteArray pending;
        const QDeadlineTimer deadline(30000);
        while (seen < wanted && !deadline.hasExpired() && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            pending += child.readAllStandardOutput();
            seen = int(pending.count('\n'));
        }
        QThread::usleep(random.bounded(3000));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        pending += child.readAllStandardOutput();
        QVERIFY2(child.exitStatus() == QProcess::CrashExit, pending.right(300).constData());
        QVERIFY2(seen >= wanted, "the child did not save in time");
        for (const QByteArray &line : pending.split('\n')) {
            QVERIFY2(line.isEmpty() || line.startsWith("ok "), line.constData());
            if (!line.isEmpty())
                acknowledged.insert(line.mid(3).toLongLong());
        }
        QString problem;
        QVERIFY2(verify(directory.path(), acknowledged, problem),
                 qPrintable(QStringLiteral("after kill %1: %2").arg(kill + 1).arg(problem)));
    }
    std::printf("crash safety: %d kills, %lld acknowledged saves, all kept\n", kills,
                static_cast<long long>(acknowledged.size()));
}

QTEST_GUILESS_MAIN(CrashSafetyTest)
#include "tst_CrashSafety.moc"
