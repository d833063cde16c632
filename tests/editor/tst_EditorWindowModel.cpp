#include "editor/EditorWindowModel.h"
#include "editor/LibraryFixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrova;
using test::LibraryFixture;

namespace {

const QString sixRecords = QStringLiteral("A F+ B C G D");

struct Editor
{
    explicit Editor(const QString &words, const QList<int> &orders = {}) : library(words, orders)
    {
        model.comeOnScreen();
    }

    QString sequence() const { return LibraryFixture::sequence(model.items()); }
    QString tree() const { return LibraryFixture::tree(model.snips()); }
    RowRef row(const QString &title) const { return LibraryFixture::row(model, title); }
    void select(const QString &title) { model.setSelectedItem(library.record(title)->id()); }

    LibraryFixture library;
    EditorWindowModel model{library.context(), library.dragging};
};

} // namespace

class ContentViewModelTest : public QObject
{
    Q_OBJECT
private slots:
    void list_data();
    void list();
    void searchSwitchesAndRebuilds();
    void addSnippet_data();
    void addSnippet();
    void addSnippetNeverWraps();
    void addFolder();
    void deleteRecord_data();
    void deleteRecord();
    void goneSelection();
    void folderOpenState();
    void drag_data();
    void drag();
    void folderDragCollapsesUntilFallbackDrop();
    void foreignTextMovesNothing();
    void folderDragWithGoneMember();
    void dropLines();
    void failedSaveKeepsTree();
    void followsStoreChanges_data();
    void followsStoreChanges();
};

void ContentViewModelTest::list_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("expected");

    QTest::newRow("F open, G closed") << "A F+ B C G D" << "" << "A F+(B C) G(D)";
    QTest::newRow("search matching C and F") << "A F+=crème B C=Creme G D" << QStringLiteral("CRÈME")
                                             << "C F+(B C)";
    QTest::newRow("search by title, any case") << sixRecords << "g" << "G(D)";
    QTest::newRow("empty library") << "" << "" << "";
}

void ContentViewModelTest::list()
{
    QFETCH(QString, library);
    QFETCH(QString, search);
    QFETCH(QString, expected);
    Editor editor(library);
    editor.model.setSearchText(search);
    QCOMPARE(editor.tree(), expected);
}

void ContentViewModelTest::searchSwitchesAndRebuilds()
{
    Editor editor(sixRecords);
    QSignalSpy rebuilt(&editor.model, &EditorWindowModel::snipsChanged);
    editor.model.setSearchText(QStringLiteral("B"));
    QVERIFY(editor.model.doSearch());
    QCOMPARE(editor.tree(), QStringLiteral("B"));
    editor.model.setSearchText(QString());
    QVERIFY(!editor.model.doSearch());
    QCOMPARE(editor.tree(), QStringLiteral("A F+(B C) G(D)"));
    QCOMPARE(rebuilt.count(), 2);

    // A record added elsewhere shows only at the next rebuild moment.
    const SnippetPtr added = editor.library.context().insertSnippet();
    added->setTitle(QStringLiteral("X"));
    added->setOrder(9);
    QCOMPARE(editor.tree(), QStringLiteral("A F+(B C) G(D)"));
    QVERIFY(editor.model.save());
    QCOMPARE(editor.tree(), QStringLiteral("A F+(B C) G(D X)"));

    // While searching, a change made since the last keystroke counts at the next rebuild.
    editor.model.setSearchText(QStringLiteral("x"));
    QCOMPARE(editor.tree(), QStringLiteral("X"));
    editor.library.record(QStringLiteral("A"))->setTitle(QStringLiteral("AX"));
    editor.model.moveRecords({6}, 0);
    QCOMPARE(editor.tree(), QStringLiteral("X AX"));
}

void ContentViewModelTest::addSnippet_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QString>("tree");

    QTest::newRow("nothing selected") << "" << "New Snippet A F B C G D" << "New Snippet A F+(B C) G(D)";
    QTest::newRow("folder F selected") << "F" << "A F New Snippet B C G D" << "A F+(New Snippet B C) G(D)";
    QTest::newRow("member B selected") << "B" << "A F B New Snippet C G D" << "A F+(B New Snippet C) G(D)";
    QTest::newRow("closed folder G selected: opens")
        << "G" << "A F B C G New Snippet D" << "A F+(B C) G+(New Snippet D)";
    QTest::newRow("member of closed G selected: opens")
        << "D" << "A F B C G D New Snippet" << "A F+(B C) G+(D New Snippet)";
}

