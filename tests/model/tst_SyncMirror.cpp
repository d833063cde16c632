#include "model/sync/ContainerMirror.h"
#include "model/sync/MemoryLocalReplica.h"
#include "model/sync/MemoryTransport.h"
#include "model/sync/Snapshot.h"
#include "model/sync/SyncLayout.h"

#include <QTest>

#include <memory>
#include <optional>

using namespace kestrova;
using namespace kestrova::sync;

namespace {

const QString container = containerName(Entity::Snippet);

LocalRecord snippet(const QString &id, int order, const QString &content)
{
    return {id,
            {{QStringLiteral("title"), QJsonValue()},
             {QStringLiteral("content"), content},
             {QStringLiteral("isFolder"), false},
             {QStringLiteral("expanded"), false},
             {QStringLiteral("timestamp"), QJsonValue()},
             {QStringLiteral("inFolder"), QJsonValue()}},
            order};
}

// A device on a shared target (a folder every device sees at once, as with a WebDAV server).
struct Device
{
    Device(SyncTransport &target, std::int64_t &time, std::int64_t clockSkew = 0, QString machine = QStringLiteral("m"))
        : skew(clockSkew)
        , local([&time, this] { return time + this->skew; }, [&time] { return time; })
        , mirror(std::make_unique<ContainerMirror>(Entity::Snippet, local, state, target, std::move(machine)))
    {
    }

    ContainerMirror::Report sync() { return mirror->runCycle(); }
    QString content(const QString &id) const
    {
        return local.records().value(id).fields.value(QStringLiteral("content")).toString();
    }
    QString dir() const { return layout::deviceDir(container, mirror->deviceId()); }

    std::int64_t skew; // how far this computer's clock is off; the user may set it
    MemoryLocalReplica local;
    MemorySyncStateStore state;
    std::unique_ptr<ContainerMirror> mirror;
};

// A transport that fails its n-th write or remove, as a crash or a full disk would.
class FaultyTransport final : public SyncTransport
{
public:
    explicit FaultyTransport(MemoryTransport &inner) : m_inner(inner) {}

    SyncResult<std::vector<RemoteEntry>> list(const QString &dir) override { return m_inner.list(dir); }
    SyncResult<QByteArray> read(const QString &path, qint64 offset, qint64 maxBytes) override
    {
        return m_inner.read(path, offset, maxBytes);
    }
    SyncFailure write(const QString &path, const QByteArray &data) override
    {
        if (m_failAt == ++m_calls)
            return SyncError{QStringLiteral("injected")};
        const bool segment = path.section(QLatin1Char('/'), -1).startsWith(QLatin1String("seg-"));
        if (m_refuseNewSegments && segment && !m_inner.files().contains(path))
            return SyncError{QStringLiteral("injected")};
        if (m_rewritesLeft && segment && m_inner.files().contains(path) && (*m_rewritesLeft)-- <= 0)
            return SyncError{QStringLiteral("injected")};
        return m_inner.write(path, data);
    }
    SyncFailure remove(const QString &path) override
    {
        if (m_failAt == ++m_calls)
            return SyncError{QStringLiteral("injected")};
        return m_inner.remove(path);
    }
    void failAt(int call)
    {
        m_failAt = call;
        m_calls = 0;
    }
    // Files written before still take writes; a new segment (an upload) does not.
    void refuseNewSegments(bool refuse) { m_refuseNewSegments = refuse; }
    // Segments already on the target take this many writes more, then none (nullopt: all).
    void rewritesLeft(std::optional<int> left) { m_rewritesLeft = left; }

private:
    MemoryTransport &m_inner;
    int m_failAt = 0;
    int m_calls = 0;
    bool m_refuseNewSegments = false;
    std::optional<int> m_rewritesLeft;
};

// A target that remembers which files were read.
class ReadCountingTransport final : public SyncTransport
{
public:
    explicit ReadCountingTransport(MemoryTransport &inner) : m_inner(inner) {}

    SyncResult<std::vector<RemoteEntry>> list(const QString &dir) override { return m_inner.list(dir); }
    SyncResult<QByteArray> read(const QString &path, qint64 offset, qint64 maxBytes) override
    {
        reads.insert(path);
        return m_inner.read(path, offset, maxBytes);
    }
    SyncFailure write(const QString &path, const QByteArray &data) override { return m_inner.write(path, data); }
    SyncFailure remove(const QString &path) override { return m_inner.remove(path); }

