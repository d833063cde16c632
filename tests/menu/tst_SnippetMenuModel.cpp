#include "menu/SnippetMenuModel.h"
#include "platform/MemoryPasteboard.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrova;

namespace {

// A library written as tokens in `order`: "A" is a snippet titled A with the content "text A",
// "F/" a folder titled F, "A:" a snippet titled A without content, "~" a snippet with neither
// title nor content.
QList<SnippetPtr> library(const QString &tokens)
{
    QList<SnippetPtr> records;
    for (const QString &token : tokens.split(' ', Qt::SkipEmptyParts)) {
        auto r = std::make_shared<Snippet>();
        r->setId(QUuid::createUuid());
        if (token.endsWith('/')) {
            r->setIsFolder(true);
            r->setTitle(token.chopped(1));
        } else if (token.endsWith(':')) {
            r->setTitle(token.chopped(1));
        } else if (token != "~") {
            r->setTitle(token);
            r->setContent("text " + token);
        }
        r->setOrder(int(records.size()));
        records.append(r);
    }
    return records;
}

QString titleOf(const SnippetNode &node)
{
    return node.snippet->title().value_or("~");
}

QString describeTree(const QList<SnippetNode> &nodes)
{
    QStringList parts;
    for (const SnippetNode &node : nodes) {
        QString part = titleOf(node);
        if (node.list)
            part += '(' + describeTree(*node.list) + ')';
        parts.append(part);
    }
    return parts.join(' ');
}

QString describeRows(const QList<SnippetNode> &nodes)
{
    QStringList parts;
    for (const SnippetNode &node : nodes)
        parts.append(titleOf(node));
    return parts.join(' ');
}

struct Fixture
{
    explicit Fixture(const QString &tokens, std::optional<QString> passedSearch = std::nullopt)
        : model(controls, pasteboard, std::move(passedSearch))
        , pastes(&model, &SnippetMenuModel::doPaste)
    {
        model.setItems(library(tokens));
    }

    // The first drawn row whose record has this title.
    SnippetNode row(const QString &title) const
    {
        for (const SnippetMenuRow &r : model.rows()) {
            if (titleOf(*r.node) == title)
                return *r.node;
        }
        qFatal("no row %s", qPrintable(title));
    }

    void run(const QString &step)
    {
        const QString verb = step.section(':', 0, 0);
        const QString arg = step.section(':', 1);
        if (verb == "search")
            model.setSearchText(arg);
        else if (verb == "give")
            controls.set(MenuControls::give, true);
        else if (verb == "take")
            controls.set(MenuControls::give, false);
        else if (verb == "up" || verb == "down" || verb == "select" || verb == "right")
            controls.set(verb, true); // the root raises a flag while the list has the keyboard
        else if (verb == "hover")
            model.pointerEntered(row(arg));
        else if (verb == "click" && row(arg).list)
            model.folderClicked(row(arg));
        else if (verb == "click")
            model.snippetClicked(row(arg));
        else if (verb == "return")
            model.searchSubmitted();
        else if (verb == "show")
            model.cameOnScreen();
        else if (verb == "drop") { // the store removed a record under the open menu
            auto items = model.items();
            items.removeIf([&](const SnippetPtr &r) { return r->title() == arg; });
            model.setItems(items);
        } else
            QFAIL(qPrintable("unknown step " + step));
    }

    QString state() const
    {
        QStringList raised;
        for (const auto &key : MenuControls::keys()) {
            if (controls.value(key))
                raised.append(key);
        }
        const auto &selected = model.isSelected();
        return QStringLiteral("sel:%1 ctl:%2 pasted:%3x%4")
            .arg(selected ? titleOf(*selected) : "-", raised.join(','),
                 pasteboard.string() ? "'" + *pasteboard.string() + "'" : "-")
            .arg(pastes.count());
    }

    MenuControls controls;
    MemoryPasteboard pasteboard;
    SnippetMenuModel model;
    QSignalSpy pastes;
};

const QString letters = "A F/ B C G/ D";

} // namespace

class TestSnippetMenuModel : public QObject
{
    Q_OBJECT
private slots:
    void script_data();
    void script();
    void oddSearches_data();
    void oddSearches();
    void keysWhileRootHasKeyboardDoNothing();
    void hostMayDeleteOnPaste();
    void sharedSearchUpdatedElsewhere();
    void sharedTreeFollowsFolderFlags();
};

