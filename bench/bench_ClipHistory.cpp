// The history's hot paths: a recording into a full 1,000-clip history, end to end in its
// background task (one copy after another, and after someone else saved clips), and opening the history list over 1,000 clips to its first painted frame.
#include "app/ClipRecording.h"
#include "menu/ClipHistoryView.h"
#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "platform/MemoryPasteboard.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

using namespace kestrova;

namespace {

constexpr int fullHistory = 1000;

// A store holding n clips of one or two lines each.
struct History
{
    QTemporaryDir dir;
    PersistenceController controller{dir.path()};

    explicit History(int n)
    {
        ObjectContext &context = controller.viewContext();
        for (int i = 1; i <= n; ++i) {
            const ClipPtr clip = context.insertClip();
            clip->setId(QUuid::createUuid());
            clip->setContent(i % 3 ? QStringLiteral("clip number %1").arg(i)
                                   : QStringLiteral("a longer clip %1 that takes two lines in the list, "
                                                    "because it goes on and on and on")
                                         .arg(i));
            clip->setPosition(i);
        }
        (void)context.save();
    }
};

const QString device = QStringLiteral("0F8C6A5E-1D2B-4C3A-9E8F-7A6B5C4D3E2F");

void BM_RecordIntoFullHistory(benchmark::State &state)
{
    History history(fullHistory);
    ClipRecordingQueue queue(history.controller);
    queue.record(QStringLiteral("first copy"), fullHistory, device);
    queue.waitForDone();
    int n = 0;
    for (auto _ : state) {
        // One copy after another: renumber, trim, insert and save in the queue's task.
        queue.record(QStringLiteral("copy %1").arg(++n), fullHistory, device);
        queue.waitForDone();
    }
}
BENCHMARK(BM_RecordIntoFullHistory)->Unit(benchmark::kMillisecond);

void BM_RecordAfterAnotherSave(benchmark::State &state)
{
    History history(fullHistory);
    ClipRecordingQueue queue(history.controller);
    int n = 0;
    for (auto _ : state) {
        // Someone else saved clips since the last copy (a paste from the history, a sync): the
        // queue's context catches up from the change history first.
        state.PauseTiming();
        const auto other = history.controller.newBackgroundContext();
        other->fetchClips().value().last()->setContent(QStringLiteral("edited %1").arg(n));
        if (other->save())
            state.SkipWithError("the other save failed");
        state.ResumeTiming();
        queue.record(QStringLiteral("copy %1").arg(++n), fullHistory, device);
        queue.waitForDone();
    }
}
BENCHMARK(BM_RecordAfterAnotherSave)->Unit(benchmark::kMillisecond);


void BM_OpenHistoryListFirstFrame(benchmark::State &state)
{
    History history(int(state.range(0)));
    MenuControls controls;
    MemoryPasteboard pasteboard;
    QImage frame(ClipHistoryView::listWidth, ClipHistoryView::listMaximumHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        ClipHistoryView view(history.controller.viewContext(), controls, pasteboard);
        view.resize(view.sizeHint());
        view.show();
        QPainter painter(&frame);
        view.render(&painter);
    }
}
BENCHMARK(BM_OpenHistoryListFirstFrame)->Arg(20)->Arg(fullHistory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
