// The mirror's hot paths: what a recording and a drag export, applying one remote line, and a
// new device's bootstrap of a 10,000-snippet library from a snapshot into a real store file.
#include "model/PersistenceController.h"
#include "model/sync/ContainerMirror.h"
#include "model/sync/MemoryLocalReplica.h"
#include "model/sync/MemoryTransport.h"
#include "model/sync/Snapshot.h"
#include "model/sync/SortKey.h"
#include "model/sync/SqliteSyncStateStore.h"
#include "model/sync/StoreLocalReplica.h"
#include "model/sync/SyncLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

using namespace kestrova;
using namespace kestrova::sync;

namespace {

const QString remoteDevice = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000B");

QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

LocalRecord snippet(int order)
{
    return {uuid(),
            {{QStringLiteral("title"), QStringLiteral("Snippet %1").arg(order)},
             {QStringLiteral("content"), QStringLiteral("Some text to paste, number %1, of a usual length.").arg(order)},
             {QStringLiteral("isFolder"), order % 50 == 0},
             {QStringLiteral("expanded"), false},
             {QStringLiteral("timestamp"), QStringLiteral("2026-12-18T12:00:00.000Z")},
             {QStringLiteral("inFolder"), QJsonValue()}},
            order};
}

LocalRecord clip(int position)
{
    return {uuid(), {{QStringLiteral("content"), QStringLiteral("copied text %1").arg(position)},
                     {QStringLiteral("device"), remoteDevice}}, position};
}

void absorbAll(Entity entity, ReplicaState &shadow, const std::vector<LocalRecord> &local, std::int64_t wall)
{
    QSet<QString> touched;
    std::vector<Revision> revisions;
    bool places = false;
    mergeLine(entity, shadow, {remoteDevice, 1, {wall, 0}, localChanges(entity, shadow, local, {wall, 0})}, touched,
              revisions, places);
}

// One recording into a full 1,000-clip history: renumber, trim two, insert one.
void BM_RecordingExport(benchmark::State &state)
{
    std::vector<LocalRecord> history;
    for (int i = 1; i <= 1000; ++i)
        history.push_back(clip(i));
    ReplicaState shadow;
    absorbAll(Entity::Clip, shadow, history, 1000);
    std::vector<LocalRecord> after = history;
    for (LocalRecord &record : after)
        ++record.rank;
    QSet<QString> trimmed;
    for (int i = 0; i < 3; ++i) {
        trimmed.insert(after.back().id);
        after.pop_back();
    }
    after.push_back(clip(1));
    qsizetype bytes = 0;
    size_t ops = 0;
    for (auto _ : state) {
        const std::vector<SyncOp> changes = localChanges(Entity::Clip, shadow, after, {2000, 0}, trimmed);
        const QByteArray line = encodeLine({remoteDevice, 2, {2000, 0}, changes});
        bytes = line.size();
        ops = changes.size();
        benchmark::DoNotOptimize(line.data());
    }
    state.counters["line_bytes"] = double(bytes);
    state.counters["ops"] = double(ops);
}
BENCHMARK(BM_RecordingExport)->Unit(benchmark::kMicrosecond);

// A drag that moves one snippet of 10,000; the editor renumbers every order.
void BM_MoveOneOf10000(benchmark::State &state)
{
    std::vector<LocalRecord> library;
    for (int i = 0; i < 10000; ++i)
        library.push_back(snippet(i));
    ReplicaState shadow;
    absorbAll(Entity::Snippet, shadow, library, 1000);
    std::rotate(library.begin() + 100, library.begin() + 101, library.begin() + 9000);
    for (int i = 0; i < 10000; ++i)
        library[size_t(i)].rank = i;
    size_t ops = 0;
    for (auto _ : state) {
        const std::vector<SyncOp> changes = localChanges(Entity::Snippet, shadow, library, {2000, 0});
        ops = changes.size();
        benchmark::DoNotOptimize(changes.data());
    }
    state.counters["ops"] = double(ops);
}
BENCHMARK(BM_MoveOneOf10000)->Unit(benchmark::kMillisecond);

// One remote line (an edited snippet) merged into a 10,000-snippet state and turned into the
// local write it asks for.
void BM_ApplyOneRemoteLine(benchmark::State &state)
{
    std::vector<LocalRecord> library;
    for (int i = 0; i < 10000; ++i)
        library.push_back(snippet(i));
    ReplicaState shadow;
    absorbAll(Entity::Snippet, shadow, library, 1000);
    const QSet<QString> localIds = [&] {
        QSet<QString> ids;
        for (const LocalRecord &record : library)
            ids.insert(record.id);
        return ids;
    }();
    std::int64_t wall = 2000;
    for (auto _ : state) {
        const QByteArray bytes = encodeLine({remoteDevice, wall, {wall, 0},
                                             {{library[5000].id, QStringLiteral("content"), QStringLiteral("edited %1").arg(wall)}}});
        ++wall;
        const ReadResult read = readLines(bytes, 0, remoteDevice);
        QSet<QString> touched;
        std::vector<Revision> revisions;
        bool places = false;
        mergeLine(Entity::Snippet, shadow, read.lines.front(), touched, revisions, places);
        const LocalPatch patch = patchFor(Entity::Snippet, shadow, touched, localIds);
        benchmark::DoNotOptimize(patch.upserts.data());
    }
}
BENCHMARK(BM_ApplyOneRemoteLine)->Unit(benchmark::kMicrosecond);

// A new device joins: another device's snapshot of 10,000 snippets is merged and written into
// a real, empty store file (and the mirror's own state) by one cycle.
void BM_BootstrapFromSnapshot10000(benchmark::State &state)
{
    std::vector<LocalRecord> library;
    for (int i = 0; i < 10000; ++i)
        library.push_back(snippet(i));
    Snapshot snapshot{remoteDevice, 1, {1000, 0}, {}};
    absorbAll(Entity::Snippet, snapshot.state, library, 1000);
    MemoryTransport target;
    const QString dir = layout::deviceDir(containerName(Entity::Snippet), remoteDevice);
    target.files().insert(dir + QLatin1Char('/') + layout::snapshotName(snapshot.hlc), encodeSnapshot(snapshot));
    target.files().insert(dir + QStringLiteral("/seg-5.jsonl"), QByteArray());
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir directory;
        PersistenceController controller(directory.path(), stderr);
        controller.setDeviceIdentifier(QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000C"));
        StoreLocalReplica local(controller, Entity::Snippet);
        SqliteSyncStateStore stateStore(*local.connection().value());
        ContainerMirror mirror(Entity::Snippet, local, stateStore, target, QStringLiteral("bench"));
        state.ResumeTiming();
        const ContainerMirror::Report report = mirror.runCycle();
        if (!report.ok || controller.viewContext().count(Entity::Snippet).valueOr(0) != 10000)
            state.SkipWithError("bootstrap did not bring the library");
    }
}
BENCHMARK(BM_BootstrapFromSnapshot10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
