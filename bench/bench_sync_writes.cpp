// What sync costs the disk and the network: bytes this process writes locally and bytes it
// sends to a folder target, per recording into a full history, per idle cycle and per editor
// keystroke, and the target's size after many recordings. Real store files, a real folder.
#include "app/ClipRecording.h"
#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "model/sync/ContainerMirror.h"
#include "model/sync/FolderTransport.h"
#include "model/sync/SqliteSyncStateStore.h"
#include "model/sync/StoreLocalReplica.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>

using namespace kestrova;
using namespace kestrova::sync;

namespace {

const QString device = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000C");

// Bytes this process has handed to write() and its kin so far.
qint64 writtenBytes()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

// A folder target that counts what it is sent.
class CountingTransport final : public SyncTransport
{
public:
    explicit CountingTransport(const QString &root) : m_folder(root) {}

    SyncResult<std::vector<RemoteEntry>> list(const QString &dir) override { return m_folder.list(dir); }
    SyncResult<QByteArray> read(const QString &path, qint64 offset, qint64 maxBytes) override
    {
        return m_folder.read(path, offset, maxBytes);
    }
    SyncFailure write(const QString &path, const QByteArray &data) override
    {
        sent += data.size();
        return m_folder.write(path, data);
    }
    SyncFailure remove(const QString &path) override { return m_folder.remove(path); }

