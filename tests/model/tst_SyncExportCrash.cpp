#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "model/sync/ContainerMirror.h"
#include "model/sync/FolderTransport.h"
#include "model/sync/Snapshot.h"
#include "model/sync/SqliteSyncStateStore.h"
#include "model/sync/StoreLocalReplica.h"
#include "model/sync/SyncLayout.h"
#include "model/sync/SyncLine.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <map>

using namespace kestrova;
using namespace kestrova::sync;

// Kills a process that keeps editing its library and exporting it to a folder target with
// SIGKILL at varied moments (while saving, writing a segment, a snapshot or the mirror's state,
// compacting, starting up) and restarts it. After every kill the target must be fit to read:
// every file whole, every sequence number there once and none missing, no change out twice.
// After a last run finishes the export, everything saved is on the target, and a second
// device importing it gets exactly the exporter's records. KESTROVA_SYNC_KILLS sets the number of kills, KESTROVA_SYNC_KILL_SEED the
// seed of the kill moments.
class SyncExportCrashTest : public QObject
{
    Q_OBJECT

private slots:
    void everySavedChangeIsExportedOnceDespiteSigkill();
};

namespace {

const QString program = QStringLiteral("/prog_syncexporter");

struct Run
{
    QByteArray output;
    bool crashed = false;
    bool finished = false;
};

// Starts the exporter, waits for `lines` lines of progress, waits `delayUs` more and kills it.
Run killAfter(const QString &data, const QString &target, int lines, int delayUs)
{
    Run run;
    QProcess child;
    child.start(QCoreApplication::applicationDirPath() + program, {data, target});
    if (!child.waitForStarted(30000))
        return run;
    const QDeadlineTimer deadline(30000);
    while (run.output.count('\n') < lines && !deadline.hasExpired() && child.state() == QProcess::Running) {
        child.waitForReadyRead(100);
        run.output += child.readAllStandardOutput();
    }
    QThread::usleep(static_cast<unsigned long>(delayUs));
    child.kill();
    run.finished = child.waitForFinished(30000);
    run.output += child.readAllStandardOutput();
    run.crashed = child.exitStatus() == QProcess::CrashExit;
    return run;
}

// What the target holds for one device, read straight from its files.
struct TargetContents
{
    QString problem;
    QString device;
    std::int64_t highestSeq = 0;
    int leftovers = 0; // temporary files of a write that was killed; every reader ignores them
};

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TargetContents readTarget(const QString &target)
{
    TargetContents found;
    const QString devices = target + QLatin1Char('/') + layout::devicesDir(containerName(Entity::Snippet));
    const QStringList folders = QDir(devices).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (folders.isEmpty())
        return found; // nothing exported yet
    if (folders.size() != 1) {
        found.problem = QStringLiteral("expected one device folder, found: %1").arg(folders.join(u' '));
        return found;
    }
    found.device = folders.front();
    const QString dir = devices + QLatin1Char('/') + found.device;
    QSet<std::int64_t> seqs;
    std::int64_t snapshotSeq = 0;
    QHash<QString, std::int64_t> opSeq; // every field write, with the line that carried it
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        const QByteArray data = contents(dir + QLatin1Char('/') + name);
        if (name == QLatin1String(layout::deviceFileName)) {
            const auto info = decodeDeviceInfo(data);
            if (!info || info->device != found.device)
                found.problem = QStringLiteral("device.json is not whole");
        } else if (const auto first = layout::segmentFirstSeq(name)) {
            const ReadResult read = readLines(data, 0, found.device);
            if (read.stop != ReadStop::End || read.consumed != data.size() || read.lines.empty()
                || read.lines.front().seq != *first) {
                found.problem = QStringLiteral("%1 is not whole (read %2 of %3 bytes)").arg(name).arg(read.consumed).arg(data.size());
            }
            for (const SyncLine &line : read.lines) {
                if (seqs.contains(line.seq))
                    found.problem = QStringLiteral("seq %1 is on the target twice").arg(line.seq);
                seqs.insert(line.seq);
                for (const SyncOp &op : line.ops) {
                    // Titles and contents are written once each, counters count up, sort keys
                    // only grow: the same write in two lines is a change exported twice.
                    const QString write = op.id + u'/' + op.field + u'=' + op.value.toVariant().toString();
                    if (opSeq.contains(write) && opSeq.value(write) != line.seq)
                        found.problem = QStringLiteral("%1 went out twice (seq %2 and %3)").arg(write).arg(opSeq.value(write)).arg(line.seq);
                    opSeq.insert(write, line.seq);
                }
            }
        } else if (layout::snapshotClock(name)) {
            const auto snapshot = decodeSnapshot(data, found.device);
            if (!snapshot)
                found.problem = QStringLiteral("%1 is not whole").arg(name);
            else
                snapshotSeq = std::max(snapshotSeq, snapshot->seq);
        } else if (name.startsWith(u'.') && name.endsWith(QLatin1String(".part"))) {
            ++found.leftovers;
        } else {
            found.problem = QStringLiteral("unexpected file %1").arg(name);
        }
    }
    for (const std::int64_t seq : std::as_const(seqs))
        found.highestSeq = std::max(found.highestSeq, seq);
    found.highestSeq = std::max(found.highestSeq, snapshotSeq);
    for (std::int64_t seq = snapshotSeq + 1; seq <= found.highestSeq; ++seq) {
        if (!seqs.contains(seq))
            found.problem = QStringLiteral("seq %1 is missing (snapshots cover up to %2)").arg(seq).arg(snapshotSeq);
    }
    return found;
}

