// The history's hot paths: a recording into a full 1,000-clip history, end to end in its
// background task, and opening the history list over 1,000 clips to its first painted frame.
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

void BM_RecordIntoFullHistory(benchmark::State &state)
{
    History history(fullHistory);
    int n = 0;
    for (auto _ : state) {
        // What the recording queue runs for each copy: a fresh context, fetch, renumber, trim, save.
        const auto context = history.controller.newBackgroundContext();
        const SaveError error = recordClip(*context, QStringLiteral("copy %1").arg(++n), fullHistory,
                                           QStringLiteral("0F8C6A5E-1D2B-4C3A-9E8F-7A6B5C4D3E2F"));
        if (error)
            state.SkipWithError(qPrintable(error->message));
    }
}
BENCHMARK(BM_RecordIntoFullHistory)->Unit(benchmark::kMillisecond);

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