void ContentViewModelTest::addSnippet()
{
    QFETCH(QString, selected);
    QFETCH(QString, sequence);
    QFETCH(QString, tree);
    Editor editor(sixRecords);
    if (!selected.isEmpty())
        editor.select(selected);
    editor.model.addSnippet();
    QCOMPARE(editor.sequence(), sequence);
    QVERIFY(LibraryFixture::compact(editor.model.items()));
    QCOMPARE(editor.tree(), tree);
    const SnippetPtr created = editor.model.selectedRecord();
    QVERIFY(created);
    QCOMPARE(created->title(), QStringLiteral("New Snippet"));
    QVERIFY(!created->isFolder());
    QVERIFY(!created->content());
    QVERIFY(created->timestamp());
    QVERIFY(!editor.library.context().hasChanges());
}

void ContentViewModelTest::addSnippetNeverWraps()
{
    Editor editor(QStringLiteral("A B C"), {0, 32766, 32767});
    editor.select(QStringLiteral("A"));
    editor.model.addSnippet();
    QCOMPARE(editor.sequence(), QStringLiteral("A New Snippet B C"));
    QVERIFY(LibraryFixture::compact(editor.model.items()));
    QVERIFY(!editor.library.context().hasChanges());
}

void ContentViewModelTest::addFolder()
{
    Editor editor(sixRecords);
    editor.model.addFolder();
    const SnippetPtr created = editor.model.selectedRecord();
    QVERIFY(created);
    QCOMPARE(created->title(), QStringLiteral("Folder"));
    QCOMPARE(created->orderValue(), 7);
    QVERIFY(created->isFolder());
    QVERIFY(created->expanded());
    QCOMPARE(editor.tree(), QStringLiteral("A F+(B C) G(D) Folder+()"));
    QVERIFY(!editor.library.context().hasChanges());

    // A member in the new folder, then another folder deleted: the next new folder still comes
    // after every record and takes no member of the one above it.
    editor.model.addSnippet();
    editor.select(QStringLiteral("G"));
    editor.model.deleteSelected();
    QCOMPARE(editor.tree(), QStringLiteral("A F+(B C D) Folder+(New Snippet)"));
    editor.model.addFolder();
    const SnippetPtr next = editor.model.selectedRecord();
    for (const SnippetPtr &record : editor.model.items())
        QVERIFY(record == next || record->orderValue() < next->orderValue());
    QCOMPARE(editor.tree(), QStringLiteral("A F+(B C D) Folder+(New Snippet) Folder+()"));
}

void ContentViewModelTest::deleteRecord_data()
{
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("tree");

    QTest::newRow("G: D joins F") << "G" << "A F+(B C D)";
    QTest::newRow("F: B and C go top-level") << "F" << "A B C G(D)";
    QTest::newRow("a member") << "C" << "A F+(B) G(D)";
}

void ContentViewModelTest::deleteRecord()
{
    QFETCH(QString, deleted);
    QFETCH(QString, tree);
    Editor editor(sixRecords);
    editor.select(deleted);
    editor.model.deleteSelected();
    QVERIFY(!editor.model.selectedItem());
    QCOMPARE(editor.tree(), tree);
    QVERIFY(!editor.library.context().hasChanges());
    QVERIFY(!editor.library.record(deleted));
}

void ContentViewModelTest::goneSelection()
{
    Editor editor(sixRecords);
    editor.select(QStringLiteral("C"));
    editor.library.context().remove(editor.library.record(QStringLiteral("C")));
    QVERIFY(editor.library.context().save() == std::nullopt);
    QVERIFY(!editor.model.selectedRecord());
    QVERIFY(editor.model.selectedItem());

    editor.model.addSnippet(); // as if nothing were selected: first in the library
    QCOMPARE(editor.sequence(), QStringLiteral("New Snippet A F B G D"));

    editor.model.setSelectedItem(QUuid::createUuid());
    editor.model.deleteSelected();
    QVERIFY(!editor.model.selectedItem());
    QCOMPARE(editor.model.items().size(), 6);
}

void ContentViewModelTest::folderOpenState()
{
    Editor editor(sixRecords);
    const RowRef g = editor.row(QStringLiteral("G"));
    editor.model.setFolderExpanded(g.top, true);
    QVERIFY(editor.library.record(QStringLiteral("G"))->expanded());
    QVERIFY(!editor.library.context().hasChanges());

    editor.model.clickRow(editor.row(QStringLiteral("F"))); // a header click closes and selects
    QVERIFY(!editor.library.record(QStringLiteral("F"))->expanded());
    QCOMPARE(editor.model.selectedRecord(), editor.library.record(QStringLiteral("F")));

    editor.model.startDrag(editor.row(QStringLiteral("B")));
    editor.model.setFolderExpanded(editor.row(QStringLiteral("F")).top, true);
    QCOMPARE(editor.tree(), QStringLiteral("A F+(B C) G+(D)"));
    QVERIFY(!editor.library.record(QStringLiteral("F"))->expanded()); // not stored during a drag
}

