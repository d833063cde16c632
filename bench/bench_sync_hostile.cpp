// What hostile sync input costs one cycle of the mirror: a gzip bomb posing as a snapshot,
// 100,000 tiny segments of garbage, a server that sends far more than it lists, and a listing
// of millions of entries. Run one at a time under /usr/bin/time -v for the peak memory.
#include "../tests/support/HostileWebDavServer.h"
#include "../tests/support/WebDavModule.h"
#include "model/sync/ContainerMirror.h"
#include "model/sync/MemoryLocalReplica.h"
#include "model/sync/MemoryTransport.h"
#include "model/sync/SyncLayout.h"
#include "model/sync/WebDavTransport.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <zlib.h>

using namespace kestrova;
using namespace kestrova::sync;

namespace {

const QString stranger = QStringLiteral("0BADC0DE-0000-4000-8000-000000000001");

QString strangerFile(const QString &name)
{
    return layout::deviceDir(containerName(Entity::Snippet), stranger) + QLatin1Char('/') + name;
}

// `inflated` zero bytes, gzip-compressed a megabyte at a time (about a thousandth of the size).
QByteArray gzipBomb(qint64 inflated)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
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

struct Device
{
    explicit Device(SyncTransport &target)
        : mirror(Entity::Snippet, local, state, target, QStringLiteral("m"))
    {
    }

    MemoryLocalReplica local;
    MemorySyncStateStore state;
    ContainerMirror mirror;
};

void BM_GzipBombCycles(benchmark::State &state)
{
    MemoryTransport target;
    const QByteArray bomb = gzipBomb(600LL * 1024 * 1024);
    target.files()[strangerFile(layout::snapshotName({1'766'059'200'000, 0}))] = bomb;
    Device here(target);
    for (auto _ : state)
        benchmark::DoNotOptimize(here.mirror.runCycle());
    state.counters["bomb KB"] = double(bomb.size()) / 1024;
}
BENCHMARK(BM_GzipBombCycles)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TinySegmentsCycles(benchmark::State &state)
{
    MemoryTransport target;
    for (int i = 1; i <= 100'000; ++i)
        target.files()[strangerFile(layout::segmentName(i))] = "0000000000000000 {}\n";
    Device here(target);
    for (auto _ : state)
        benchmark::DoNotOptimize(here.mirror.runCycle());
    qsizetype cursors = 0;
    for (const auto &segments : here.mirror.state().cursors)
        cursors += segments.size();
    state.counters["cursors kept"] = double(cursors);
}
BENCHMARK(BM_TinySegmentsCycles)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ServerSendsMoreThanListed(benchmark::State &state)
{
    test::HostileWebDavServer server(test::HostileWebDavServer::Mode::EndlessBody, state.range(0) * 1024 * 1024);
    const auto transport = test::openWebDav(QUrl(server.start()), {}, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(transport->read(QStringLiteral("d/seg-1.jsonl"), 0, 10));
    state.counters["MB sent"] = double(server.sent()) / (1024 * 1024);
}
BENCHMARK(BM_ServerSendsMoreThanListed)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HugeListing(benchmark::State &state)
{
    test::HostileWebDavServer server(test::HostileWebDavServer::Mode::HugeListing, state.range(0));
    const auto transport = test::openWebDav(QUrl(server.start()), {}, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(transport->list(QStringLiteral("d")));
    state.counters["MB sent"] = double(server.sent()) / (1024 * 1024);
}
BENCHMARK(BM_HugeListing)->Arg(500'000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