void TestSnippetMenuModel::script_data()
{
    QTest::addColumn<QString>("tokens");
    QTest::addColumn<QString>("passedSearch");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QString>("visible");
    QTest::addColumn<QString>("state");

    const QString none = "sel:- ctl: pasted:-x0";

    QTest::newRow("folders own the snippets after them")
        << letters << "" << "" << "A F(B C) G(D)" << "A F G" << none;
    QTest::newRow("an open folder's members join the visible order")
        << letters << "" << "click:F" << "A F(B C) G(D)" << "A F B C G" << none;
    QTest::newRow("a click on an open folder closes it")
        << letters << "" << "click:F click:G click:F" << "A F(B C) G(D)" << "A F G D" << none;
    QTest::newRow("a search matching one member lists it alone")
        << letters << "" << "search:c" << "C" << "C" << "sel:C ctl:give pasted:-x0";
    QTest::newRow("a matching member of a matching folder is listed twice")
        << "A Fc/ B C G/ D" << "" << "search:c click:Fc" << "C Fc(B C)" << "C Fc B C" << "sel:C ctl:give pasted:-x0";
    QTest::newRow("snippets of a folder that doesn't match join no other folder")
        << "A F/ B q Gq/ D" << "" << "search:q" << "q Gq(D)" << "q Gq" << "sel:q ctl:give pasted:-x0";
    QTest::newRow("clearing the search brings the tree back and selects its first row")
        << letters << "" << "search:c search:" << "A F(B C) G(D)" << "A F G" << "sel:A ctl:give pasted:-x0";
    QTest::newRow("a search matching nothing selects none")
        << letters << "" << "search:c search:zz" << "" << "" << "sel:- ctl:give pasted:-x0";
    QTest::newRow("the character typed at the root becomes the search")
        << letters << "x" << "give show" << "A B C D" << "A B C D" << "sel:A ctl:give pasted:-x0";
    QTest::newRow("then Down selects the second row")
        << letters << "x" << "give show down" << "A B C D" << "A B C D" << "sel:B ctl:give pasted:-x0";
    QTest::newRow("coming on screen without the keyboard selects nothing")
        << letters << "" << "show" << "A F(B C) G(D)" << "A F G" << none;
    QTest::newRow("coming on screen with the keyboard selects the first row")
        << letters << "" << "give show" << "A F(B C) G(D)" << "A F G" << "sel:A ctl:give pasted:-x0";
    QTest::newRow("Down on the last visible row wraps to the first")
        << letters << "" << "give down down down" << "A F(B C) G(D)" << "A F G" << "sel:A ctl:give pasted:-x0";
    QTest::newRow("Up on the first row wraps to the last")
        << letters << "" << "give up" << "A F(B C) G(D)" << "A F G" << "sel:G ctl:give pasted:-x0";
    QTest::newRow("Down walks into an open folder")
        << letters << "" << "click:F give down down down" << "A F(B C) G(D)" << "A F B C G" << "sel:C ctl:give pasted:-x0";
    QTest::newRow("select on a closed folder opens it")
        << letters << "" << "give down select" << "A F(B C) G(D)" << "A F B C G" << "sel:F ctl:give pasted:-x0";
    QTest::newRow("select again closes it")
        << letters << "" << "give down select select" << "A F(B C) G(D)" << "A F G" << "sel:F ctl:give pasted:-x0";
    QTest::newRow("right toggles a folder too")
        << letters << "" << "give down right" << "A F(B C) G(D)" << "A F B C G" << "sel:F ctl:give pasted:-x0";
    QTest::newRow("right on a snippet shows nothing new")
        << letters << "" << "give right" << "A F(B C) G(D)" << "A F G" << "sel:A ctl:give pasted:-x0";
    QTest::newRow("hovering a folder only selects it and takes the keyboard")
        << letters << "" << "hover:F" << "A F(B C) G(D)" << "A F G" << "sel:F ctl:give pasted:-x0";
    QTest::newRow("select on a snippet pastes its content")
        << letters << "" << "give select" << "A F(B C) G(D)" << "A F G" << "sel:A ctl:give pasted:'text A'x1";
    QTest::newRow("a click on a member pastes it")
        << letters << "" << "click:F click:C" << "A F(B C) G(D)" << "A F B C G" << "sel:- ctl: pasted:'text C'x1";
    QTest::newRow("a snippet without content pastes the empty text")
        << "A: F/" << "" << "give select" << "A F()" << "A F" << "sel:A ctl:give pasted:''x1";
    QTest::newRow("a record without title or content matches no search")
        << "~ A" << "" << "search:text" << "A" << "A" << "sel:A ctl:give pasted:-x0";
    QTest::newRow("Return in the search field pastes the first match")
        << letters << "" << "search:b return" << "B" << "B" << "sel:B ctl:give pasted:'text B'x1";
    QTest::newRow("Return without the keyboard waits for it")
        << letters << "" << "search:b take return" << "B" << "B" << "sel:B ctl:select pasted:-x0";
    QTest::newRow("and acts once the keyboard comes")
        << letters << "" << "search:b take return give" << "B" << "B" << "sel:B ctl:give pasted:'text B'x1";
    QTest::newRow("an empty library: every key leaves the selection none")
        << "" << "" << "give up down select right" << "" << "" << "sel:- ctl:give pasted:-x0";
    QTest::newRow("an open folder whose members changed stays open with its new members")
        << letters << "" << "click:F drop:C" << "A F(B) G(D)" << "A F B G" << none;
    QTest::newRow("a selection that left the visible order counts as none")
        << letters << "" << "click:F hover:F drop:C down" << "A F(B) G(D)" << "A F B G" << "sel:A ctl:give pasted:-x0";
    QTest::newRow("a selected snippet outlives a store change")
        << letters << "" << "click:F hover:B drop:C down" << "A F(B) G(D)" << "A F B G" << "sel:G ctl:give pasted:-x0";
}