void ContentViewModelTest::drag_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("onto");
    QTest::addColumn<bool>("lower");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("sequence");

    QTest::newRow("C onto B's upper zone") << sixRecords << "C" << "B" << false << true << "A F C B G D";
    QTest::newRow("A onto F's lower zone") << "A F B C G D" << "A" << "F" << true << true << "F A B C G D";
    QTest::newRow("D onto G's upper zone") << sixRecords << "D" << "G" << false << true << "A F B C D G";
    QTest::newRow("folder G onto A refused") << sixRecords << "G" << "A" << false << false << "A F B C G D";
    QTest::newRow("folder F onto G's lower zone") << sixRecords << "F" << "G" << true << true << "A G D F B C";
    QTest::newRow("folder F onto A's lower zone") << sixRecords << "F" << "A" << true << true << "A F B C G D";
    QTest::newRow("C onto its own upper zone") << sixRecords << "C" << "C" << false << true << "A F B C G D";
    QTest::newRow("C onto its own lower zone") << sixRecords << "C" << "C" << true << true << "A F B C G D";
    QTest::newRow("F onto its own lower zone") << sixRecords << "F" << "F" << true << true << "A F B C G D";
    QTest::newRow("folder G into empty folder H") << "A H F B G D" << "G" << "H" << true << true << "A H G D F B";
    QTest::newRow("A below child C") << sixRecords << "A" << "C" << true << true << "F B C A G D";
    QTest::newRow("B below top-level D") << "A D F B" << "B" << "D" << true << true << "A D B F";
}

void ContentViewModelTest::drag()
{
    QFETCH(QString, library);
    QFETCH(QString, dragged);
    QFETCH(QString, onto);
    QFETCH(bool, lower);
    QFETCH(bool, accepted);
    QFETCH(QString, sequence);
    // Gapped orders show that every drop, even one that moves nothing, renumbers 0 … n − 1.
    QList<int> gapped;
    for (int k = 0; k < library.count(QLatin1Char(' ')) + 1; ++k)
        gapped << k * 10 - 20;
    Editor editor(library, gapped);
    const RowDrag started = editor.model.startDrag(editor.row(dragged));
    QCOMPARE(editor.library.dragging.value(), editor.library.record(dragged));
    QCOMPARE(editor.model.drop(editor.row(onto), lower, started.serial), accepted);
    QVERIFY(!editor.library.dragging.value());
    QCOMPARE(editor.sequence(), sequence);
    QCOMPARE(LibraryFixture::compact(editor.model.items()), accepted);
    QVERIFY(!editor.library.context().hasChanges());
    if (accepted && lower && editor.library.record(onto)->isFolder())
        QVERIFY(editor.library.record(onto)->expanded()); // the target folder opens and stays open
}

void ContentViewModelTest::folderDragCollapsesUntilFallbackDrop()
{
    Editor editor(QStringLiteral("A F+ B G+ D"));
    const RowDrag started = editor.model.startDrag(editor.row(QStringLiteral("G")));
    QCOMPARE(started.text, QStringLiteral("📁  G"));
    QCOMPARE(editor.tree(), QStringLiteral("A F(B) G(D)"));
    QCOMPARE(editor.model.moveIndexes(), (std::set<int>{3, 4}));
    editor.model.dropOutsideRows();
    QVERIFY(!editor.library.dragging.value());
    QCOMPARE(editor.tree(), QStringLiteral("A F+(B) G+(D)"));
    QCOMPARE(editor.sequence(), QStringLiteral("A F B G D"));
}

void ContentViewModelTest::foreignTextMovesNothing()
{
    Editor editor(sixRecords);
    const RowDrag started = editor.model.startDrag(editor.row(QStringLiteral("C")));
    QCOMPARE(started.text, QString()); // C has no content: the empty text
    // The drag ended in another application; later a text from elsewhere arrives.
    QVERIFY(!editor.model.drop(editor.row(QStringLiteral("A")), false, std::nullopt));
    QVERIFY(!editor.model.drop(editor.row(QStringLiteral("A")), false, started.serial + 1));
    QCOMPARE(editor.sequence(), QStringLiteral("A F B C G D"));
    QVERIFY(editor.model.drop(editor.row(QStringLiteral("A")), false, started.serial));
    QCOMPARE(editor.sequence(), QStringLiteral("C A F B G D"));
}

void ContentViewModelTest::folderDragWithGoneMember()
{
    Editor editor(sixRecords);
    editor.library.context().remove(editor.library.record(QStringLiteral("B")));
    QVERIFY(editor.library.context().save() == std::nullopt); // elsewhere: no rebuild
    QCOMPARE(editor.tree(), QStringLiteral("A F+(B C) G(D)"));
    const RowDrag started = editor.model.startDrag(editor.row(QStringLiteral("F")));
    QCOMPARE(editor.model.moveIndexes(), (std::set<int>{1, 2}));
    QVERIFY(editor.model.drop(editor.row(QStringLiteral("G")), true, started.serial));
    QCOMPARE(editor.sequence(), QStringLiteral("A G D F C"));
    QVERIFY(LibraryFixture::compact(editor.model.items()));
}

