// What another device, a stranger with write access to the target, or a broken server can do
// to this device's library through sync, and what it must not be able to do.
#include "model/HybridLogicalClock.h"
#include "model/sync/ContainerMirror.h"
#include "model/sync/MemoryLocalReplica.h"
#include "model/sync/MemoryTransport.h"
#include "model/sync/Snapshot.h"
#include "model/sync/SyncLayout.h"
#include "model/sync/SyncLine.h"

#include <QTest>

#include <zlib.h>

#include <memory>

using namespace kestrova;
using namespace kestrova::sync;

namespace {

const QString container = containerName(Entity::Snippet);
const QString stranger = QStringLiteral("0BADC0DE-0000-4000-8000-000000000001");
constexpr qint64 minute = 60'000;
constexpr qint64 hour = 60 * minute;
constexpr qint64 day = 24 * hour;
constexpr qint64 start = 1'766'059'200'000;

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

struct Device
{
    Device(SyncTransport &target, std::int64_t &time)
        : local([&time] { return time; })
        , mirror(std::make_unique<ContainerMirror>(Entity::Snippet, local, state, target, QStringLiteral("m")))
    {
    }

    ContainerMirror::Report sync() { return mirror->runCycle(); }
    QString content(const QString &id) const
    {
        return local.records().value(id).fields.value(QStringLiteral("content")).toString();
    }

    MemoryLocalReplica local;
    MemorySyncStateStore state;
    std::unique_ptr<ContainerMirror> mirror;
};

// Lines as another device (or someone posing as one) writes them into its folder.
QByteArray lines(const std::vector<SyncLine> &written)
{
    QByteArray data;
    for (const SyncLine &line : written)
        data += encodeLine(line);
    return data;
}

SyncLine contentLine(std::int64_t seq, std::int64_t wallMs, const QString &id, const QString &content)
{
    return {stranger, seq, {wallMs, 0},
            {{id, QStringLiteral("content"), content}, {id, QStringLiteral("sortKey"), QStringLiteral("h")}}};
}

QString strangerFile(const QString &name)
{
    return layout::deviceDir(container, stranger) + QLatin1Char('/') + name;
}

bool mentions(const QStringList &warnings, const QString &text)
{
    return std::any_of(warnings.begin(), warnings.end(), [&](const QString &warning) { return warning.contains(text); });
}

// Counts what the mirror reads, as a file-sync engine's folder would see it read.
class CountingTransport final : public SyncTransport
{
public:
    explicit CountingTransport(MemoryTransport &inner) : m_inner(inner) {}

    SyncResult<std::vector<RemoteEntry>> list(const QString &dir) override { return m_inner.list(dir); }
    SyncResult<QByteArray> read(const QString &path, qint64 offset, qint64 maxBytes) override
    {
        ++reads;
        auto data = m_inner.read(path, offset, maxBytes);
        bytes += data ? data.value().size() : 0;
        return data;
    }
    SyncFailure write(const QString &path, const QByteArray &data) override { return m_inner.write(path, data); }
    SyncFailure remove(const QString &path) override { return m_inner.remove(path); }

    int reads = 0;
    qint64 bytes = 0;

private:
    MemoryTransport &m_inner;
};

// `inflated` zero bytes, gzip-compressed about a thousandfold.
QByteArray gzipBomb(qint64 inflated)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    QByteArray zeros(1024 * 1024, '\0');
    QByteArray out;
    char buffer[64 * 1024];
    for (qint64 left = inflated; left > 0;) {
        const qint64 now = std::min<qint64>(left, zeros.size());
        left -= now;
        stream.next_in = reinterpret_cast<Bytef *>(zeros.data());
        stream.avail_in = static_cast<uInt>(now);
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, left > 0 ? Z_NO_FLUSH : Z_FINISH);
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

} // namespace

class SyncSafeguardsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_target = std::make_unique<MemoryTransport>();
        m_time = start;
    }

    void clocksFarAheadWait_data()
    {
        QTest::addColumn<qint64>("ahead");
        QTest::addColumn<bool>("waits");
        QTest::newRow("nine minutes") << 9 * minute << false;
        QTest::newRow("eleven minutes") << 11 * minute << true;
        QTest::newRow("the year 6000") << qint64(127'000'000'000'000) - start << true;
    }

    // A line stamped too far ahead waits unapplied (with a warning), the rest of its segment is
    // read, our clock moves by the lead at most, and the user's later edit is not undone.
    void clocksFarAheadWait()
    {
        QFETCH(qint64, ahead);
        QFETCH(bool, waits);
        Device here(*m_target, m_time);
        here.local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("mine")));
        QVERIFY(here.sync().ok);
        m_target->files()[strangerFile(layout::segmentName(1))] =
            lines({contentLine(1, m_time + ahead, QStringLiteral("s1"), QStringLiteral("from the future")),
                   contentLine(2, m_time, QStringLiteral("s2"), QStringLiteral("on time"))});
        const auto report = here.sync();
        QVERIFY(report.ok);
        QCOMPARE(here.content(QStringLiteral("s2")), QStringLiteral("on time"));
        QCOMPARE(here.content(QStringLiteral("s1")), waits ? QStringLiteral("mine") : QStringLiteral("from the future"));
        QCOMPARE(mentions(report.warnings, QStringLiteral("ahead of this computer's clock")), waits);
        QVERIFY(here.local.now().wallMs <= m_time + HybridLogicalClock::maximumLead);
        if (!waits)
            return;

        m_time += minute / 2;
        here.local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("edited again")));
        QVERIFY(here.sync().ok);
        QVERIFY(here.sync().ok);
        QCOMPARE(here.content(QStringLiteral("s1")), QStringLiteral("edited again"));
        // Once our clock is within the lead of it, the waiting line is applied like any other.
        if (ahead < 20 * minute) {
            m_time += ahead;
            QVERIFY(here.sync().ok);
            QCOMPARE(here.content(QStringLiteral("s1")), QStringLiteral("from the future"));
        }
    }

    void clocksFarFromTheTargetsPauseSync_data()
    {
        QTest::addColumn<qint64>("fast"); // this computer's clock minus the server's
        QTest::addColumn<QString>("problem");
        QTest::newRow("nine minutes fast") << 9 * minute << QString();
        QTest::newRow("two days fast") << 2 * day << QStringLiteral("This computer's clock is 2 days ahead of");
        QTest::newRow("three hours slow") << -3 * hour << QStringLiteral("This computer's clock is 3 hours behind");
    }

    // A computer whose clock is far from the server's says so and neither sends nor takes in
    // anything (its stamps would beat, or lose to, every other edit); set right, what it
    // changed meanwhile goes out stamped by the right clock, and a later edit elsewhere wins.
    void clocksFarFromTheTargetsPauseSync()
    {
        QFETCH(qint64, fast);
        QFETCH(QString, problem);
        m_target->setClock([this] { return m_time; });
        qint64 setting = fast;
        MemoryLocalReplica local([&] { return m_time + setting; }, [this] { return m_time; });
        MemorySyncStateStore state;
        ContainerMirror mirror(Entity::Snippet, local, state, *m_target, QStringLiteral("m"));
        Device other(*m_target, m_time);
        QVERIFY(other.sync().ok);
        local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("typed with the clock wrong")));
        auto report = mirror.runCycle();
        QCOMPARE(report.ok, problem.isEmpty());
        QVERIFY2(report.error.startsWith(problem), qPrintable(report.error));
        QVERIFY(other.sync().ok);
        QCOMPARE(other.content(QStringLiteral("s1")), problem.isEmpty() ? QStringLiteral("typed with the clock wrong") : QString());
        QVERIFY(other.local.now().wallMs <= m_time + HybridLogicalClock::maximumLead);
        if (problem.isEmpty())
            return;
        QVERIFY(!mirror.runCycle().ok); // still wrong: still waiting

        m_time += minute;
        setting = 0;
        report = mirror.runCycle();
        QVERIFY2(report.ok, qPrintable(report.error));
        QVERIFY(other.sync().ok);
        QCOMPARE(other.content(QStringLiteral("s1")), QStringLiteral("typed with the clock wrong"));
        m_time += minute;
        other.local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("typed later elsewhere")));
        QVERIFY(other.sync().ok);
        QVERIFY(mirror.runCycle().ok);
        QCOMPARE(local.records().value(QStringLiteral("s1")).fields.value(QStringLiteral("content")).toString(),
                 QStringLiteral("typed later elsewhere"));
    }

    // A computer that slept (its steady clock stood while the wall clock went on) has a right
    // clock all the same: it is measured again, not taken for one that jumped ahead.
    void aComputerThatSleptIsNotTakenForAFastClock()
    {
        m_target->setClock([this] { return m_time; });
        qint64 steady = 0;
        MemoryLocalReplica local([this] { return m_time; }, [&] { return steady; });
        MemorySyncStateStore state;
        ContainerMirror mirror(Entity::Snippet, local, state, *m_target, QStringLiteral("m"));
        QVERIFY(mirror.runCycle().ok);
        m_time += 8 * hour;
        local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("after a night's sleep")));
        const auto report = mirror.runCycle();
        QVERIFY2(report.ok, qPrintable(report.error));
        QCOMPARE(report.linesExported, 1);
    }

    // Where the target can't tell (a local folder dates files by this very clock), a clock days
    // fast goes unnoticed; once it is set right, the user's next edit still wins over what this
    // computer wrote with the fast clock, instead of being undone by it.
    void anEditAfterTheClockWasSetRightBeatsWhatItWroteFast()
    {
        qint64 setting = 2 * day;
        MemoryLocalReplica local([&] { return m_time + setting; }, [this] { return m_time; });
        MemorySyncStateStore state;
        ContainerMirror mirror(Entity::Snippet, local, state, *m_target, QStringLiteral("m"));
        local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("written fast")));
        QVERIFY(mirror.runCycle().ok);
        m_time += minute;
        setting = 0;
        QVERIFY(local.now().wallMs <= m_time);
        local.put(snippet(QStringLiteral("s1"), 0, QStringLiteral("written after setting the clock")));
        QVERIFY(mirror.runCycle().ok);
        QVERIFY(mirror.runCycle().ok);
        QCOMPARE(local.records().value(QStringLiteral("s1")).fields.value(QStringLiteral("content")).toString(),
                 QStringLiteral("written after setting the clock"));
    }

    // An older device wrote a line no reader takes (a text far over the limit), then the
    // record's other fields. This device never had the text: it must not send "no text" back,
    // which would win over the text everywhere. A text over the limit (kept from before it)
    // stays here too, with a warning, instead of making a line that others refuse.
    void fieldNeverReceivedIsNeverSentAsEmpty()
    {
        Device here(*m_target, m_time);
        const QString huge(int(maxLineBytes), QLatin1Char('x'));
        SyncLine title{stranger, 2, {m_time, 0},
                       {{QStringLiteral("s1"), QStringLiteral("title"), QStringLiteral("Big one")},
                        {QStringLiteral("s1"), QStringLiteral("sortKey"), QStringLiteral("h")}}};
        m_target->files()[strangerFile(layout::segmentName(1))] =
            lines({{stranger, 1, {m_time - 1, 0}, {{QStringLiteral("s1"), QStringLiteral("content"), huge}}}});
        m_target->files()[strangerFile(layout::segmentName(2))] = lines({title});
        QVERIFY(here.sync().ok);
        QCOMPARE(here.local.records().value(QStringLiteral("s1")).fields.value(QStringLiteral("title")).toString(),
                 QStringLiteral("Big one"));
        m_time += minute;
        here.local.put(snippet(QStringLiteral("s2"), 1, huge));
        const auto report = here.sync();
        QVERIFY(report.ok);
        QVERIFY(mentions(report.warnings, QStringLiteral("s2 holds a text larger than 2 MiB")));
        QVERIFY(here.sync().ok);
        const QString own = layout::deviceDir(container, here.mirror->deviceId());
        for (auto it = m_target->files().cbegin(); it != m_target->files().cend(); ++it) {
            if (!it.key().startsWith(own) || !it.key().endsWith(QLatin1String(".jsonl")))
                continue;
            for (const SyncLine &line : readLines(it.value(), 0, here.mirror->deviceId()).lines) {
                for (const SyncOp &op : line.ops)
                    QVERIFY2(op.field != QLatin1String("content"), qPrintable(op.id));
                for (const SyncOp &op : line.ops)
                    QVERIFY(op.value.toString().size() < 1000);
            }
        }
    }

    void deletionBatchesThatEmptyTheLibraryWait_data()
    {
        QTest::addColumn<int>("library");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<bool>("bySnapshot");
        QTest::addColumn<QString>("decision"); // "", "apply" or "refuse"
        QTest::addColumn<int>("left");
        QTest::newRow("nine of nineteen: fewer than ten") << 19 << 9 << false << "" << 10;
        QTest::newRow("ten of forty: a quarter") << 40 << 10 << false << "" << 30;
        QTest::newRow("eleven of forty: held") << 40 << 11 << false << "" << 40;
        QTest::newRow("a stranger's snapshot deleting all: held") << 19 << 19 << true << "" << 19;
        QTest::newRow("held, then applied") << 19 << 19 << true << "apply" << 0;
        QTest::newRow("held, then refused") << 19 << 19 << true << "refuse" << 19;
        QTest::newRow("lines, held, then refused") << 40 << 30 << false << "refuse" << 40;
    }

    // A batch of remote deletions removing more than a quarter of the library (ten records at
    // least) waits for the user's word; refused, the records stay here and on every device.
    void deletionBatchesThatEmptyTheLibraryWait()
    {
        QFETCH(int, library);
        QFETCH(int, deleted);
        QFETCH(bool, bySnapshot);
        QFETCH(QString, decision);
        QFETCH(int, left);
        Device here(*m_target, m_time);
        for (int i = 0; i < library; ++i)
            here.local.put(snippet(QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')), i, QStringLiteral("text %1").arg(i)));
        QVERIFY(here.sync().ok);
        m_time += minute;
        ReplicaState deletions;
        SyncLine line{stranger, 1, {m_time, 0}, {}};
        for (int i = 0; i < deleted; ++i) {
            const QString id = QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0'));
            deletions.merge(id, deletedField, true, {{m_time, 0}, stranger});
            line.ops.push_back({id, deletedField, true});
        }
        if (bySnapshot)
            m_target->files()[strangerFile(layout::snapshotName({m_time, 0}))] = encodeSnapshot({stranger, 1, {m_time, 0}, deletions, {}});
        else
            m_target->files()[strangerFile(layout::segmentName(1))] = lines({line});

        const auto report = here.sync();
        QVERIFY(report.ok);
        const bool held = !decision.isEmpty() || left == library;
        QCOMPARE(report.held.size(), held ? 1 : 0);
        if (held) {
            QCOMPARE(report.held.front().device, stranger);
            QCOMPARE(report.held.front().count, deleted);
            QCOMPARE(report.held.front().library, library);
            QCOMPARE(here.local.records().size(), library);
            QVERIFY(here.sync().held.size() == 1); // still waiting
        }
        if (!decision.isEmpty()) {
            here.mirror->decide(stranger, decision == QLatin1String("apply"));
            for (int i = 0; i < 3; ++i)
                QVERIFY(here.sync().held.isEmpty());
        }
        QCOMPARE(here.local.records().size(), left);
        if (decision != QLatin1String("refuse"))
            return;
        // A device that joins now sees the stranger's deletions and the refusal after them.
        Device later(*m_target, m_time);
        QVERIFY(later.sync().ok);
        QCOMPARE(later.local.records().size(), library);
        QCOMPARE(later.content(QStringLiteral("s00")), QStringLiteral("text 0"));
    }

    void hostileFoldersCostOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a gzip bomb for a snapshot") << "bomb";
        QTest::newRow("a segment of garbage") << "garbage";
        QTest::newRow("10,000 tiny segments") << "tiny";
    }

    // A bad file is read once until it changes, a cycle reads a bounded amount, the status
    // keeps naming the bad file, and nothing is kept of files or devices that are gone.
    void hostileFoldersCostOnce()
    {
        QFETCH(QString, kind);
        CountingTransport counting(*m_target);
        Device here(counting, m_time);
        const int files = kind == QLatin1String("tiny") ? 10'000 : 1;
        if (kind == QLatin1String("bomb")) {
            m_target->files()[strangerFile(layout::snapshotName({m_time, 0}))] = gzipBomb(maxSnapshotBytes + 1024 * 1024);
        } else {
            for (int i = 1; i <= files; ++i)
                m_target->files()[strangerFile(layout::segmentName(i))] = "0000000000000000 {}\n";
        }
        int cycles = 0;
        ContainerMirror::Report report;
        do {
            report = here.sync();
            QVERIFY(report.ok);
            QVERIFY(counting.reads <= ContainerMirror::maxFilesPerCycle * (cycles + 1) + 2 * (cycles + 1));
            ++cycles;
        } while (report.more && cycles < 200);
        QCOMPARE(cycles, (files + ContainerMirror::maxFilesPerCycle - 1) / ContainerMirror::maxFilesPerCycle);
        const int reads = counting.reads;
        report = here.sync();
        QVERIFY(!report.more);
        QVERIFY(!report.warnings.isEmpty()); // still named, without being read again
        QVERIFY2(counting.reads - reads <= 2, qPrintable(QString::number(counting.reads - reads))); // the device files
        QCOMPARE(here.mirror->state().cursors.value(stranger).size(), 0);

        if (kind == QLatin1String("garbage")) {
            // Once it changes, it is read again.
            m_target->files()[strangerFile(layout::segmentName(1))] =
                lines({contentLine(1, m_time, QStringLiteral("s1"), QStringLiteral("mended"))});
            QVERIFY(here.sync().warnings.isEmpty());
            QCOMPARE(here.content(QStringLiteral("s1")), QStringLiteral("mended"));
        }
        for (auto it = m_target->files().begin(); it != m_target->files().end();)
            it = it.key().startsWith(layout::deviceDir(container, stranger)) ? m_target->files().erase(it) : std::next(it);
        report = here.sync();
        QVERIFY(report.warnings.isEmpty());
        QVERIFY(!here.mirror->state().cursors.contains(stranger));
    }

private:
    std::unique_ptr<MemoryTransport> m_target;
    std::int64_t m_time = 0;
};

QTEST_GUILESS_MAIN(SyncSafeguardsTest)
#include "tst_SyncSafeguards.moc"
