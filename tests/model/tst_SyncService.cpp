#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "model/sync/FolderTransport.h"
#include "model/sync/SqliteSyncStateStore.h"
#include "model/sync/StoreLocalReplica.h"
#include "model/sync/SyncLine.h"
#include "model/sync/SyncService.h"
#include "support/SyncProfile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace kestrova;
using namespace kestrova::sync;

using Profile = test::SyncProfile;
using test::deliveryMs;

namespace {

// Whether any segment under the target holds the text (the export reached the folder).
bool exported(const QString &target, const QString &text)
{
    QDirIterator it(target, {QStringLiteral("seg-*.jsonl")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            return true;
    }
    return false;
}

const QString otherDevice = QStringLiteral("0A1B2C3D-0000-4000-8000-0000000000B1");

// A state with something in every part: lines waiting to go out, two other devices read,
// records with their registers.
// `current`: with what earlier versions did not keep (the lines that carried the writes, what
// tombstones were dropped).
SyncState fullState(int waitingLines, bool current = true)
{
    SyncState state;
    state.identity = {QStringLiteral("0A1B2C3D-0000-4000-8000-0000000000A1"), QStringLiteral("nonce"),
                      QStringLiteral("machine"), 40 + waitingLines};
    state.bootstrapped = state.publishedDevice = true;
    state.localToken = 77;
    state.active = {40, 0};
    state.sealedSegments = {1, 12, 30};
    state.segmentBytes = {{1, 900}, {12, 400}, {30, 350}};
    state.compactedAtMs = 1234;
    state.ownSnapshots = {{QStringLiteral("snap-1.jsonl.gz"), 11, 5000}};
    for (int i = 0; i < waitingLines; ++i) {
        const QByteArray line = "line " + QByteArray::number(i) + " \"quoted\" " + QByteArray(300, 'x') + '\n';
        state.outbox[40 + i] = {40 + i, 40, line};
        state.active.size += line.size();
    }
    state.cursors[otherDevice][3] = {10, "abcd", 20, 5};
    state.cursors[otherDevice][6] = {30, "efgh", 44, 9};
    state.cursors[QStringLiteral("0A1B2C3D-0000-4000-8000-0000000000B2")][1] = {0, "ijkl", 8, 2};
    state.appliedSnapshots.insert(otherDevice, QStringLiteral("snap-0001.jsonl.gz"));
    state.contiguous.insert(otherDevice, 9);
    state.contiguous.insert(QStringLiteral("0A1B2C3D-0000-4000-8000-0000000000B2"), 2);
    state.shadow.merge(QStringLiteral("r1"), QStringLiteral("content"), QStringLiteral("text"), {{5, 1}, otherDevice}, current ? 7 : 0);
    state.shadow.merge(QStringLiteral("r2"), QStringLiteral("_deleted"), true, {{6, 0}, otherDevice}, current ? 8 : 0);
    if (current) {
        state.horizon = {1000, 0};
        state.ripe = {900, {{otherDevice, 4}}};
        state.growing = {2000, {{otherDevice, 9}, {state.identity.device, 39}}};
        state.declared.insert(otherDevice, {{800, 0}, {{otherDevice, 3}, {state.identity.device, 30}}});
        state.restamps = {{{9'000'000, 2}, {1500, 0}}, {{9'000'500, 0}, {1500, 1}}};
        state.behindSinceMs = 1700;
    }
    return state;
}

void compareStates(const SyncState &loaded, const SyncState &saved)
{
    QCOMPARE(loaded.identity.device, saved.identity.device);
    QCOMPARE(loaded.identity.nextSeq, saved.identity.nextSeq);
    QCOMPARE(loaded.localToken, saved.localToken);
    QCOMPARE(loaded.active.firstSeq, saved.active.firstSeq);
    QCOMPARE(loaded.active.size, saved.active.size);
    QCOMPARE(loaded.sealedSegments, saved.sealedSegments);
    QCOMPARE(loaded.segmentBytes, saved.segmentBytes);
    QVERIFY(loaded.outbox == saved.outbox);
    QVERIFY(loaded.cursors == saved.cursors);
    QCOMPARE(loaded.appliedSnapshots, saved.appliedSnapshots);
    QCOMPARE(loaded.contiguous, saved.contiguous);
    QCOMPARE(loaded.horizon, saved.horizon);
    QVERIFY(loaded.ripe == saved.ripe);
    QVERIFY(loaded.growing == saved.growing);
    QVERIFY(loaded.declared == saved.declared);
    QVERIFY(loaded.restamps == saved.restamps);
    QCOMPARE(loaded.behindSinceMs, saved.behindSinceMs);
    QCOMPARE(loaded.shadow.size(), saved.shadow.size());
    QVERIFY(*loaded.shadow.record(QStringLiteral("r1")) == *saved.shadow.record(QStringLiteral("r1")));
    QVERIFY(*loaded.shadow.record(QStringLiteral("r2")) == *saved.shadow.record(QStringLiteral("r2")));
}

} // namespace

class SyncServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_root = test::testRoot() + QStringLiteral("/") + QString::fromLatin1(QTest::currentTestFunction());
        QDir(m_root).removeRecursively();
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/target")));
    }

    void twoProfilesSyncThroughAFolder()
    {
        Profile a(m_root + QStringLiteral("/a"));
        Profile b(m_root + QStringLiteral("/b"));
        const SyncTarget target{SyncTarget::Kind::Folder, m_root + QStringLiteral("/target"), {}, {}, {}, {}};
        a.addSnippet(QStringLiteral("made before sync was set up"), 0);
        a.service.setTarget(target);
        b.service.setTarget(target);
        QTRY_COMPARE_WITH_TIMEOUT(b.snippetContents(), QStringList{QStringLiteral("made before sync was set up")}, deliveryMs);

        b.addSnippet(QStringLiteral("from b"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(a.snippetContents().size(), 2, deliveryMs);
        QCOMPARE(a.snippetContents(), b.snippetContents());

        ClipPtr clip = a.controller.viewContext().insertClip();
        clip->setId(QUuid::createUuid());
        clip->setContent(QStringLiteral("copied on a"));
        clip->setPosition(1);
        QVERIFY(!a.controller.viewContext().save());
        QTRY_COMPARE_WITH_TIMEOUT(b.clipContents(), QStringList{QStringLiteral("copied on a")}, deliveryMs);
        QTRY_VERIFY(!a.service.status().lastSync.isNull());
        QVERIFY(a.service.status().error.isEmpty());
        QVERIFY(statusText(a.service.status()).startsWith(QLatin1String("Last synced")));
    }

    void missingFolderIsReportedAndNothingIsLost()
    {
        Profile a(m_root + QStringLiteral("/a"));
        a.addSnippet(QStringLiteral("keep me"), 0);
        a.service.setTarget({SyncTarget::Kind::Folder, m_root + QStringLiteral("/not-there"), {}, {}, {}, {}});
        QTRY_VERIFY(!a.service.status().error.isEmpty());
        QVERIFY(statusText(a.service.status()).contains(QLatin1String("not there")));
        QCOMPARE(a.snippetContents(), QStringList{QStringLiteral("keep me")});
        a.service.setTarget(SyncTarget{});
        QTRY_VERIFY(!a.service.status().enabled);
        QCOMPARE(statusText(a.service.status()), QStringLiteral("Not syncing: everything stays on this computer."));
    }

    // The status line says what is wrong in plain words: a password the keyring withheld is not
    // blamed on the server, and what a good cycle could not take in shows beside "Last synced".
    void statusTellsWhatIsWrong()
    {
        Profile a(m_root + QStringLiteral("/a"));
        const QString withheld = QStringLiteral("The WebDAV password could not be read from the keyring (locked).");
        a.service.setTarget({SyncTarget::Kind::WebDav, {}, QUrl(QStringLiteral("https://dav.example.org/k")),
                             QStringLiteral("me"), {}, withheld});
        QTRY_COMPARE(a.service.status().error, withheld);
        QCOMPARE(statusText(a.service.status()), QStringLiteral("Last error: ") + withheld);

        SyncStatus status;
        status.enabled = true;
        status.lastSync = QDateTime::currentDateTime();
        status.warnings = {QStringLiteral("A file that another device wrote arrived damaged.")};
        QVERIFY(statusText(status).startsWith(QLatin1String("Last synced")));
        QVERIFY(statusText(status).endsWith(QLatin1String("Not everything arrived: A file that another device wrote arrived damaged.")));
    }

    // With sync off, saves don't grow the store's change history for ever.
    void historyStaysSmallWhileSyncIsOff()
    {
        Profile a(m_root + QStringLiteral("/a"));
        a.service.setTarget(SyncTarget{});
        for (int i = 0; i < 5; ++i)
            a.addSnippet(QStringLiteral("typed %1").arg(i), i);
        StoreLocalReplica local(a.controller, Entity::Snippet);
        sqlite::Connection &connection = *local.connection().value();
        QTRY_COMPARE(connection.integer("SELECT count(*) FROM history").value(), qint64(1));
    }

    // Sync was on and is off now: the change history after what the mirror exported keeps the
    // last change of each field only, however long the user types, and that change still goes
    // out with its own clock when sync comes back.
    void historyStaysBoundedAfterSyncIsTurnedOff()
    {
        const SyncTarget target{SyncTarget::Kind::Folder, m_root + QStringLiteral("/target"), {}, {}, {}, {}};
        Profile a(m_root + QStringLiteral("/a"));
        a.addSnippet(QStringLiteral("typed"), 0);
        a.service.setTarget(target);
        QTRY_VERIFY_WITH_TIMEOUT(exported(target.folder, QStringLiteral("typed")), deliveryMs);
        a.service.setTarget(SyncTarget{});
        QTRY_VERIFY(!a.service.status().enabled);
        StoreLocalReplica local(a.controller, Entity::Snippet);
        sqlite::Connection &connection = *local.connection().value();
        const SnippetPtr snippet = a.controller.viewContext().fetchSnippets().value().constFirst();
        QString text = QStringLiteral("typed");
        for (int round = 0; round < 3; ++round) {
            for (int key = 0; key < 300; ++key) {
                text += QLatin1Char('a' + key % 26);
                snippet->setContent(text);
                QVERIFY(!a.controller.viewContext().save());
            }
            QTRY_VERIFY(connection.integer("SELECT count(*) FROM history").value() < 10);
        }
        const Hlc lastEdit = Hlc::fromPacked(connection.integer("SELECT max(hlc) FROM history").value());

        // Clips recorded into a history of 50: those trimmed again leave nothing behind.
        StoreLocalReplica clips(a.controller, Entity::Clip);
        ObjectContext &context = a.controller.viewContext();
        for (int round = 0; round < 3; ++round) {
            for (int recorded = 0; recorded < 200; ++recorded) {
                QList<ClipPtr> kept = context.fetchClips().value();
                if (kept.size() >= 50)
                    context.remove(kept.constLast());
                ClipPtr clip = context.insertClip();
                clip->setId(QUuid::createUuid());
                clip->setContent(QStringLiteral("copied %1 %2").arg(round).arg(recorded));
                clip->setPosition(-(round * 200 + recorded));
                QVERIFY(!context.save());
            }
            QTRY_VERIFY(clips.connection().value()->integer("SELECT count(*) FROM history").value() < 120);
        }
        // Nothing waits to go out either: what sync sends is taken from the store when it is on again.
        const auto clipState = SqliteSyncStateStore(*clips.connection().value()).load();
        QVERIFY(clipState.ok() && clipState.value());
        QCOMPARE(clipState.value()->outbox.size(), size_t(0));

        a.service.setTarget(target);
        QTRY_VERIFY_WITH_TIMEOUT(exported(target.folder, text), deliveryMs);
        QDirIterator it(target.folder, {QStringLiteral("seg-*.jsonl")}, QDir::Files, QDirIterator::Subdirectories);
        std::optional<SyncLine> line;
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            for (const QByteArray &bytes : file.readAll().split('\n')) {
                if (bytes.contains(text.toUtf8()))
                    line = decodeLine(bytes);
            }
        }
        QVERIFY(line);
        QCOMPARE(line->hlc, lastEdit);
    }

    // After a streak of failures has grown the pause between retries, one good cycle ends it:
    // the next save goes out after the usual short delay, not at the end of the old pause.
    void successEndsTheBackOff()
    {
        const QString target = m_root + QStringLiteral("/later");
        Profile a(m_root + QStringLiteral("/a"));
        QSignalSpy reports(&a.service, &SyncService::statusChanged);
        a.service.setTarget({SyncTarget::Kind::Folder, target, {}, {}, {}, {}});
        QTRY_VERIFY(!a.service.status().error.isEmpty());
        for (int failures = 0; failures < 6; ++failures) {
            const qsizetype before = reports.size();
            a.service.syncNow(); // each failed cycle reports "syncing", then the error
            QTRY_VERIFY(reports.size() >= before + 2 && !a.service.status().syncing);
        }
        QVERIFY(QDir().mkpath(target));
        a.service.syncNow();
        QTRY_VERIFY(a.service.status().lastSync.isValid() && a.service.status().error.isEmpty());
        a.addSnippet(QStringLiteral("saved after the target came back"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(exported(target, QStringLiteral("saved after the target came back")), deliveryMs);
    }

    // The mirror's state lives in the store file and survives a restart; the losing content of a
    // conflict lands in the revisions table.
    void stateAndRevisionsPersistInTheStoreFile()
    {
        const QString target = m_root + QStringLiteral("/target");
        QString device;
        {
            Profile a(m_root + QStringLiteral("/a"));
            a.addSnippet(QStringLiteral("one"), 0);
            a.service.setTarget({SyncTarget::Kind::Folder, target, {}, {}, {}, {}});
            QTRY_VERIFY(!a.service.status().lastSync.isNull());
            device = QDir(target + QStringLiteral("/iCloud.Kestrova/devices")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
            QVERIFY(!device.isEmpty());
        }
        Profile again(m_root + QStringLiteral("/a"));
        again.service.setTarget({SyncTarget::Kind::Folder, target, {}, {}, {}, {}});
        QTRY_VERIFY(!again.service.status().lastSync.isNull());
        QCOMPARE(QDir(target + QStringLiteral("/iCloud.Kestrova/devices")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{device});

        StoreLocalReplica local(again.controller, Entity::Snippet);
        SqliteSyncStateStore state(*local.connection().value());
        const auto loaded = state.load();
        QVERIFY(loaded.ok() && loaded.value());
        QCOMPARE(loaded.value()->identity.device, device);
        QCOMPARE(loaded.value()->shadow.size(), 1);
        SyncState edited = *loaded.value();
        QVERIFY(!state.save(edited, {}, {{QStringLiteral("x"), QStringLiteral("lost text"), {{5, 0}, device}}}));
        QCOMPARE(state.revisions().value().front().value, QStringLiteral("lost text"));
    }

    // The mirror's state reads back as it was saved, however it is laid out in the store file:
    // a few waiting lines beside the state, many in rows of their own, or tables of an earlier
    // version (one row with every device in it, records beside an index), which the next save
    // writes in the current layout.
    void stateReadsBackAsSaved_data()
    {
        QTest::addColumn<int>("waitingLines");
        QTest::addColumn<bool>("earlierLayout");
        QTest::newRow("a few lines waiting") << 2 << false;
        QTest::newRow("many lines waiting") << 30 << false;
        QTest::newRow("nothing waiting") << 0 << false;
        QTest::newRow("earlier layout") << 3 << true;
    }

    void stateReadsBackAsSaved()
    {
        QFETCH(int, waitingLines);
        QFETCH(bool, earlierLayout);
        PersistenceController controller(Profile::made(m_root + QStringLiteral("/a")));
        StoreLocalReplica local(controller, Entity::Snippet);
        sqlite::Connection &connection = *local.connection().value();
        const SyncState saved = fullState(waitingLines, !earlierLayout);
        if (earlierLayout) {
            QVERIFY(!connection.exec(R"(
CREATE TABLE sync_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE sync_outbox (seq INTEGER PRIMARY KEY, segment INTEGER NOT NULL, line TEXT NOT NULL, uploaded INTEGER NOT NULL);
CREATE TABLE sync_records (id TEXT PRIMARY KEY, registers TEXT NOT NULL);
INSERT INTO sync_meta VALUES ('state', '{"device":"0A1B2C3D-0000-4000-8000-0000000000A1","nonce":"nonce","machine":"machine",
 "nextSeq":43,"bootstrapped":true,"publishedDevice":true,"localToken":77,"active":[40,951],"sealed":[1,12,30],
 "segmentBytes":{"1":900,"12":400,"30":350},"compactedAt":1234,"snapshots":[["snap-1.jsonl.gz",11,5000]],
 "cursors":{"0A1B2C3D-0000-4000-8000-0000000000B1":{"3":[10,"abcd",20,5],"6":[30,"efgh",44,9]},
            "0A1B2C3D-0000-4000-8000-0000000000B2":{"1":[0,"ijkl",8,2]}},
 "applied":{"0A1B2C3D-0000-4000-8000-0000000000B1":"snap-0001.jsonl.gz"},
 "contiguous":{"0A1B2C3D-0000-4000-8000-0000000000B1":9,"0A1B2C3D-0000-4000-8000-0000000000B2":2}}');
INSERT INTO sync_outbox VALUES (20, 12, 'sent long ago', 1);
INSERT INTO sync_records VALUES ('r1', '[["content","text","0000000000000005-00001","0A1B2C3D-0000-4000-8000-0000000000B1"]]');
INSERT INTO sync_records VALUES ('r2', '[["_deleted",true,"0000000000000006-00000","0A1B2C3D-0000-4000-8000-0000000000B1"]]');
)"));
            auto insert = connection.prepare("INSERT INTO sync_outbox VALUES (?1, 40, ?2, 0)");
            for (const auto &[seq, line] : saved.outbox) {
                insert.value().bind(1, seq);
                insert.value().bind(2, QString::fromUtf8(line.bytes));
                QVERIFY(!insert.value().run());
                insert.value().reset();
            }
            SqliteSyncStateStore reader(connection);
            const auto loaded = reader.load();
            QVERIFY2(loaded.ok() && loaded.value(), loaded.ok() ? "nothing" : qPrintable(loaded.error().message));
            compareStates(*loaded.value(), saved);
            QVERIFY(!reader.save(*loaded.value(), {}, {}));
            QCOMPARE(connection.integer("SELECT count(*) FROM pragma_table_list WHERE name = 'sync_records' AND wr = 1").value(), 1);
            QCOMPARE(connection.integer("SELECT count(*) FROM sync_meta WHERE value LIKE '%cursors%' AND key = 'state'").value(), 0);
            QCOMPARE(connection.integer("SELECT count(*) FROM sync_meta WHERE value LIKE '%sealed%' AND key = 'state'").value(), 0);
        } else {
            SqliteSyncStateStore writer(connection);
            QVERIFY(!writer.save(saved, {QStringLiteral("r1"), QStringLiteral("r2")}, {}));
        }
        SqliteSyncStateStore reader(connection);
        const auto loaded = reader.load();
        QVERIFY(loaded.ok() && loaded.value());
        compareStates(*loaded.value(), saved);
        // Read back, nothing has changed: a save writes nothing.
        const qint64 changes = connection.integer("SELECT total_changes()").value();
        QVERIFY(!reader.save(*loaded.value(), {}, {}));
        QCOMPARE(connection.integer("SELECT total_changes()").value(), changes);
        // A segment compacted away, one sealed since whose size is not known yet, and a size
        // kept of a segment not sealed, read back so.
        SyncState compacted = *loaded.value();
        std::erase(compacted.sealedSegments, 12);
        compacted.segmentBytes.erase(12);
        compacted.sealedSegments.push_back(40);
        compacted.segmentBytes[50] = 77;
        QVERIFY(!reader.save(compacted, {}, {}));
        const auto again = SqliteSyncStateStore(connection).load();
        QVERIFY(again.ok() && again.value());
        compareStates(*again.value(), compacted);
    }

private:
    QString m_root;
};

QTEST_GUILESS_MAIN(SyncServiceTest)
#include "tst_SyncService.moc"