void ContentViewModelTest::dropLines()
{
    Editor editor(sixRecords);
    const RowRef a = editor.row(QStringLiteral("A"));
    const RowRef b = editor.row(QStringLiteral("B"));
    editor.model.startDrag(editor.row(QStringLiteral("B")));
    editor.model.setTarget(a, true, true);
    QVERIFY(editor.model.showsDropLine(a, true));
    QVERIFY(!editor.model.showsDropLine(a, false));
    editor.model.setTarget(a, true, false);
    QVERIFY(!editor.model.showsDropLine(a, true));
    editor.model.setTarget(b, false, true); // the dragged row itself never shows a line
    QVERIFY(!editor.model.showsDropLine(b, false));

    editor.model.startDrag(editor.row(QStringLiteral("G"))); // a folder: no line above top-level snippets
    editor.model.setTarget(a, false, true);
    QVERIFY(!editor.model.showsDropLine(a, false));
    const RowRef c = editor.row(QStringLiteral("C"));
    editor.model.setTarget(c, false, true);
    QVERIFY(editor.model.showsDropLine(c, false));
}

void ContentViewModelTest::failedSaveKeepsTree()
{
    Editor editor(sixRecords);
    editor.library.record(QStringLiteral("D"))->setOrder(-40000); // refused by the store: every save fails
    editor.model.addFolder();
    QCOMPARE(editor.tree(), QStringLiteral("A F+(B C) G(D)"));
    QVERIFY(editor.library.context().hasChanges());
    QCOMPARE(editor.model.selectedRecord()->title(), QStringLiteral("Folder")); // kept, unsaved
}

void ContentViewModelTest::followsStoreChanges_data()
{
    QTest::addColumn<bool>("elsewhere");
    QTest::newRow("an Add Snippet window, on the view context") << false;
    QTest::newRow("a background save, merged (command line, sync)") << true;
}

// Records added, deleted or moved outside the editor show in its list without any action there;
// the selection stays on its record.
void ContentViewModelTest::followsStoreChanges()
{
    QFETCH(bool, elsewhere);
    Editor editor(sixRecords);
    editor.select(QStringLiteral("C"));
    const auto change = [&](const std::function<void(ObjectContext &)> &edit) {
        QSignalSpy rebuilt(&editor.model, &EditorWindowModel::snipsChanged);
        if (elsewhere) {
            editor.library.store.performBackgroundTask([edit](ObjectContext &context) {
                edit(context);
                static_cast<void>(context.save());
            });
        } else {
            edit(editor.library.context());
            QVERIFY(editor.library.context().save() == std::nullopt);
        }
        QVERIFY(rebuilt.wait());
    };
    const auto byTitle = [](ObjectContext &context, const QString &title) {
        for (const SnippetPtr &record : context.fetchSnippets().valueOr({}))
            if (record->title() == title)
                return record;
        return SnippetPtr();
    };

    change([](ObjectContext &context) { // a new first member of G
        const SnippetPtr added = context.insertSnippet();
        added->setId(QUuid::createUuid());
        added->setTitle(QStringLiteral("N"));
        added->setOrder(5);
        for (const SnippetPtr &record : context.fetchSnippets().valueOr({}))
            if (record != added && record->orderValue() >= 5)
                record->setOrder(record->orderValue() + 1);
    });
    QCOMPARE(editor.tree(), QStringLiteral("A F+(B C) G(N D)"));
    change([&](ObjectContext &context) { context.remove(byTitle(context, QStringLiteral("B"))); });
    QCOMPARE(editor.tree(), QStringLiteral("A F+(C) G(N D)"));
    change([&](ObjectContext &context) { byTitle(context, QStringLiteral("G"))->setExpanded(true); });
    QCOMPARE(editor.tree(), QStringLiteral("A F+(C) G+(N D)"));
    QCOMPARE(editor.model.selectedRecord(), editor.library.record(QStringLiteral("C")));

    // A text typed in the detail column changes no row: the list is left as it is.
    QSignalSpy rebuilt(&editor.model, &EditorWindowModel::snipsChanged);
    QSignalSpy changed(&editor.model, &EditorWindowModel::itemsChanged);
    editor.library.record(QStringLiteral("C"))->setContent(QStringLiteral("typed"));
    QVERIFY(editor.library.context().save() == std::nullopt);
    QVERIFY(changed.wait());
    QCOMPARE(rebuilt.count(), 0);
}

QTEST_MAIN(ContentViewModelTest)
#include "tst_EditorWindowModel.moc"
