// The recorder's hot paths: a poll that finds nothing new, a poll that finds a new copy.
#include "app/ClipboardRecorder.h"
#include "platform/SystemPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace kestrova;

namespace {

// A started recorder whose poll the benchmark runs by hand.
struct PolledRecorder
{
    SystemPasteboard pasteboard{QGuiApplication::clipboard()};
    std::function<void()> poll;
    int recorded = 0;
    ClipboardRecorder recorder{pasteboard, [this](const QString &) { ++recorded; },
                               [this](std::function<void()> p) {
                                   poll = std::move(p);
                                   return std::make_unique<QObject>();
                               }};
    PolledRecorder() { recorder.start(); }
};

void BM_PollNothingNew(benchmark::State &state)
{
    PolledRecorder r;
    QGuiApplication::clipboard()->setText(QStringLiteral("already seen"));
    r.poll();
    for (auto _ : state)
        r.poll();
    benchmark::DoNotOptimize(r.recorded);
}
BENCHMARK(BM_PollNothingNew);

// For comparison: each poll finds a new copy and reads its text (in-process clipboard here, so
// this is a lower bound; on X11 the read is a round trip to the owner).
void BM_PollNewCopy(benchmark::State &state)
{
    PolledRecorder r;
    const QString text = QStringLiteral("copied text");
    for (auto _ : state) {
        state.PauseTiming();
        r.pasteboard.setString(text);
        state.ResumeTiming();
        r.poll();
    }
    benchmark::DoNotOptimize(r.recorded);
}
BENCHMARK(BM_PollNewCopy);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