void TestSnippetMenuModel::script()
{
    QFETCH(QString, tokens);
    QFETCH(QString, passedSearch);
    QFETCH(QString, steps);
    QFETCH(QString, tree);
    QFETCH(QString, visible);
    QFETCH(QString, state);

    Fixture f(tokens, passedSearch.isEmpty() ? std::nullopt : std::optional(passedSearch));
    for (const QString &step : steps.split(' ', Qt::SkipEmptyParts))
        f.run(step);

    QCOMPARE(describeTree(f.model.tree()), tree);
    QCOMPARE(describeRows(f.model.visibleOrder()), visible);
    QCOMPARE(f.state(), state);
}

void TestSnippetMenuModel::oddSearches_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("tree");

    QTest::newRow("regular-expression characters are plain text") << ".*" << "regex";
    QTest::newRow("an unbalanced bracket") << "[(" << "";
    QTest::newRow("emoji") << QStringLiteral("🚀") << "rocket";
    QTest::newRow("only spaces") << "   " << "spaces";
    QTest::newRow("a lone combining mark matches like an empty folded text")
        << QStringLiteral("\u0301") << "regex rocket spaces Cafe";
    QTest::newRow("diacritics and case fold away") << QStringLiteral("CAFÉ") << "Cafe";
}

void TestSnippetMenuModel::oddSearches()
{
    QFETCH(QString, search);
    QFETCH(QString, tree);

    Fixture f("");
    QList<SnippetPtr> items;
    for (const auto &[title, content] : QList<std::pair<QString, QString>>{
             {"regex", "a.*b"}, {"rocket", QStringLiteral("ship 🚀")}, {"spaces", "a   b"}, {"Cafe", "au lait"}}) {
        auto r = std::make_shared<Snippet>();
        r->setTitle(title);
        r->setContent(content);
        items.append(r);
    }
    f.model.setItems(items);
    f.model.setSearchText(search);
    QCOMPARE(describeTree(f.model.tree()), tree);
}

void TestSnippetMenuModel::keysWhileRootHasKeyboardDoNothing()
{
    Fixture f(letters);
    f.run("right");
    f.run("down");
    QCOMPARE(f.state(), "sel:- ctl:down,right pasted:-x0");
    QCOMPARE(describeRows(f.model.visibleOrder()), "A F G");
}

// The root closes the menu from doPaste(); a host that deletes the list there must be safe.
void TestSnippetMenuModel::hostMayDeleteOnPaste()
{
    MenuControls controls;
    MemoryPasteboard pasteboard;
    auto *model = new SnippetMenuModel(controls, pasteboard, std::nullopt);
    model->setItems(library(letters));
    connect(model, &SnippetMenuModel::doPaste, model, [&] {
        controls.set(MenuControls::give, false);
        delete model;
    });
    controls.set(MenuControls::give, true);
    controls.set(MenuControls::select, true);
    QCOMPARE(pasteboard.string(), std::optional<QString>("text A"));
    QVERIFY(!controls.value(MenuControls::select));
}

// The program keeps one search and tree for the whole library and updates them as the store
// changes; an open list whose records are not (yet) those still finds among its own.
void TestSnippetMenuModel::sharedSearchUpdatedElsewhere()
{
    MenuControls controls;
    MemoryPasteboard pasteboard;
    const QList<SnippetPtr> records = library(letters);
    SnippetMenuModel alone(controls, pasteboard, std::nullopt);
    alone.setItems(records);
    alone.setSearchText("text D");
    QVERIFY(!alone.tree().isEmpty());

    SnippetMenuCache shared;
    SnippetMenuModel model(controls, pasteboard, std::nullopt, &shared);
    model.setItems(records);
    shared.update(library("X Y"));
    model.setSearchText("text D");
    QCOMPARE(describeTree(model.tree()), describeTree(alone.tree()));
}

// The shared tree is kept while the records stay the same ones in the same order, but a record
// that became a folder (or stopped being one) regroups the tree at the next opening.
void TestSnippetMenuModel::sharedTreeFollowsFolderFlags()
{
    MenuControls controls;
    MemoryPasteboard pasteboard;
    const QList<SnippetPtr> records = library("A F/ B C");
    SnippetMenuCache shared;
    shared.update(records);
    records[2]->setIsFolder(true);
    shared.update(records);
    SnippetMenuModel model(controls, pasteboard, std::nullopt, &shared);
    model.setItems(records);
    QCOMPARE(describeTree(model.tree()), "A F() B(C)");
    records[2]->setIsFolder(false);
    SnippetMenuModel next(controls, pasteboard, std::nullopt, &shared);
    next.setItems(records);
    QCOMPARE(describeTree(next.tree()), "A F(B C)");
}

QTEST_GUILESS_MAIN(TestSnippetMenuModel)
#include "tst_SnippetMenuModel.moc"
