// The object store's hot paths: opening both stores (fetch included), the recorder's save
// (renumber 1,000 clips and insert one), a one-attribute save in a 10,000-snippet library,
// and merging a 1,000-record background save into the view context.
#include "model/ObjectContext.h"
#include "model/PersistenceController.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace kestrova;

namespace {

// A store directory with `snippets` snippets and `clips` clips, made once per benchmark.
struct Library
{
    QTemporaryDir directory;

    Library(int snippets, int clips)
    {
        PersistenceController controller(directory.path());
        ObjectContext &context = controller.viewContext();
        for (int i = 0; i < snippets; ++i) {
            auto snippet = context.insertSnippet();
            snippet->setId(QUuid::createUuid());
            snippet->setIsFolder(i % 50 == 0);
            snippet->setTitle(QStringLiteral("Snippet %1").arg(i));
            snippet->setContent(QStringLiteral("Some text to paste, number %1, with a little more to it.").arg(i));
            snippet->setOrder(i);
            snippet->setTimestamp(QDateTime::currentDateTime());
        }
        for (int i = 0; i < clips; ++i) {
            auto clip = context.insertClip();
            clip->setId(QUuid::createUuid());
            clip->setContent(QStringLiteral("copied text %1").arg(i));
            clip->setPosition(i + 1);
            clip->setDevice(QStringLiteral("BENCH"));
        }
        if (auto error = context.save())
            std::fprintf(stderr, "%s\n", qPrintable(error->message));
    }
};

void BM_OpenBothStores(benchmark::State &state)
{
    Library library(10000, 1000);
    for (auto _ : state) {
        PersistenceController controller(library.directory.path());
        auto snippets = controller.viewContext().fetchSnippets();
        auto clips = controller.viewContext().fetchClips();
        benchmark::DoNotOptimize(snippets.value().size() + clips.value().size());
    }
}
BENCHMARK(BM_OpenBothStores)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The save of a recording: the new clip at position 1, the others renumbered 2 … 1,000, the
// oldest trimmed. Only save() is timed.
void BM_RecordingSave(benchmark::State &state)
{
    Library library(0, 1000);
    PersistenceController controller(library.directory.path());
    ObjectContext &context = controller.viewContext();
    for (auto _ : state) {
        state.PauseTiming();
        auto clips = context.fetchClips().value();
        auto clip = context.insertClip();
        clip->setId(QUuid::createUuid());
        clip->setContent(QStringLiteral("new copy"));
        clip->setPosition(1);
        for (qsizetype i = 0; i < clips.size(); ++i)
            clips[i]->setPosition(int(i + 2));
        context.remove(clips.last());
        state.ResumeTiming();
        if (auto error = context.save())
            state.SkipWithError(qPrintable(error->message));
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecordingSave)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Typing one character into one snippet of a 10,000-snippet library, then saving.
void BM_SingleAttributeSave(benchmark::State &state)
{
    Library library(10000, 0);
    PersistenceController controller(library.directory.path());
    ObjectContext &context = controller.viewContext();
    auto snippet = context.fetchSnippets().value().at(5000);
    for (auto _ : state) {
        snippet->setContent(snippet->content().value_or(QString()) + QLatin1Char('x'));
        if (auto error = context.save())
            state.SkipWithError(qPrintable(error->message));
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SingleAttributeSave)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A background context saves new positions for 1,000 clips; the timed part is the view
// context's merge of that save.
void BM_MergeBackgroundSave(benchmark::State &state)
{
    Library library(0, 1000);
    PersistenceController controller(library.directory.path());
    ObjectContext &view = controller.viewContext();
    benchmark::DoNotOptimize(view.fetchClips().value().size());
    auto background = controller.newBackgroundContext();
    auto clips = background->fetchClips().value();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (qsizetype i = 0; i < clips.size(); ++i)
            clips[i]->setPosition(int((i + round) % clips.size()) + 1);
        if (auto error = background->save())
            state.SkipWithError(qPrintable(error->message));
        state.ResumeTiming();
        QCoreApplication::processEvents(); // delivers the merge
    }
}
BENCHMARK(BM_MergeBackgroundSave)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
