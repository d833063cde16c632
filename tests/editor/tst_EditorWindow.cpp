#include "editor/EditorWindow.h"
#include "editor/LibraryFixture.h"
#include "editor/RowDragData.h"
#include "editor/SnippetDetailView.h"
#include "editor/SnippetListView.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>

using namespace kestrova;
using test::LibraryFixture;

namespace {

struct Window
{
    explicit Window(const QString &words) : library(words)
    {
        view.resize(700, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }

    QModelIndex index(const QString &title) const
    {
        const RowRef row = LibraryFixture::row(view.model(), title);
        QAbstractItemModel *items = view.list()->model();
        const QModelIndex top = items->index(row.top, 0);
        return row.isChild() ? items->index(row.child, 0, top) : top;
    }

    void click(const QString &title)
    {
        const QRect rect = view.list()->visualRect(index(title));
        QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    LibraryFixture library;
    EditorWindow view{library.context(), library.dragging};
};

} // namespace

class EditorWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void toolbar();
    void deleteButtonFollowsSelection();
    void placeholder();
    void initialFocus();
    void rowShowsEditAtOnce();
    void folderRowHasAFolderIcon();
    void disclosureStoresOpenState();
    void failedSaveIsShown();
    void fallbackDrops();
    void typingSurvivesAnAddElsewhere();
    void keys_data();
    void keys();
};

void EditorWindowTest::toolbar()
{
    Window window(QStringLiteral("A F+ B"));
    QStringList labels;
    for (QAction *action : window.view.toolBar()->actions())
        labels << action->text();
    QCOMPARE(labels, (QStringList{"Add Snippet", "Add Folder", "Delete"}));
    // An icon on each, also on a desktop whose icon theme Qt can't read (as here).
    for (QAction *action : window.view.toolBar()->actions())
        QVERIFY2(!action->icon().pixmap(22).isNull(), qPrintable(action->text()));
    QCOMPARE(window.view.list()->model()->rowCount(), 2);
    QVERIFY(window.view.list()->isExpanded(window.index(QStringLiteral("F"))));
}

void EditorWindowTest::deleteButtonFollowsSelection()
{
    Window window(QStringLiteral("A F+ B"));
    QVERIFY(!window.view.deleteAction()->isVisible());
    window.click(QStringLiteral("B"));
    QVERIFY(window.view.deleteAction()->isVisible());
    window.view.deleteAction()->trigger();
    QVERIFY(!window.view.deleteAction()->isVisible());
    QVERIFY(!window.library.record(QStringLiteral("B")));
    window.click(QStringLiteral("A"));
    QVERIFY(window.view.deleteAction()->isVisible());
}

void EditorWindowTest::placeholder()
{
    Window window(QStringLiteral("A B"));
    QVERIFY(window.view.placeholder()->isVisible());
    QCOMPARE(window.view.placeholder()->text(), QStringLiteral("<-- Select a Snippet. Press + to create a new Snippet"));
    window.click(QStringLiteral("A"));
    QVERIFY(!window.view.placeholder()->isVisible());
    QVERIFY(window.view.detail());

    // Deleted elsewhere: the selection stays, the detail column shows the placeholder again.
    window.library.context().remove(window.library.record(QStringLiteral("A")));
    QVERIFY(window.library.context().save() == std::nullopt);
    QTRY_VERIFY(window.view.placeholder()->isVisible());
    QVERIFY(window.view.deleteAction()->isVisible());
}

void EditorWindowTest::initialFocus()
{
    Window window(QStringLiteral("A"));
    window.view.addSnippetAction()->trigger();
    QVERIFY(window.view.detail());
    QCOMPARE(window.view.window()->focusWidget(), window.view.detail()->contentField());
    window.view.addFolderAction()->trigger();
    QVERIFY(!window.view.detail()->contentField());
    QCOMPARE(window.view.window()->focusWidget(), window.view.detail()->titleField());
}

void EditorWindowTest::rowShowsEditAtOnce()
{
    Window window(QStringLiteral("A"));
    window.click(QStringLiteral("A"));
    QLineEdit *title = window.view.detail()->titleField();
    title->setFocus();
    QTest::keyClicks(title, QStringLiteral("BC"));
    QCOMPARE(window.library.record(QStringLiteral("ABC"))->title(), QStringLiteral("ABC"));
    QCOMPARE(window.view.list()->model()->index(0, 0).data().toString(), QStringLiteral("ABC"));
    QVERIFY(!window.library.context().hasChanges());
}

// On a desktop whose icon theme has no folder (and without an emoji font), a folder's row is its
// title beside the program's own folder icon; a snippet's row has no icon.
void EditorWindowTest::folderRowHasAFolderIcon()
{
    QIcon::setThemeSearchPaths({});
    QIcon::setFallbackSearchPaths({});
    QIcon::setFallbackThemeName(QStringLiteral("none"));
    QIcon::setThemeName(QStringLiteral("none"));
    Window window(QStringLiteral("A F+ B"));
    const QModelIndex folder = window.index(QStringLiteral("F"));
    QCOMPARE(folder.data().toString(), QStringLiteral("F"));
    QVERIFY(!folder.data(Qt::DecorationRole).value<QIcon>().pixmap(16).isNull());
    QVERIFY(window.index(QStringLiteral("A")).data(Qt::DecorationRole).isNull());
}

void EditorWindowTest::disclosureStoresOpenState()
{
    Window window(QStringLiteral("A F+ B G C"));
    SnippetListView *list = window.view.list();
    const QRect g = list->visualRect(window.index(QStringLiteral("G")));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(g.left() - list->indentation() / 2, g.center().y()));
    QTRY_VERIFY(window.library.record(QStringLiteral("G"))->expanded());
    QVERIFY(!window.library.context().hasChanges());
    QVERIFY(list->isExpanded(window.index(QStringLiteral("G"))));
    QVERIFY(!window.view.model().selectedItem()); // the disclosure opens without selecting