    QSet<QString> reads;

private:
    MemoryTransport &m_inner;
};

} // namespace

class SyncMirrorTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_target = std::make_unique<MemoryTransport>();
        m_time = 1'766'059'200'000;
    }

    void snippetAddedOnOneDeviceAppearsOnTheOther()
    {
        Device a(*m_target, m_time);
        Device b(*m_target, m_time);
        a.local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("hello")));
        QVERIFY(a.sync().ok);
        QVERIFY(b.sync().ok);
        QCOMPARE(b.content(QStringLiteral("s1")), QStringLiteral("hello"));
        QCOMPARE(b.local.records().value(QStringLiteral("s1")).rank, 0);
        QVERIFY(m_target->files().contains(a.dir() + QStringLiteral("/device.json")));
        QVERIFY(m_target->files().contains(a.dir() + QStringLiteral("/seg-1.jsonl")));
        // Nothing changed: nothing more is written.
        const auto before = m_target->files();
        QCOMPARE(a.sync().linesExported + b.sync().linesExported, 0);
        QCOMPARE(m_target->files(), before);
    }

    // A is five minutes fast. B edits after seeing A's edit and still wins; A keeps its losing text.
    void editMadeAfterSeeingAnotherWinsDespiteSkew()
    {
        Device a(*m_target, m_time, 5 * 60'000);
        Device b(*m_target, m_time);
        a.local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("first")));
        a.sync();
        b.sync();
        m_time += 1000;
        a.local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("by A")));
        a.sync();
        b.sync();
        QCOMPARE(b.content(QStringLiteral("s1")), QStringLiteral("by A"));
        b.local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("by B, later")));
        b.sync();
        a.sync();
        QCOMPARE(a.content(QStringLiteral("s1")), QStringLiteral("by B, later"));
        QCOMPARE(b.content(QStringLiteral("s1")), QStringLiteral("by B, later"));
        QVERIFY(std::any_of(a.state.revisions().begin(), a.state.revisions().end(),
                            [](const Revision &r) { return r.value == QLatin1String("by A"); }));
    }

    // B's clock is 20 minutes fast: its lines wait on A, also once B has written more files
    // after them, and come in when A's clock reaches them.
    void linesThatWaitedComeInOnceTheClockReachesThem()
    {
        Device a(*m_target, m_time);
        Device b(*m_target, m_time, 20 * 60'000);
        Device c(*m_target, m_time); // a third device, so that A alone does not stop B
        QVERIFY(c.sync().ok);
        b.local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("first")));
        QVERIFY(b.sync().ok);
        QVERIFY(a.sync().ok);
        QVERIFY(a.local.records().isEmpty());
        b.local.put(snippet(QStringLiteral("s2"), 1, QStringLiteral("second")));
        QVERIFY(b.sync().ok);
        QVERIFY(a.sync().ok);
        m_time += 15 * 60'000;
        QVERIFY(a.sync().ok);
        QCOMPARE(a.content(QStringLiteral("s1")), QStringLiteral("first"));
        QCOMPARE(a.content(QStringLiteral("s2")), QStringLiteral("second"));
    }

    // F's clock runs two days fast on a target that gives no clock. The others report what
    // waits on them and F stops; once its clock is set right, what it sent and what it could not
    // send meanwhile go out stamped anew, so they no longer wait and a later edit still wins.
    void aFastClockStopsAndItsChangesAreStampedAnewOnceSetRight()
    {
        FaultyTransport faulty(*m_target);
        Device a(*m_target, m_time);
        Device c(*m_target, m_time);
        Device f(faulty, m_time);
        for (Device *device : {&a, &c, &f})
            QVERIFY(device->sync().ok);
        f.skew = 2 * 86'400'000;
        f.local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("sent fast")));
        QVERIFY(f.sync().ok);
        f.local.put(snippet(QStringLiteral("s2"), 1, QStringLiteral("kept back")));
        faulty.failAt(1); // its upload: the line stays in the outbox
        QVERIFY(!f.sync().ok);
        m_time += 1000;
        QVERIFY(a.sync().ok);
        QVERIFY(c.sync().ok);
        QVERIFY(!a.local.records().contains(QStringLiteral("s1")));
        QCOMPARE(f.sync().error, QStringLiteral("This computer's clock is 2 days ahead of the other devices'. Set the clock "
                                                "right to keep syncing; what you change meanwhile goes out then."));

        m_time += 60'000;
        f.skew = 0;
        QVERIFY(f.sync().ok);
        QVERIFY(a.sync().ok);
        QCOMPARE(a.content(QStringLiteral("s1")), QStringLiteral("sent fast"));
        QCOMPARE(a.content(QStringLiteral("s2")), QStringLiteral("kept back"));
        QVERIFY(!m_target->files().value(a.dir() + QStringLiteral("/device.json")).contains("clocksAhead"));
        m_time += 1000;
        a.local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("by A, later")));
        QVERIFY(a.sync().ok);
        QVERIFY(f.sync().ok);
        QVERIFY(c.sync().ok);
        for (Device *device : {&a, &c, &f})
            QCOMPARE(device->content(QStringLiteral("s1")), QStringLiteral("by A, later"));
        QCOMPARE(c.content(QStringLiteral("s2")), QStringLiteral("kept back"));
    }

    // F compacts twice while its clock runs fast, so its first lines are in those snapshots only.
    // Once its clock is set right they are stamped anew, and the program stops before that
    // cycle ends: after the next start, a device that joins gets every record all the same.
    void changesStampedAnewStayOnTheTargetAcrossARestart()
    {
        FaultyTransport faulty(*m_target);
        Device f(faulty, m_time);
        QVERIFY(f.sync().ok);
        f.skew = 2 * 86'400'000;
        f.mirror->setLimits({300, 1});
        for (int i = 0; i < 12; ++i) {
            m_time += 1000;
            f.local.put(snippet(QStringLiteral("s%1").arg(i), i, QStringLiteral("text %1").arg(i)));
            QVERIFY(f.sync().ok);
        }
        QCOMPARE(f.mirror->state().ownSnapshots.size(), size_t(2));
        QVERIFY(!m_target->files().contains(f.dir() + QLatin1Char('/') + layout::segmentName(1)));
        f.mirror->setLimits({});
        Device a(*m_target, m_time);
        QVERIFY(a.sync().ok);

        m_time += 60'000;
        f.skew = 0;
        f.local.put(snippet(QStringLiteral("late"), 20, QStringLiteral("late")));
        faulty.refuseNewSegments(true);
        QVERIFY(!f.sync().ok);
        faulty.refuseNewSegments(false);
        f.mirror = std::make_unique<ContainerMirror>(Entity::Snippet, f.local, f.state, faulty, QStringLiteral("m"));
        QVERIFY(f.sync().ok);
        QVERIFY(f.sync().ok);

        Device joined(*m_target, m_time);
        QVERIFY(joined.sync().ok);
        QVERIFY(a.sync().ok);
        for (Device *device : {&joined, &a}) {
            for (int i = 0; i < 12; ++i)
                QCOMPARE(device->content(QStringLiteral("s%1").arg(i)), QStringLiteral("text %1").arg(i));
            QCOMPARE(device->content(QStringLiteral("late")), QStringLiteral("late"));
        }
    }

    // F's clock ran fast over several segments; once it is set right, stamping them anew stops
    // after the first (the target fails) and F restarts. A edits a record of that first segment
    // in between: the retry must give F's changes the stamps the target already has, or F keeps
    // its own value against A's later edit.
    void changesStampedAnewKeepTheirStampsWhenTheRewriteIsRetried()
    {
        FaultyTransport faulty(*m_target);
        Device f(faulty, m_time);
        Device a(*m_target, m_time);
        QVERIFY(f.sync().ok);
        QVERIFY(a.sync().ok);
        f.skew = 2 * 86'400'000;
        f.mirror->setLimits({300, 100, layout::snapshotAfterBytes, 30LL * 86'400'000, layout::tombstoneHorizonMs});
        for (int i = 0; i < 4; ++i) {
            m_time += 1000;
            f.local.put(snippet(QStringLiteral("s%1").arg(i), i, QStringLiteral("text %1").arg(i)));
            QVERIFY(f.sync().ok);
        }
        QVERIFY(f.mirror->state().sealedSegments.size() >= 2);

        m_time += 60'000;
        f.skew = 0;
        faulty.rewritesLeft(1);
        QVERIFY(!f.sync().ok);
        faulty.rewritesLeft(std::nullopt);
        f.mirror = std::make_unique<ContainerMirror>(Entity::Snippet, f.local, f.state, faulty, QStringLiteral("m"));
        m_time += 1000;
        a.local.put(snippet(QStringLiteral("s0"), 0, QStringLiteral("by A, later")));
        QVERIFY(a.sync().ok);
        m_time += 1000;
        QVERIFY(f.sync().ok);
        QVERIFY(a.sync().ok);
        QVERIFY(f.sync().ok);
        for (Device *device : {&a, &f})
            QCOMPARE(device->content(QStringLiteral("s0")), QStringLiteral("by A, later"));
        QCOMPARE(a.content(QStringLiteral("s3")), QStringLiteral("text 3"));
    }

    // S's clock runs two days slow and sync stops; S saves an edit later than C's, and the
    // program restarts before the clock is set right. The edit still goes out stamped by the
    // set clock, and wins everywhere.
    void whatWasSavedWhileTheClockRanBehindWinsAfterARestart()
    {
        Device a(*m_target, m_time);
        Device c(*m_target, m_time);
        Device s(*m_target, m_time);
        a.local.put(snippet(QStringLiteral("x"), 0, QStringLiteral("first")));
        for (Device *device : {&a, &c, &s, &a, &c, &s})
            QVERIFY(device->sync().ok);
        s.skew = -2 * 86'400'000;
        m_time += 1000;
        a.local.put(snippet(QStringLiteral("a1"), 1, QStringLiteral("by A")));
        c.local.put(snippet(QStringLiteral("c1"), 2, QStringLiteral("by C")));
        QVERIFY(a.sync().ok);
        QVERIFY(c.sync().ok);
        s.sync();
        QVERIFY(a.sync().ok);
        QVERIFY(c.sync().ok);
        QVERIFY(s.sync().error.contains(QLatin1String("behind")));
        m_time += 1000;
        c.local.put(snippet(QStringLiteral("x"), 0, QStringLiteral("by C, earlier")));
        QVERIFY(c.sync().ok);
        m_time += 1000;
        s.local.put(snippet(QStringLiteral("x"), 0, QStringLiteral("by S, later")));
        s.mirror = std::make_unique<ContainerMirror>(Entity::Snippet, s.local, s.state, *m_target, QStringLiteral("m"));

        m_time += 60'000;
        s.skew = 0;
        QVERIFY(s.sync().ok);
        for (Device *device : {&a, &c, &s})
            QVERIFY(device->sync().ok);
        for (Device *device : {&a, &c, &s})
            QCOMPARE(device->content(QStringLiteral("x")), QStringLiteral("by S, later"));
    }

    // An edit made offline goes out late but keeps the clock of its save: a later edit of
    // another device still wins, on both, whichever field; the offline values are kept.
    void editMadeOfflineLosesToALaterEdit_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("offline");
        QTest::addColumn<QString>("later");
        QTest::addRow("content") << QStringLiteral("content") << QStringLiteral("offline") << QStringLiteral("later");
        QTest::addRow("title") << QStringLiteral("title") << QStringLiteral("offline") << QStringLiteral("later");
        QTest::addRow("folder") << QStringLiteral("inFolder") << QStringLiteral("offline") << QStringLiteral("later");
    }

    void editMadeOfflineLosesToALaterEdit()
    {
        QFETCH(QString, field);
        QFETCH(QString, offline);
        QFETCH(QString, later);
        Device a(*m_target, m_time);
        Device b(*m_target, m_time);
        LocalRecord record = snippet(QStringLiteral("s1"), 0, QStringLiteral("base"));
        a.local.put(record);
        a.sync();
        b.sync();
        record.fields[field] = offline;
        a.local.put(record); // offline: no cycle
        m_time += 8000;
        record.fields[field] = later;
        b.local.put(record);
        b.sync();
        m_time += 15000;
        a.sync(); // back online: the older edit goes out now
        b.sync();
        QCOMPARE(a.local.records().value(QStringLiteral("s1")).fields.value(field).toString(), later);
        QCOMPARE(b.local.records().value(QStringLiteral("s1")).fields.value(field).toString(), later);
        for (const auto *revisions : {&a.state.revisions(), &b.state.revisions()}) {
            QVERIFY(std::any_of(revisions->begin(), revisions->end(),
                                [&](const Revision &r) { return r.field == field && r.value == offline; }));
        }
    }

    // Clips recorded offline keep the order they were recorded in, on every device.
    void clipsRecordedOfflineKeepTheirOrder()
    {
        MemoryLocalReplica aLocal([this] { return m_time; });
        MemoryLocalReplica bLocal([this] { return m_time; });
        MemorySyncStateStore aState, bState;
        ContainerMirror a(Entity::Clip, aLocal, aState, *m_target, QStringLiteral("a"));
        ContainerMirror b(Entity::Clip, bLocal, bState, *m_target, QStringLiteral("b"));
        a.runCycle();
        QStringList recorded;
        for (int i = 1; i <= 6; ++i) {
            m_time += 1000;
            for (const LocalRecord &old : aLocal.records()) {
                LocalRecord moved = old;
                ++moved.rank;
                aLocal.put(moved);
            }
            // Random ids, so that an order by id would show.
            const QString id = QStringLiteral("%1-clip").arg(QChar(u"qbxcza"[i - 1]));
            aLocal.put({id, {{QStringLiteral("content"), QString::number(i)}, {QStringLiteral("device"), QJsonValue()}}, 1});
            recorded.prepend(id);
        }
        a.runCycle();
        b.runCycle();
        for (const MemoryLocalReplica *local : {&aLocal, &bLocal}) {
            QStringList order;
            for (const LocalRecord &record : local->records())
                order.append(record.id);
            std::sort(order.begin(), order.end(), [&](const QString &x, const QString &y) {
                return local->records().value(x).rank < local->records().value(y).rank;
            });
            QCOMPARE(order, recorded);
        }
    }

    // Concurrent edits: the greater (clock, device) wins on both, the loser is kept.
    void concurrentEditsPickOneWinnerAndKeepTheLoser()
    {
        Device a(*m_target, m_time);
        Device b(*m_target, m_time);
        a.local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("base")));
        a.sync();
        b.sync();
        a.local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("A")));
        b.local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("B")));
        a.sync();
        b.sync();
        a.sync();
        QCOMPARE(a.content(QStringLiteral("s1")), b.content(QStringLiteral("s1")));
        const QString loser = a.content(QStringLiteral("s1")) == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
        const auto &revisions = loser == QLatin1String("A") ? a.state.revisions() : b.state.revisions();
        QVERIFY(std::any_of(revisions.begin(), revisions.end(), [&](const Revision &r) { return r.value == loser; }));
    }

    void badRemoteFilesAreSkippedAndGoodDataStillArrives_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"conflict copy", "part file", "garbage segment", "empty segment", "flipped byte",
                                 "torn tail", "missing middle segment", "newer format", "stray folders"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void badRemoteFilesAreSkippedAndGoodDataStillArrives()
    {
        QFETCH(QString, kind);
        Device a(*m_target, m_time);
        a.mirror->setLimits({400, 100});
        for (int i = 0; i < 6; ++i) {
            a.local.put(snippet(QStringLiteral("s%1").arg(i), i, QStringLiteral("text %1").arg(i)));
            a.sync();
        }
        auto &files = m_target->files();
        const QString dir = a.dir();
        const QStringList segments = [&] {
            QStringList names;
            for (const QString &path : files.keys()) {
                if (path.startsWith(dir + QStringLiteral("/seg-")))
                    names.append(path);
            }
            return names;
        }();
        QVERIFY(segments.size() >= 3);
        const MemoryTransport::Files good = files;
        const QString middle = segments[1];
        const QString last = layout::segmentName(a.mirror->state().sealedSegments.back());
        if (kind == QLatin1String("conflict copy"))
            files.insert(dir + QStringLiteral("/seg-1.sync-conflict-20261218-1.jsonl"), QByteArray("x\n"));
        else if (kind == QLatin1String("part file"))
            files.insert(dir + QStringLiteral("/.seg-1.jsonl.0123.part"), QByteArray("half"));
        else if (kind == QLatin1String("garbage segment"))
            files.insert(dir + QStringLiteral("/seg-900.jsonl"), QByteArray("\x00\x01\xff garbage", 12));
        else if (kind == QLatin1String("empty segment"))
            files.insert(dir + QStringLiteral("/seg-901.jsonl"), QByteArray());
        else if (kind == QLatin1String("flipped byte"))
            files[middle][20] = static_cast<char>(files[middle][20] ^ 1);
        else if (kind == QLatin1String("torn tail"))
            files[dir + QLatin1Char('/') + last].chop(5);
        else if (kind == QLatin1String("missing middle segment"))
            files.remove(middle);
        else if (kind == QLatin1String("newer format"))
            files[dir + QStringLiteral("/device.json")] = encodeDeviceInfo({layout::formatVersion + 1, a.mirror->deviceId(), QStringLiteral("n")});
        else if (kind == QLatin1String("stray folders"))
            files.insert(container + QStringLiteral("/devices/../../etc/passwd"), QByteArray("x")), files.insert(container + QStringLiteral("/devices/notes/seg-1.jsonl"), good.first());

        Device b(*m_target, m_time);
        const ContainerMirror::Report first = b.sync();
        QVERIFY2(first.ok, qPrintable(first.error));
        QCOMPARE(first.newerFormat, kind == QLatin1String("newer format"));
        for (const LocalRecord &record : b.local.records())
            QCOMPARE(record.fields, a.local.records().value(record.id).fields); // only good data was applied

        // The good files arrive (the engine finishes its transfer, the user updates): all converge.
        for (auto it = good.cbegin(); it != good.cend(); ++it)
            files.insert(it.key(), it.value());
        files.remove(dir + QStringLiteral("/seg-900.jsonl"));
        files.remove(dir + QStringLiteral("/seg-901.jsonl"));
        m_time += ContainerMirror::failedRereadMs; // a file mended at the same size is read again after a while
        QVERIFY(b.sync().ok);
        QCOMPARE(b.local.canonicalDump(), a.local.canonicalDump());
    }

    // Absence is never deletion: an emptied target, a vanished device folder or an
    // unreachable server leaves the local library alone.
    void absenceDeletesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"target emptied", "device folder deleted", "target unreachable", "container moved"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void absenceDeletesNothing()
    {
        QFETCH(QString, kind);
        Device a(*m_target, m_time);
        Device b(*m_target, m_time);
        a.local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("one")));
        a.sync();
        b.sync();
        const QString before = b.local.canonicalDump();
        QVERIFY(!before.isEmpty());
        const MemoryTransport::Files saved = m_target->files();
        if (kind == QLatin1String("target emptied")) {
            m_target->files().clear();
        } else if (kind == QLatin1String("device folder deleted")) {
            for (const QString &path : saved.keys()) {
                if (path.startsWith(a.dir()))
                    m_target->files().remove(path);
            }
        } else if (kind == QLatin1String("target unreachable")) {
            m_target->setFault([] { return SyncFailure(SyncError{QStringLiteral("Connection refused")}); });
        } else {
            MemoryTransport::Files moved;
            for (auto it = saved.cbegin(); it != saved.cend(); ++it)
                moved.insert(QStringLiteral("elsewhere/") + it.key(), it.value());
            m_target->files() = moved;
        }
        const ContainerMirror::Report report = b.sync();
        QCOMPARE(report.ok, kind != QLatin1String("target unreachable"));
        a.sync();
        QCOMPARE(b.local.canonicalDump(), before);
        QCOMPARE(a.local.canonicalDump(), before);

        // Edits made meanwhile go out once the target is back, and a device that joins then
        // still gets everything (the deleted folder was published again).
        m_target->setFault({});
        b.local.put(snippet(QStringLiteral("s2"), 1, QStringLiteral("two")));
        QVERIFY(b.sync().ok);
        QVERIFY(a.sync().ok);
        QVERIFY(b.sync().ok);
        Device c(*m_target, m_time);
        QVERIFY(c.sync().ok);
        QCOMPARE(a.local.canonicalDump(), b.local.canonicalDump());
        QCOMPARE(c.local.canonicalDump(), b.local.canonicalDump());
    }

    // A failure at every single write (segment, device file, snapshot, removal) and at the
    // outbox mark: the next cycle finishes the job, nothing is lost and nothing is doubled.
    void failureAtAnyStepLosesAndDuplicatesNothing()
    {
        for (int failAt = 1; failAt <= 6; ++failAt) {
            for (bool stateFails : {false, true}) {
                init();
                FaultyTransport faulty(*m_target);
                Device a(faulty, m_time);
                a.mirror->setLimits({300, 1});
                Device b(*m_target, m_time);
                for (int i = 0; i < 8; ++i) {
                    a.local.put(snippet(QStringLiteral("s%1").arg(i), i, QStringLiteral("text %1").arg(i)));
                    if (i == 5) {
                        faulty.failAt(failAt);
                        a.state.setFailing(stateFails);
                    }
                    a.sync();
                    a.state.setFailing(false);
                    b.sync();
                }
                a.sync();
                a.sync();
                b.sync();
                QCOMPARE(b.local.canonicalDump(), a.local.canonicalDump());
                QCOMPARE(a.local.records().size(), 8);
                // Every sequence number is on the target exactly once (or covered by a snapshot).
                QMap<std::int64_t, int> seen;
                for (auto it = m_target->files().cbegin(); it != m_target->files().cend(); ++it) {
                    if (!it.key().startsWith(a.dir() + QStringLiteral("/seg-")))
                        continue;
                    for (const SyncLine &line : readLines(it.value(), 0, a.mirror->deviceId()).lines)
                        ++seen[line.seq];
                }
                for (auto it = seen.cbegin(); it != seen.cend(); ++it)
                    QVERIFY2(it.value() == 1, qPrintable(QStringLiteral("seq %1 at step %2").arg(it.key()).arg(failAt)));
            }
        }
    }

    // A device joining from snapshots and tails ends up where replaying everything gets, also
    // when the newest snapshot is damaged.
    void bootstrapFromSnapshotEqualsReplay_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"snapshot and tails", "no snapshot", "corrupt newest snapshot"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void bootstrapFromSnapshotEqualsReplay()
    {
        QFETCH(QString, kind);
        Device a(*m_target, m_time);
        const bool compacting = kind != QLatin1String("no snapshot");
        a.mirror->setLimits(compacting ? ContainerMirror::Limits{600, 2} : ContainerMirror::Limits{600, 10000});
        for (int i = 0; i < 60; ++i) {
            m_time += 10;
            a.local.put(snippet(QStringLiteral("s%1").arg(i % 25), i % 25, QStringLiteral("text %1").arg(i)));
            if (i % 7 == 0)
                a.local.remove(QStringLiteral("s%1").arg(i % 11));
            a.sync();
        }
        QCOMPARE(!a.mirror->state().ownSnapshots.empty(), compacting);
        if (kind == QLatin1String("corrupt newest snapshot")) {
            QCOMPARE(a.mirror->state().ownSnapshots.size(), size_t(2));
            m_target->files()[a.dir() + QLatin1Char('/') + a.mirror->state().ownSnapshots.back().name].chop(10);
        }
        // Compaction keeps the target proportional to the live data: covered segments go.
        const auto segments = [&] {
            std::map<std::int64_t, QString> found;
            for (const QString &path : m_target->files().keys()) {
                if (const auto first = layout::segmentFirstSeq(path.section(QLatin1Char('/'), -1)))
                    found.emplace(*first, path);
            }
            return found;
        }();
        if (compacting)
            QVERIFY(segments.size() <= 8);
        ReadCountingTransport counting(*m_target);
        Device c(counting, m_time);
        const ContainerMirror::Report report = c.sync();
        QVERIFY(report.ok);
        QCOMPARE(report.warnings.isEmpty(), kind != QLatin1String("corrupt newest snapshot"));
        QCOMPARE(c.local.canonicalDump(), a.local.canonicalDump());
        if (kind == QLatin1String("snapshot and tails")) {
            // It started from the newest snapshot and read only the segments with later lines.
            const std::int64_t covered = a.mirror->state().ownSnapshots.back().seq;
            int skipped = 0;
            for (auto it = segments.cbegin(); std::next(it) != segments.cend(); ++it) {
                if (std::next(it)->first - 1 > covered)
                    continue;
                QVERIFY2(!counting.reads.contains(it->second), qPrintable(it->second));
                ++skipped;
            }
            QVERIFY(skipped > 0);
        }
    }

    // What the user deleted leaves the target at the following compactions, and the local state
    // keeps only the tombstone; the other device forgets it too.
    void deletedTextLeavesTheTargetAfterCompaction()
    {
        Device a(*m_target, m_time);
        Device b(*m_target, m_time);
        a.mirror->setLimits({300, 1});
        a.local.put(snippet(QStringLiteral("gone"), 0, QStringLiteral("secret text")));
        a.sync();
        b.sync();
        a.local.remove(QStringLiteral("gone"));
        a.sync();
        b.sync();
        for (int i = 0; i < 12; ++i) {
            m_time += 1000;
            a.local.put(snippet(QStringLiteral("s%1").arg(i % 3), i % 3, QStringLiteral("text %1").arg(i)));
            a.sync();
        }
        b.sync();
        for (auto it = m_target->files().cbegin(); it != m_target->files().cend(); ++it) {
            const QByteArray text = it.key().endsWith(QLatin1String(".gz")) ? gzipDecompress(it.value(), 1 << 20).value_or(QByteArray())
                                                                             : it.value();
            QVERIFY2(!text.contains("secret text"), qPrintable(it.key()));
        }
        for (const Device *device : {&a, &b}) {
            const RecordFields *tombstone = device->mirror->state().shadow.record(QStringLiteral("gone"));
            QVERIFY(tombstone && tombstone->size() == 1 && tombstone->contains(deletedField));
        }
    }

    // A profile copied to another machine must not write under the original's id.
    // A write cut short leaves a temporary file in the device's own folder: the next cycle
    // removes it, and nothing else (not a file of the user's, not another device's).
    void ownLeftoversAreSwept()
    {
        Device a(*m_target, m_time);
        Device b(*m_target, m_time);
        a.local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("one")));
        QVERIFY(a.sync().ok);
        QVERIFY(b.sync().ok);
        const QString leftover = a.dir() + QLatin1Char('/') + layout::temporaryName(QStringLiteral("seg-1.jsonl"));
        const QString others = b.dir() + QLatin1Char('/') + layout::temporaryName(QStringLiteral("seg-1.jsonl"));
        const QStringList kept{a.dir() + QStringLiteral("/.notes.part"), a.dir() + QStringLiteral("/notes.txt"),
                               a.dir() + QStringLiteral("/.seg-1.jsonl.0123.part"), others};
        m_target->files().insert(leftover, QByteArray("half a segm"));
        for (const QString &path : kept)
            m_target->files().insert(path, QByteArray("mine"));

        QVERIFY(a.sync().ok);
        QVERIFY(!m_target->files().contains(leftover));
        for (const QString &path : kept)
            QVERIFY2(m_target->files().contains(path), qPrintable(path));
        QCOMPARE(b.content(QStringLiteral("s1")), QStringLiteral("one"));
    }

    void clonedProfileTakesANewDeviceId()
    {
        Device a(*m_target, m_time, 0, QStringLiteral("machine-1"));
        a.local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("one")));
        a.sync();
        const QString original = a.mirror->deviceId();

        Device clone(*m_target, m_time, 0, QStringLiteral("machine-2"));
        clone.state = a.state; // the copied profile
        for (const LocalRecord &record : a.local.records())
            clone.local.put(record);
        clone.mirror = std::make_unique<ContainerMirror>(Entity::Snippet, clone.local, clone.state, *m_target, QStringLiteral("machine-2"));
        clone.local.put(snippet(QStringLiteral("s2"), 1, QStringLiteral("two")));
        QVERIFY(clone.sync().ok);
        QVERIFY(clone.mirror->deviceId() != original);
        a.sync();
        QCOMPARE(a.mirror->deviceId(), original);
        QCOMPARE(a.local.canonicalDump(), clone.local.canonicalDump());
        Device late(*m_target, m_time);
        late.sync();
        QCOMPARE(late.local.canonicalDump(), a.local.canonicalDump());
    }

    // The user saves while a merge is being written: the merge steps back and the edit stays.
    void saveDuringMergeIsNeverOverwritten()
    {
        Device a(*m_target, m_time);
        Device b(*m_target, m_time);
        a.local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("from A")));
        a.sync();
        b.local.setBeforeApply([&] { b.local.put(snippet(QStringLiteral("s2"), 0, QStringLiteral("typed on B"))); });
        const ContainerMirror::Report report = b.sync();
        QVERIFY(report.retry);
        QVERIFY(b.sync().ok);
        a.sync();
        QCOMPARE(b.content(QStringLiteral("s2")), QStringLiteral("typed on B"));
        QCOMPARE(b.content(QStringLiteral("s1")), QStringLiteral("from A"));
        QCOMPARE(a.local.canonicalDump(), b.local.canonicalDump());
    }

    void unreadableLocalStoreExportsNothing()
    {
        Device a(*m_target, m_time);
        Device b(*m_target, m_time);
        a.local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("one")));
        a.sync();
        b.sync();
        b.local.setUnreadable(true);
        QVERIFY(!b.sync().ok);
        b.local.setUnreadable(false);
        a.sync();
        QCOMPARE(a.local.records().size(), 1);
    }

private:
    std::unique_ptr<MemoryTransport> m_target;
    std::int64_t m_time = 0;
};

QTEST_GUILESS_MAIN(SyncMirrorTest)
#include "tst_SyncMirror.moc"
