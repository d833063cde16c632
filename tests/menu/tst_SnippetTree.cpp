#include "menu/SnippetTree.h"

#include <QRandomGenerator>
#include <QTest>

using namespace kestrova;

namespace {

// The tree-building steps exactly as the menu's rules state them, one record at a time,
// inserting each matching follower of a folder at the running insertion point. SnippetLibrary
// builds the same trees another way and must agree with it.
QList<SnippetNode> referenceTree(const QList<SnippetPtr> &items, bool doSearch, const std::vector<bool> &matches)
{
    QList<SnippetNode> result;
    SnippetPtr folder;
    QList<SnippetNode> children;
    bool haveFolder = false;
    qsizetype insertAt = 0;
    bool folderMatched = false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const SnippetPtr &r = items[i];
        const bool m = !doSearch || matches[size_t(i)];
        if (r->isFolder()) {
            if (doSearch && !m) {
                folderMatched = false;
                continue;
            }
            folderMatched = doSearch;
            if (haveFolder)
                result.append(SnippetNode(folder, children));
            else
                insertAt = result.size();
            haveFolder = true;
            folder = r;
            children = {};
            continue;
        }
        if (haveFolder && !(doSearch && !m && !folderMatched)) {
            if (!doSearch || folderMatched)
                children.append(SnippetNode(r));
            if (doSearch && m)
                result.insert(insertAt++, SnippetNode(r));
            continue;
        }
        if (doSearch && !m)
            continue;
        result.append(SnippetNode(r));
    }
    if (haveFolder)
        result.append(SnippetNode(folder, children));
    return result;
}

} // namespace

class TestSnippetTree : public QObject
{
    Q_OBJECT
private slots:
    void agreesWithTheRules_data();
    void agreesWithTheRules();
    void visibleOrderFollowsOpenNodes();
};

void TestSnippetTree::agreesWithTheRules_data()
{
    QTest::addColumn<int>("folderEvery");
    QTest::addColumn<int>("matchEvery");
    QTest::newRow("few folders, many matches") << 9 << 2;
    QTest::newRow("many folders, few matches") << 2 << 5;
    QTest::newRow("folders only when matched rarely") << 1 << 7;
    QTest::newRow("no folder") << 0 << 3;
}

void TestSnippetTree::agreesWithTheRules()
{
    QFETCH(int, folderEvery);
    QFETCH(int, matchEvery);
    QRandomGenerator random(quint32(folderEvery * 31 + matchEvery));
    for (int round = 0; round < 200; ++round) {
        const int n = int(random.bounded(30));
        QList<SnippetPtr> items;
        std::vector<bool> matches;
        for (int i = 0; i < n; ++i) {
            auto r = std::make_shared<Snippet>();
            r->setIsFolder(folderEvery > 0 && random.bounded(folderEvery) == 0);
            items.append(r);
            matches.push_back(random.bounded(matchEvery) == 0);
        }
        for (bool doSearch : {false, true}) {
            const SnippetLibrary library(items);
            const auto fast = doSearch ? library.filtered(matches) : library.unfiltered();
            QVERIFY2(fast == referenceTree(items, doSearch, matches),
                     qPrintable(QStringLiteral("round %1, search %2").arg(round).arg(doSearch)));
        }
    }
}

void TestSnippetTree::visibleOrderFollowsOpenNodes()
{
    QList<SnippetPtr> items;
    for (bool folder : {false, true, false, false, true, false}) {
        items.append(std::make_shared<Snippet>());
        items.last()->setIsFolder(folder);
    }
    const auto tree = SnippetLibrary(items).unfiltered();
    QCOMPARE(tree.size(), 3);

    auto records = [](const QList<const SnippetNode *> &rows) {
        QList<Snippet *> out;
        for (const SnippetNode *row : rows)
            out.append(row->snippet.get());
        return out;
    };
    QCOMPARE(records(visibleOrder(tree, {})),
             QList<Snippet *>({items[0].get(), items[1].get(), items[4].get()}));
    QCOMPARE(records(visibleOrder(tree, {tree[1]})),
             QList<Snippet *>({items[0].get(), items[1].get(), items[2].get(), items[3].get(), items[4].get()}));
    // An open node that no longer equals the folder's node (its members changed) opens nothing.
    QVERIFY(tree[1].list);
    QList<SnippetNode> fewerMembers = *tree[1].list;
    fewerMembers.removeLast();
    SnippetNode stale = tree[1];
    stale.list = fewerMembers;
    QCOMPARE(records(visibleOrder(tree, {stale})), records(visibleOrder(tree, {})));
}

QTEST_GUILESS_MAIN(TestSnippetTree)
#include "tst_SnippetTree.moc"
