#include "editor/EditorWindow.h"
#include "editor/LibraryFixture.h"
#include "editor/RecentlyDeletedModel.h"
#include "editor/RecentlyDeletedView.h"
#include "editor/SnippetListView.h"
#include "model/Trash.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace kestrova;
using test::LibraryFixture;

namespace {

QStringList names(const RecentlyDeletedModel &model)
{
    QStringList out;
    for (const RecentlyDeletedModel::Entry &entry : model.entries())
        out << entry.name + (entry.folder ? QStringLiteral("/") : QString());
    return out;
}

} // namespace

class RecentlyDeletedTest : public QObject
{
    Q_OBJECT
private slots:
    void listFollowsDeletionsAndRestores_data();
    void listFollowsDeletionsAndRestores();
    void editorOpensTheListAndARestoreShowsInIt();
};

void RecentlyDeletedTest::listFollowsDeletionsAndRestores_data()
{
    QTest::addColumn<bool>("inEditor"); // else by another context, as the command line or sync do
    QTest::newRow("deleted in the editor") << true;
    QTest::newRow("deleted elsewhere") << false;
}

void RecentlyDeletedTest::listFollowsDeletionsAndRestores()
{
    QFETCH(bool, inEditor);
    LibraryFixture library(QStringLiteral("A F+ B C"));
    EditorWindowModel editor(library.context(), library.dragging);
    RecentlyDeletedModel trash(library.context());
    QVERIFY(trash.entries().isEmpty());

    for (const QString &title : {QStringLiteral("B"), QStringLiteral("F")}) {
        const QUuid id = *library.record(title)->id();
        if (inEditor) {
            editor.setSelectedItem(std::optional<QUuid>(id));
            editor.deleteSelected(); // no question asked
        } else {
            auto other = library.store.newBackgroundContext();
            QVERIFY(!deleteSnippets(*other, {id}));
        }
    }
    QTRY_COMPARE(names(trash), (QStringList{QStringLiteral("F/"), QStringLiteral("B")})); // newest first
    QTRY_COMPARE(LibraryFixture::sequence(editor.items()), QStringLiteral("A C"));

    QVERIFY(!trash.restore({0, 1}));
    QTRY_VERIFY(trash.entries().isEmpty());
    QTRY_COMPARE(LibraryFixture::sequence(editor.items()), QStringLiteral("A F B C"));
    QVERIFY(LibraryFixture::compact(editor.items()));
}

void RecentlyDeletedTest::editorOpensTheListAndARestoreShowsInIt()
{
    LibraryFixture library(QStringLiteral("A B"));
    EditorWindow window(library.context(), library.dragging);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.model().setSelectedItem(std::optional<QUuid>(*library.record(QStringLiteral("B"))->id()));
    window.model().deleteSelected();
    QTRY_COMPARE(window.list()->model()->rowCount(), 1);

    QTest::mouseClick(window.recentlyDeletedButton(), Qt::LeftButton);
    RecentlyDeletedView *view = window.recentlyDeleted();
    QVERIFY(view && view->isVisible());
    QTRY_COMPARE(view->list()->count(), 1);
    QVERIFY(view->list()->item(0)->text().startsWith(QStringLiteral("B")));
    QVERIFY(!view->restoreButton()->isEnabled());
    view->list()->item(0)->setSelected(true);
    QTest::mouseClick(view->restoreButton(), Qt::LeftButton);
    QTRY_COMPARE(window.list()->model()->rowCount(), 2);
    QTRY_COMPARE(view->list()->count(), 0);
    QCOMPARE(view->message()->text(), QStringLiteral("Nothing was deleted in the last 30 days."));
}

QTEST_MAIN(RecentlyDeletedTest)
#include "tst_RecentlyDeleted.moc"
