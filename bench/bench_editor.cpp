// The snippet editor's hot paths on a 10,000-record library (200 folders of 49 snippets):
// a move step with its renumbering and save (the worst case, every order changes, and a nearby
// move), one keystroke in the content editor with its
// save, and rebuilding the list's tree (plain and for a search keystroke).
#include "editor/EditorWindowModel.h"
#include "editor/DraggingCell.h"
#include "editor/SnippetDetailModel.h"
#include "model/ObjectContext.h"
#include "model/PersistenceController.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>

using namespace kestrova;

namespace {

constexpr int libraryRecords = 10000;
constexpr int folderEvery = 50;

struct Library
{
    Library()
    {
        ObjectContext &context = store.viewContext();
        for (int k = 0; k < libraryRecords; ++k) {
            const SnippetPtr record = context.insertSnippet();
            record->setId(QUuid::createUuid());
            record->setIsFolder(k % folderEvery == 0);
            record->setExpanded(k % (2 * folderEvery) == 0);
            record->setTitle(QStringLiteral("Snippet number %1 — café").arg(k));
            record->setContent(QStringLiteral("Some text to paste, line %1\nwith a second line.").arg(k));
            record->setOrder(k);
        }
        if (context.save())
            qFatal("could not seed the library");
        model.comeOnScreen();
    }

    QTemporaryDir dir;
    PersistenceController store{dir.path(), stderr};
    DraggingCell dragging;
    EditorWindowModel model{store.viewContext(), dragging};
};

void BM_MoveStep(benchmark::State &state)
{
    Library library;
    bool down = true;
    for (auto _ : state) {
        // A snippet from the top to the bottom and back: every order changes each time.
        library.model.moveRecords({down ? 1 : libraryRecords - 1}, down ? libraryRecords : 1);
        down = !down;
    }
    if (library.store.viewContext().hasChanges())
        state.SkipWithError("a move was not saved");
}
BENCHMARK(BM_MoveStep)->Unit(benchmark::kMillisecond);

void BM_MoveStepNearby(benchmark::State &state)
{
    Library library;
    bool down = true;
    for (auto _ : state) {
        // The usual drag: a snippet a few rows down and back; few orders change, all are rewritten.
        const int from = libraryRecords / 2;
        library.model.moveRecords({down ? from : from + 3}, down ? from + 4 : from);
        down = !down;
    }
    if (library.store.viewContext().hasChanges())
        state.SkipWithError("a move was not saved");
}
BENCHMARK(BM_MoveStepNearby)->Unit(benchmark::kMillisecond);

void BM_ContentKeystroke(benchmark::State &state)
{
    Library library;
    const SnippetPtr record = library.model.items()[libraryRecords / 2];
    SnippetDetailModel detail(library.store.viewContext(), record);
    QString text = detail.content();
    for (auto _ : state) {
        text.append(QLatin1Char('x'));
        detail.setContent(text);
    }
    if (detail.saveFailure())
        state.SkipWithError("a keystroke was not saved");
}
BENCHMARK(BM_ContentKeystroke)->Unit(benchmark::kMicrosecond);

void BM_RebuildTree(benchmark::State &state)
{
    Library library;
    for (auto _ : state) {
        library.model.comeOnScreen();
        benchmark::DoNotOptimize(library.model.snips().size());
    }
}
BENCHMARK(BM_RebuildTree)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State &state)
{
    Library library;
    const QString searches[] = {QStringLiteral("CAFE 12"), QStringLiteral("cafe 123")};
    int k = 0;
    for (auto _ : state) {
        library.model.setSearchText(searches[k++ % 2]);
        benchmark::DoNotOptimize(library.model.snips().size());
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
