// The snippet tree of the paste menu: rebuilding it for a search keystroke, and moving the
// selection with a key in a large open tree.
#include "menu/SnippetMenuModel.h"
#include "platform/MemoryPasteboard.h"

#include <QRandomGenerator>
#include <QStringList>

#include <benchmark/benchmark.h>

using namespace kestrova;

namespace {

const QStringList words{"report", "meeting", "Grüße", "address", "invoice", "café", "thanks", "regards",
                        "schedule", "deadline", "résumé", "project", "review", "follow-up", "signature",
                        "password", "straße", "customer", "support", "ticket", "release", "notes"};

QString sentence(QRandomGenerator &random, int wordCount)
{
    QStringList picked;
    for (int i = 0; i < wordCount; ++i)
        picked.append(words[qsizetype(random.bounded(words.size()))]);
    return picked.join(' ');
}

// snippets records with one folder every `perFolder` snippets; titles of 2–4 words, contents
// of 10–40 words (about 60–300 characters).
QList<SnippetPtr> library(int snippets, int perFolder)
{
    QRandomGenerator random(7);
    QList<SnippetPtr> records;
    for (int i = 0; i < snippets; ++i) {
        if (i % perFolder == 0) {
            auto folder = std::make_shared<Snippet>();
            folder->setId(QUuid::createUuid());
            folder->setIsFolder(true);
            folder->setTitle(sentence(random, 2));
            records.append(folder);
        }
        auto r = std::make_shared<Snippet>();
        r->setId(QUuid::createUuid());
        r->setTitle(sentence(random, 2 + int(random.bounded(3))));
        r->setContent(sentence(random, 10 + int(random.bounded(31))));
        records.append(r);
    }
    return records;
}

// Typing a word letter by letter, then clearing the field: every step is one search change.
const QStringList keystrokes{"r", "re", "rev", "revi", "revie", "review", "", "s", "st", "str", "stra", ""};

void searchKeystroke(benchmark::State &state)
{
    MenuControls controls;
    MemoryPasteboard pasteboard;
    SnippetMenuModel model(controls, pasteboard, std::nullopt);
    const int snippets = int(state.range(0));
    model.setItems(library(snippets, 50));
    for (const QString &text : keystrokes) // folds are made once, at the first search
        model.setSearchText(text);
    qsizetype i = 0;
    for (auto _ : state) {
        model.setSearchText(keystrokes[i++ % keystrokes.size()]);
        benchmark::DoNotOptimize(model.tree().size());
    }
}
BENCHMARK(searchKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The first search of an opening, when the folded texts aren't made yet.
void firstSearchColdCache(benchmark::State &state)
{
    MenuControls controls;
    MemoryPasteboard pasteboard;
    const auto records = library(int(state.range(0)), 50);
    for (auto _ : state) {
        SnippetMenuCache cache;
        SnippetMenuModel model(controls, pasteboard, std::nullopt, &cache);
        model.setItems(records);
        model.setSearchText("r");
        benchmark::DoNotOptimize(model.tree().size());
    }
}
BENCHMARK(firstSearchColdCache)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same first search when the folded texts and the tree were built after start, as the
// program does in its idle time, and kept while the records stayed the same.
void firstSearchAfterWarmUp(benchmark::State &state)
{
    MenuControls controls;
    MemoryPasteboard pasteboard;
    const auto records = library(int(state.range(0)), 50);
    SnippetMenuCache cache;
    cache.update(records);
    for (auto _ : state) {
        SnippetMenuModel model(controls, pasteboard, std::nullopt, &cache);
        model.setItems(records);
        model.setSearchText("r");
        benchmark::DoNotOptimize(model.tree().size());
    }
}
BENCHMARK(firstSearchAfterWarmUp)->Arg(10000)->Unit(benchmark::kMillisecond);

// Down in a tree of 10,000 snippets in 200 folders, every folder open (10,200 rows).
void keyDownInOpenTree(benchmark::State &state)
{
    MenuControls controls;
    MemoryPasteboard pasteboard;
    SnippetMenuModel model(controls, pasteboard, std::nullopt);
    model.setItems(library(10000, 50));
    for (const SnippetNode &node : QList<SnippetNode>(model.tree()))
        model.toggleOpen(node);
    controls.set(MenuControls::give, true);
    state.counters["rows"] = double(model.visibleOrder().size());
    for (auto _ : state)
        controls.set(MenuControls::down, true);
}
BENCHMARK(keyDownInOpenTree)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