    qint64 sent = 0;

private:
    FolderTransport m_folder;
};

QString made(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

qint64 folderBytes(const QString &root)
{
    qint64 total = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// One profile syncing one store to a folder.
struct Profile
{
    explicit Profile(Entity entity)
        : controller(made(directory.path() + QStringLiteral("/profile")), stderr)
        , target(made(directory.path() + QStringLiteral("/target")))
    {
        controller.setDeviceIdentifier(device);
        local = std::make_unique<StoreLocalReplica>(controller, entity);
        state = std::make_unique<SqliteSyncStateStore>(*local->connection().value());
        mirror = std::make_unique<ContainerMirror>(entity, *local, *state, target, QStringLiteral("bench"));
    }

    bool cycle() { return mirror->runCycle().ok; }

    QTemporaryDir directory;
    PersistenceController controller;
    CountingTransport target;
    std::unique_ptr<StoreLocalReplica> local;
    std::unique_ptr<SqliteSyncStateStore> state;
    std::unique_ptr<ContainerMirror> mirror;
};

void fillHistory(Profile &profile, int clips)
{
    ObjectContext &context = profile.controller.viewContext();
    for (int i = 1; i <= clips; ++i) {
        const ClipPtr clip = context.insertClip();
        clip->setId(QUuid::createUuid());
        clip->setContent(QStringLiteral("copied text number %1, of a usual length for a clip").arg(i));
        clip->setPosition(clips + 1 - i);
        clip->setDevice(device);
    }
    (void)context.save();
}

void report(benchmark::State &state, qint64 written, qint64 sent)
{
    const double n = double(state.iterations());
    state.counters["local_bytes"] = double(written - sent) / n;
    state.counters["sent_bytes"] = double(sent) / n;
}

// A recording into a full 1,000-clip history, then the cycle that exports it.
void BM_RecordingIntoFullHistory(benchmark::State &state)
{
    Profile profile(Entity::Clip);
    fillHistory(profile, 1000);
    profile.cycle();
    for (int warm = 0; warm < 20; ++warm) { // past the first export's one-off costs
        (void)recordClip(profile.controller.viewContext(), QStringLiteral("warm %1").arg(warm), 1000, device);
        profile.cycle();
    }
    const qint64 sentBefore = profile.target.sent;
    const qint64 before = writtenBytes();
    int n = 0;
    for (auto _ : state) {
        if (recordClip(profile.controller.viewContext(), QStringLiteral("recorded %1").arg(++n), 1000, device)
            || !profile.cycle())
            state.SkipWithError("recording or cycle failed");
    }
    report(state, writtenBytes() - before, profile.target.sent - sentBefore);
}
BENCHMARK(BM_RecordingIntoFullHistory)->Unit(benchmark::kMillisecond)->Iterations(200);

// A cycle with nothing new, here or on the target.
void BM_IdleCycle(benchmark::State &state)
{
    Profile profile(Entity::Clip);
    fillHistory(profile, 1000);
    profile.cycle();
    for (int warm = 0; warm < 20; ++warm) {
        (void)recordClip(profile.controller.viewContext(), QStringLiteral("warm %1").arg(warm), 1000, device);
        profile.cycle();
    }
    profile.cycle();
    const qint64 sentBefore = profile.target.sent;
    const qint64 before = writtenBytes();
    for (auto _ : state) {
        if (!profile.cycle())
            state.SkipWithError("cycle failed");
    }
    report(state, writtenBytes() - before, profile.target.sent - sentBefore);
}
BENCHMARK(BM_IdleCycle)->Unit(benchmark::kMillisecond)->Iterations(100);

// Typing in the editor: every keystroke saves the snippet, every fifth a cycle runs (the
// export waits a second after the last save). The store's change history must stay small.
void BM_EditorKeystroke(benchmark::State &state)
{
    Profile profile(Entity::Snippet);
    ObjectContext &context = profile.controller.viewContext();
    SnippetPtr typed;
    for (int i = 0; i < 1000; ++i) {
        SnippetPtr snippet = context.insertSnippet();
        snippet->setId(QUuid::createUuid());
        snippet->setTitle(QStringLiteral("Snippet %1").arg(i));
        snippet->setContent(QStringLiteral("Some text to paste, number %1, of a usual length.").arg(i));
        snippet->setOrder(i);
        typed = snippet;
    }
    (void)context.save();
    profile.cycle();
    const qint64 sentBefore = profile.target.sent;
    const qint64 before = writtenBytes();
    QString text = typed->content().value_or(QString());
    int keys = 0;
    for (auto _ : state) {
        text += QLatin1Char('a' + keys % 26);
        typed->setContent(text);
        if (context.save() || (++keys % 5 == 0 && !profile.cycle()))
            state.SkipWithError("save or cycle failed");
    }
    report(state, writtenBytes() - before, profile.target.sent - sentBefore);
    auto rows = profile.local->connection().value()->integer("SELECT count(*) FROM history");
    state.counters["history_rows"] = double(rows ? rows.value() : -1);
}
BENCHMARK(BM_EditorKeystroke)->Unit(benchmark::kMillisecond)->Iterations(500);

// The target's size after 10,000 recordings into a 1,000-clip history, a cycle after every
// tenth, compared with the live data it holds; with the argument 1, every tombstone is past
// the horizon as soon as the next compaction finds it known (a month of recordings, in short).
void BM_TargetSizeAfter10000Recordings(benchmark::State &state)
{
    for (auto _ : state) {
        Profile profile(Entity::Clip);
        if (state.range(0) == 1) {
            ContainerMirror::Limits limits;
            limits.tombstoneHorizonMs = 0;
            profile.mirror->setLimits(limits);
        }
        fillHistory(profile, 1000);
        profile.cycle();
        for (int i = 1; i <= 10000; ++i) {
            (void)recordClip(profile.controller.viewContext(), QStringLiteral("copied text number %1, of a usual length for a clip").arg(i), 1000, device);
            if (i % 10 == 0)
                profile.cycle();
        }
        state.counters["target_bytes"] = double(folderBytes(profile.directory.path() + QStringLiteral("/target")));
        state.counters["target_files"] = double(QDir(profile.directory.path() + QStringLiteral("/target/iCloud.Kestrova.Clips/devices/")
                                                     + profile.mirror->deviceId())
                                                    .entryList(QDir::Files)
                                                    .size());
        auto rows = profile.local->connection().value()->integer("SELECT count(*) FROM sync_records");
        state.counters["sync_records"] = double(rows ? rows.value() : -1);
        auto outbox = profile.local->connection().value()->integer("SELECT count(*) FROM sync_outbox");
        state.counters["outbox_rows"] = double(outbox ? outbox.value() : -1);
    }
}
BENCHMARK(BM_TargetSizeAfter10000Recordings)->Unit(benchmark::kSecond)->Iterations(1)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
