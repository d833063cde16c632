#include "menu/SnippetMenuView.h"
#include "model/LiveQuery.h"
#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "platform/MemoryPasteboard.h"

#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;

namespace {

// Snippet A, folder F with B and C, folder G with D, in `order`.
void fillLibrary(ObjectContext &context)
{
    int order = 0;
    for (const QString token : {"A", "F/", "B", "C", "G/", "D"}) {
        const SnippetPtr r = context.insertSnippet();
        r->setId(QUuid::createUuid());
        r->setIsFolder(token.endsWith('/'));
        r->setTitle(token.endsWith('/') ? token.chopped(1) : token);
        if (!r->isFolder())
            r->setContent("text " + token);
        r->setOrder(order++);
    }
}

QStringList drawnRows(const QListView &list)
{
    QStringList rows;
    const QAbstractItemModel &m = *list.model();
    for (int i = 0; i < m.rowCount(); ++i)
        rows.append(m.index(i, 0).data().toString());
    return rows;
}

} // namespace

class TestSnippetMenuView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowsFollowTheModel();
    void followsTheStore();
    void sharedSearchFollowsTheStore();
    void typedCharacterKeepsTyping();
    void returnOrSpaceInSearchPastes_data();
    void returnOrSpaceInSearchPastes();
    void searchFieldStaysWhole_data();
    void searchFieldStaysWhole();
    void clickOnFolderHeaderToggles();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PersistenceController> m_store;
    MenuControls m_controls;
    MemoryPasteboard m_pasteboard;
};

// A desktop whose icon theme has no folder (and no emoji font).
void TestSnippetMenuView::initTestCase()
{
    QIcon::setThemeSearchPaths({});
    QIcon::setFallbackSearchPaths({});
    QIcon::setFallbackThemeName(QStringLiteral("none"));
    QIcon::setThemeName(QStringLiteral("none"));
}

void TestSnippetMenuView::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<PersistenceController>(m_dir->path());
    fillLibrary(m_store->viewContext());
    for (const auto &key : MenuControls::keys())
        m_controls.set(key, false);
    m_pasteboard.clearContents();
}

void TestSnippetMenuView::cleanup()
{
    m_store.reset();
    m_dir.reset();
}

void TestSnippetMenuView::rowsFollowTheModel()
{
    SnippetMenuView view(m_controls, m_store->viewContext(), m_pasteboard, std::nullopt);
    view.show();
    QCOMPARE(view.searchField()->placeholderText(), "Search");
    // A folder row is its title beside a folder icon (the emoji is a box without an emoji font).
    QCOMPARE(drawnRows(*view.list()), QStringList({"A", "F", "G"}));
    const QAbstractItemModel &rows = *view.list()->model();
    QVERIFY(!rows.index(1, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16).isNull());
    QVERIFY(rows.index(0, 0).data(Qt::DecorationRole).isNull());
    QVERIFY(view.width() >= SnippetMenuView::minimumWidth);

    view.model().toggleOpen(view.model().tree().at(1));
    QCOMPARE(drawnRows(*view.list()), QStringList({"A", "F", "B", "C", "G"}));
    const QModelIndex b = view.list()->model()->index(2, 0);
    QCOMPARE(b.data(Qt::ToolTipRole).toString(), "text B");
    QVERIFY(view.list()->model()->index(1, 0).data(Qt::ToolTipRole).isNull());

    QTest::keyClicks(view.searchField(), "c");
    QCOMPARE(view.model().searchText(), "c");
    QCOMPARE(drawnRows(*view.list()), QStringList({"C"}));
    QVERIFY(view.model().isSelected());
    QVERIFY(m_controls.isGiven());
}

void TestSnippetMenuView::followsTheStore()
{
    SnippetMenuView view(m_controls, m_store->viewContext(), m_pasteboard, std::nullopt);
    view.show();
    const SnippetPtr e = m_store->viewContext().insertSnippet();
    e->setTitle("E");
    e->setOrder(-1);
    QTRY_COMPARE(drawnRows(*view.list()).value(0), "E");
    QSignalSpy rebuilt(&view.model(), &SnippetMenuModel::treeChanged);
    e->setTitle("Eve"); // the live query reports it from the event loop
    QTRY_VERIFY(!rebuilt.isEmpty());
    view.model().setSearchText("eve");
    QCOMPARE(drawnRows(*view.list()), QStringList({"Eve"}));
}