// Every snippet in local order: id, title and content.
QStringList libraryOf(PersistenceController &controller)
{
    QList<SnippetPtr> snippets = controller.viewContext().fetchSnippets().valueOr({});
    std::stable_sort(snippets.begin(), snippets.end(),
                     [](const SnippetPtr &a, const SnippetPtr &b) { return a->order() < b->order(); });
    QStringList library;
    for (const SnippetPtr &snippet : std::as_const(snippets)) {
        library.append(QStringLiteral("%1 %2 %3").arg(snippet->id().value_or(QUuid()).toString(), snippet->title().value_or(QString()),
                                                      snippet->content().value_or(QString())));
    }
    return library;
}

} // namespace

void SyncExportCrashTest::everySavedChangeIsExportedOnceDespiteSigkill()
{
    const int kills = qEnvironmentVariableIsSet("KESTROVA_SYNC_KILLS") ? qEnvironmentVariableIntValue("KESTROVA_SYNC_KILLS") : 60;
    const quint32 seed = qEnvironmentVariableIsSet("KESTROVA_SYNC_KILL_SEED")
                             ? quint32(qEnvironmentVariableIntValue("KESTROVA_SYNC_KILL_SEED"))
                             : 20261218;
    const QString root = test::testRoot() + QStringLiteral("/export-crash");
    QDir(root).removeRecursively();
    const QString data = root + QStringLiteral("/exporter");
    const QString target = root + QStringLiteral("/target");
    QVERIFY(QDir().mkpath(data) && QDir().mkpath(target) && QDir().mkpath(root + QStringLiteral("/importer")));
    QRandomGenerator random(seed);
    const QString context = QStringLiteral("seed %1").arg(seed);

    // Kill after a varied count of progress lines plus a varied moment, within a time budget
    // that a loaded machine can keep.
    const QDeadlineTimer budget(35000);
    qint64 saved = 0;
    int done = 0;
    for (; done < kills && !budget.hasExpired(); ++done) {
        const int lines = int(random.bounded(1, 9));
        const Run run = killAfter(data, target, lines, int(random.bounded(5000)));
        QVERIFY2(run.finished && run.crashed, qPrintable(context + QStringLiteral(": the exporter ended by itself: ")
                                                         + QString::fromUtf8(run.output.right(300))));
        // What another device would read right now.
        const TargetContents now = readTarget(target);
        QVERIFY2(now.problem.isEmpty(), qPrintable(context + QStringLiteral(", after kill %1: ").arg(done + 1) + now.problem));
        for (const QByteArray &line : run.output.split('\n')) {
            QVERIFY2(line.isEmpty() || line.startsWith("saved ") || line.startsWith("exported "),
                     qPrintable(context + QStringLiteral(": ") + QString::fromUtf8(line)));
            if (line.startsWith("saved "))
                saved = std::max(saved, line.mid(6).toLongLong());
        }
    }
    QVERIFY2(done >= 5 && saved > 0, qPrintable(QStringLiteral("only %1 kills, %2 saves in the time budget").arg(done).arg(saved)));

    QProcess last;
    last.start(QCoreApplication::applicationDirPath() + program, {data, target, QStringLiteral("--finish")});
    QVERIFY(last.waitForFinished(60000));
    const QByteArray output = last.readAllStandardOutput();
    QVERIFY2(last.exitStatus() == QProcess::NormalExit && last.exitCode() == 0 && output.startsWith("exported "),
             qPrintable(context + QStringLiteral(": ") + QString::fromUtf8(output)));
    const qint64 counter = output.mid(9).trimmed().toLongLong();
    QVERIFY2(counter >= saved, qPrintable(QStringLiteral("save %1 was reported but the store holds %2").arg(saved).arg(counter)));

    const TargetContents found = readTarget(target);
    QVERIFY2(found.problem.isEmpty() && !found.device.isEmpty(), qPrintable(context + QStringLiteral(": ") + found.problem));
    QCOMPARE(found.leftovers, 0); // the last run swept what the killed ones left half-written

    std::FILE *sink = std::tmpfile();
    PersistenceController exporter(data, sink);
    QStringList expected{QStringLiteral("counter")};
    for (qint64 number = 1; number <= counter; ++number) {
        if (!(number + 5 <= counter && (number + 5) % 3 == 0))
            expected.append(QString::number(number));
    }
    QStringList titles;
    for (const SnippetPtr &snippet : exporter.viewContext().fetchSnippets().valueOr({}))
        titles.append(snippet->title().value_or(QString()));
    titles.sort();
    expected.sort();
    QCOMPARE(titles, expected);
    {
        // Everything this device numbered is on the target, and nothing waits to go out.
        StoreLocalReplica local(exporter, Entity::Snippet);
        auto connection = local.connection();
        QVERIFY(connection.ok());
        SqliteSyncStateStore state(*connection.value());
        const auto loaded = state.load();
        QVERIFY(loaded.ok() && loaded.value());
        QCOMPARE(loaded.value()->identity.device, found.device);
        QCOMPARE(loaded.value()->identity.nextSeq - 1, found.highestSeq);
        QVERIFY2(loaded.value()->outbox.empty(), "lines wait to go out");
    }

    PersistenceController importer(root + QStringLiteral("/importer"), sink);
    importer.setDeviceIdentifier(QStringLiteral("0A1B2C3D-0000-4000-8000-0000000000FF"));
    {
        StoreLocalReplica local(importer, Entity::Snippet);
        auto connection = local.connection();
        QVERIFY(connection.ok());
        SqliteSyncStateStore state(*connection.value());
        FolderTransport transport(target);
        ContainerMirror mirror(Entity::Snippet, local, state, transport, QStringLiteral("importer"));
        ContainerMirror::Report report = mirror.runCycle();
        for (int again = 0; report.ok && report.retry && again < 5; ++again)
            report = mirror.runCycle();
        QVERIFY2(report.ok && !report.retry && report.warnings.isEmpty(),
                 qPrintable(report.error + report.warnings.join(u' ')));
    }
    QCOMPARE(libraryOf(importer), libraryOf(exporter));
    std::fclose(sink);
    std::printf("export crash: %d kills, %lld saves, %lld lines numbered, %d leftover temporary files\n", done,
                static_cast<long long>(counter), static_cast<long long>(found.highestSeq), found.leftovers);
}

QTEST_GUILESS_MAIN(SyncExportCrashTest)
#include "tst_SyncExportCrash.moc"