    window.click(QStringLiteral("F")); // a header click closes the folder and selects it
    QVERIFY(!window.library.record(QStringLiteral("F"))->expanded());
    QVERIFY(!list->isExpanded(window.index(QStringLiteral("F"))));
    QCOMPARE(window.view.model().selectedRecord(), window.library.record(QStringLiteral("F")));
}

void EditorWindowTest::failedSaveIsShown()
{
    Window window(QStringLiteral("A B"));
    window.click(QStringLiteral("A"));
    window.library.record(QStringLiteral("B"))->setOrder(40000); // refused by the store
    QPlainTextEdit *content = window.view.detail()->contentField();
    content->setFocus();
    QTest::keyClicks(content, QStringLiteral("x"));
    QVERIFY(window.view.detail()->failureLabel()->isVisible());
    QCOMPARE(window.library.record(QStringLiteral("A"))->content(), QStringLiteral("x"));
    window.library.record(QStringLiteral("B"))->setOrder(1);
    QTest::keyClicks(content, QStringLiteral("y"));
    QVERIFY(!window.view.detail()->failureLabel()->isVisible());
}

namespace {

// Sends a drag entering `target` at its centre and, when it was accepted, the drop; returns
// whether the drop was accepted (false also when the drag was refused on entering).
bool dropOn(QWidget *target, QMimeData *data)
{
    const QPoint centre = target->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(centre), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace

void EditorWindowTest::fallbackDrops()
{
    Window window(QStringLiteral("A=hello F+ B"));
    window.click(QStringLiteral("A"));
    QPlainTextEdit *content = window.view.detail()->contentField();

    // A folder dragged onto the content editor: nothing is inserted, the folders open again.
    const RowDrag started = window.view.model().startDrag(LibraryFixture::row(window.view.model(), QStringLiteral("F")));
    QCOMPARE(LibraryFixture::tree(window.view.model().snips()), QStringLiteral("A F(B)"));
    std::unique_ptr<QMimeData> marked(rowDragData(started.text, started.serial));
    QVERIFY(!dropOn(content->viewport(), marked.get()));
    QCOMPARE(content->toPlainText(), QStringLiteral("hello"));
    QVERIFY(!window.library.dragging.value());
    QCOMPARE(LibraryFixture::tree(window.view.model().snips()), QStringLiteral("A F+(B)"));

    // Text from another application is refused by the list and moves nothing.
    QMimeData foreign;
    foreign.setText(QStringLiteral("from elsewhere"));
    QVERIFY(!dropOn(window.view.list()->viewport(), &foreign));
    QCOMPARE(LibraryFixture::sequence(window.view.model().items()), QStringLiteral("A F B"));
}

// A snippet added elsewhere while the user types in the detail editor: the row comes, the text
// being typed, its cursor and the focus stay.
void EditorWindowTest::typingSurvivesAnAddElsewhere()
{
    Window window(QStringLiteral("A F+ B"));
    window.click(QStringLiteral("B"));
    SnippetDetailView *detail = window.view.detail();
    QPlainTextEdit *content = detail->contentField();
    content->setFocus();
    QTest::keyClicks(content, QStringLiteral("half a sent"));
    window.library.store.performBackgroundTask([](ObjectContext &context) {
        const SnippetPtr added = context.insertSnippet();
        added->setId(QUuid::createUuid());
        added->setTitle(QStringLiteral("Z"));
        added->setOrder(3);
        static_cast<void>(context.save());
    });
    QTRY_COMPARE(LibraryFixture::tree(window.view.model().snips()), QStringLiteral("A F+(B Z)"));
    QTRY_COMPARE(window.view.list()->model()->rowCount(window.index(QStringLiteral("F"))), 2);
    QCOMPARE(window.view.detail(), detail);
    QCOMPARE(window.view.window()->focusWidget(), content);
    QTest::keyClicks(content, QStringLiteral("ence"));
    QCOMPARE(content->toPlainText(), QStringLiteral("half a sentence"));
    QCOMPARE(window.library.record(QStringLiteral("B"))->content(), QStringLiteral("half a sentence"));
}

void EditorWindowTest::keys_data()
{
    QTest::addColumn<QString>("keys"); // U D L R, S (Space), E (Return), X (Delete)
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("tree");

    QTest::newRow("Down selects the next row") << "D" << "F" << "A F(B C) G+(D)";
    QTest::newRow("Up selects back") << "DDU" << "F" << "A F(B C) G+(D)";
    QTest::newRow("Right opens a closed folder") << "DR" << "F" << "A F+(B C) G+(D)";
    QTest::newRow("Right again goes into it") << "DRRD" << "C" << "A F+(B C) G+(D)";
    QTest::newRow("Left goes to the header, then closes") << "DDDLL" << "G" << "A F(B C) G(D)";
    QTest::newRow("Space on a header opens it as a click") << "DS" << "F" << "A F+(B C) G+(D)";
    QTest::newRow("Delete deletes the selected row") << "DDDX" << "" << "A F(B C) G+()";
}

// The list by the keys; taking the focus gives it its place on the first row.
void EditorWindowTest::keys()
{
    QFETCH(QString, keys);
    QFETCH(QString, selected);
    QFETCH(QString, tree);
    Window window(QStringLiteral("A F B C G+ D"));
    SnippetListView *list = window.view.list();
    list->setFocus();
    const QHash<QChar, Qt::Key> names{{'U', Qt::Key_Up},     {'D', Qt::Key_Down},   {'L', Qt::Key_Left},
                                      {'R', Qt::Key_Right},  {'S', Qt::Key_Space},  {'E', Qt::Key_Return},
                                      {'X', Qt::Key_Delete}};
    for (const QChar key : keys) {
        QTest::keyClick(list, names.value(key));
        QCoreApplication::processEvents(); // a folder's toggle is stored after the tree's own
    }
    QTRY_COMPARE(LibraryFixture::tree(window.view.model().snips()), tree);
    const SnippetPtr record = window.view.model().selectedRecord();
    QCOMPARE(record ? record->title().value_or(QString()) : QString(), selected);
    QCOMPARE(LibraryFixture::tree(window.view.model().snips()), tree);
}

QTEST_MAIN(EditorWindowTest)
#include "tst_EditorWindow.moc"