// The program builds one search for the library after the start and keeps it up to date from a
// live query; a record changed while no menu was open is found by its new text at the next
// opening, and no longer by its old one.
void TestSnippetMenuView::sharedSearchFollowsTheStore()
{
    ObjectContext &context = m_store->viewContext();
    SnippetMenuCache shared;
    LiveQuery library(context, Entity::Snippet);
    connect(&library, &LiveQuery::changed, this, [&] { shared.update(library.snippets()); });
    shared.update(library.snippets());
    {
        SnippetMenuView opened(m_controls, context, m_pasteboard, std::nullopt, &shared);
        opened.model().setSearchText("text c");
        QCOMPARE(drawnRows(*opened.list()), QStringList({"C"}));
    }

    const QList<SnippetPtr> records = library.snippets();
    const auto c = std::find_if(records.cbegin(), records.cend(), [](const SnippetPtr &r) { return r->title() == "C"; });
    QVERIFY(c != records.cend());
    QSignalSpy changed(&library, &LiveQuery::changed);
    (*c)->setContent(QStringLiteral("Quince jam"));
    QVERIFY(changed.wait());

    SnippetMenuView view(m_controls, context, m_pasteboard, std::nullopt, &shared);
    view.show();
    view.model().setSearchText(QStringLiteral("quince"));
    QCOMPARE(drawnRows(*view.list()), QStringList({"C"}));
    view.model().setSearchText(QStringLiteral("text c"));
    QCOMPARE(drawnRows(*view.list()), QStringList());
}

// The root opened the tree for a typed "x": the search holds it, the first match is selected,
// and the next characters go on into the field.
void TestSnippetMenuView::typedCharacterKeepsTyping()
{
    QWidget window;
    auto *view = new SnippetMenuView(m_controls, m_store->viewContext(), m_pasteboard, QStringLiteral("t"), nullptr, &window);
    m_controls.set(MenuControls::give, true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(view->searchField()->text(), "t");
    QCOMPARE(drawnRows(*view->list()), QStringList({"A", "B", "C", "D"}));
    QCOMPARE(view->model().isSelected()->snippet->title(), "A");
    QTRY_VERIFY(view->searchField()->hasFocus());
    QTest::keyClicks(view->searchField(), "extc");
    QCOMPARE(view->searchField()->text(), "textc");
    QCOMPARE(drawnRows(*view->list()), QStringList());
}

// A space is the menu's select key, never a search character.
void TestSnippetMenuView::returnOrSpaceInSearchPastes_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void TestSnippetMenuView::returnOrSpaceInSearchPastes()
{
    QFETCH(int, key);
    SnippetMenuView view(m_controls, m_store->viewContext(), m_pasteboard, std::nullopt);
    QSignalSpy pasted(&view, &SnippetMenuView::doPaste);
    view.show();
    QTest::keyClicks(view.searchField(), "d");
    QTest::keyClick(view.searchField(), Qt::Key(key));
    QCOMPARE(view.searchField()->text(), "d");
    QCOMPARE(pasted.count(), 1);
    QCOMPARE(m_pasteboard.string(), std::optional<QString>("text D"));
}

// With no row to show, the view is the search field alone, whole, at its own size.
void TestSnippetMenuView::searchFieldStaysWhole_data()
{
    QTest::addColumn<bool>("emptyLibrary");
    QTest::addColumn<QString>("search");
    QTest::newRow("search without a match") << false << "zzz";
    QTest::newRow("empty library") << true << "";
}

void TestSnippetMenuView::searchFieldStaysWhole()
{
    QFETCH(bool, emptyLibrary);
    QFETCH(QString, search);
    QTemporaryDir emptyDir;
    PersistenceController empty(emptyDir.path());
    QWidget window;
    auto *view = new SnippetMenuView(m_controls, (emptyLibrary ? empty : *m_store).viewContext(), m_pasteboard,
                                     std::nullopt, nullptr, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::keyClicks(view->searchField(), search);
    view->resize(view->sizeHint());
    QApplication::processEvents();
    const QRect field = view->searchField()->geometry();
    QCOMPARE(field.height(), 20);
    QVERIFY(view->rect().contains(field));
    const QListView &list = *view->list();
    QVERIFY2(!list.isVisible() || !list.geometry().intersects(field), "the list covers the search field");
}

void TestSnippetMenuView::clickOnFolderHeaderToggles()
{
    SnippetMenuView view(m_controls, m_store->viewContext(), m_pasteboard, std::nullopt);
    view.resize(320, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QListView &list = *view.list();
    const QPoint g = list.visualRect(list.model()->index(2, 0)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, g);
    QCOMPARE(drawnRows(list).size(), 4);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, g);
    QCOMPARE(drawnRows(list).size(), 3);
    QVERIFY(!m_pasteboard.string());
}

QTEST_MAIN(TestSnippetMenuView)
#include "tst_SnippetMenuView.moc"
