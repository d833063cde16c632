#include "editor/AddSnippet.h"
#include "editor/AddSnippetModel.h"
#include "model/LiveQuery.h"
#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "platform/MemoryPasteboard.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;

namespace {

// A library written as text: "F" a folder, "s" a snippet, each with its order, e.g. "s0 F1 s2".
struct Item
{
    bool folder;
    int order;
};

QList<Item> parse(const QString &text)
{
    QList<Item> items;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        items << Item{word.startsWith(QLatin1Char('F')), word.mid(1).toInt()};
    return items;
}

// The library after the change, as the same text, with the new records marked "*".
QString describe(const QList<SnippetPtr> &library)
{
    QStringList words;
    for (const SnippetPtr &record : library) {
        const bool added = record->title() == QStringLiteral("new") || record->title() == QStringLiteral("folder");
        words << (record->isFolder() ? QStringLiteral("F") : QStringLiteral("s")) + QString::number(record->orderValue())
                     + (added ? QStringLiteral("*") : QString());
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

class TestAddSnippet : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PersistenceController> m_store;
    MemoryPasteboard m_pasteboard;

    ObjectContext &context() { return m_store->viewContext(); }

    void fill(const QString &layout)
    {
        int n = 0;
        for (const Item &item : parse(layout)) {
            SnippetPtr record = context().insertSnippet();
            record->setId(QUuid::createUuid());
            record->setIsFolder(item.folder);
            record->setOrder(item.order);
            record->setTitle(QStringLiteral("old %1").arg(n++));
        }
        QVERIFY(!context().save());
    }

    QList<SnippetPtr> library() { return context().fetchSnippets().value(); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>(test::testRoot() + QStringLiteral("/store-XXXXXX"));
        m_store = std::make_unique<PersistenceController>(m_dir->path());
        m_pasteboard.setExternal(std::nullopt);
    }

    void orderRules_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("selectedFolder");
        QTest::addColumn<QString>("after");
        QTest::newRow("empty library, new folder") << "" << int(createNewFolder) << "F1* s2*";
        QTest::newRow("empty library, None") << "" << int(noFolder) << "s0*";
        QTest::newRow("None moves everything up") << "s0 F1 s2" << int(noFolder) << "s0* s1 F2 s3";
        QTest::newRow("folder of order 4") << "s0 F1 s2 s3 F4 s5 F6" << 4 << "s0 F1 s2 s3 F4 s5* s6 F7";
        QTest::newRow("new folder goes last") << "s0 F1 s2" << int(createNewFolder) << "s0 F1 s2 F3* s4*";
        QTest::newRow("None at the limit renumbers first") << "s5 F32000 s32767" << int(noFolder) << "s0* s1 F2 s3";
        QTest::newRow("folder at the limit renumbers first")
            << "s10 F32766 s32767" << 32766 << "s0 F1 s2* s3";
        QTest::newRow("folder past which nothing moves") << "s10 F32765 s32766" << 32765 << "s10 F32765 s32766* s32767";
        QTest::newRow("new folder at the limit renumbers first")
            << "s0 F40 s32766" << int(createNewFolder) << "s0 F1 s2 F3* s4*";
        QTest::newRow("new folder just fits") << "s0 F40 s32765" << int(createNewFolder)
                                              << "s0 F40 s32765 F32766* s32767*";
    }

    void orderRules()
    {
        QFETCH(QString, before);
        QFETCH(int, selectedFolder);
        QFETCH(QString, after);
        fill(before);
        NewSnippet fields{QStringLiteral("new"), QStringLiteral("text"), QStringLiteral("folder"), qint16(selectedFolder)};
        const SnippetPtr added = addNewSnippet(context(), library(), fields);
        QCOMPARE(added->content(), QStringLiteral("text"));
        QVERIFY(!added->isFolder());
        QVERIFY(added->id());
        QVERIFY(added->timestamp());
        QVERIFY(!context().save()); // in range: the store takes it
        QCOMPARE(describe(library()), after);
    }

    void folderChoices()
    {
        fill(QStringLiteral("s0 F1 s2 F3"));
        library().at(3)->setTitle(std::nullopt); // a folder without title shows an empty entry
        LiveQuery items(context(), Entity::Snippet);
        AddSnippetModel model(context(), items, false, &m_pasteboard, {});
        const QList<AddSnippetModel::FolderChoice> expected{{QStringLiteral("None"), -1},
                                                            {QStringLiteral("old 1"), 1},
                                                            {QString(), 3},
                                                            {QStringLiteral("Create new folder..."), -10}};
        QCOMPARE(model.folderChoices(), expected);
        QVERIFY(!model.showsNewFolderName());
        model.setSelectedFolder(createNewFolder);
        QVERIFY(model.showsNewFolderName());
        model.setSelectedFolder(1);
        QVERIFY(!model.showsNewFolderName());
    }

    void nameOfANewFolderIsIgnoredForAnotherChoice()
    {
        fill(QStringLiteral("F0"));
        LiveQuery items(context(), Entity::Snippet);
        AddSnippetModel model(context(), items, false, &m_pasteboard, {});
        model.fields.newFolder = QStringLiteral("typed, then left");
        model.setSelectedFolder(createNewFolder);
        model.setSelectedFolder(0);
        model.add();
        QCOMPARE(describe(library()), QStringLiteral("F0 s1"));
    }

    void copyVariant_data()
    {
        QTest::addColumn<bool>("doCopy");
        QTest::addColumn<std::optional<QString>>("clipboard");
        QTest::addColumn<QString>("content");
        QTest::newRow("copy with text") << true << std::optional<QString>(QStringLiteral("copied ✓")) << "copied ✓";
        QTest::newRow("copy, clipboard without text") << true << std::optional<QString>() << "";
        QTest::newRow("plain form ignores the clipboard") << false << std::optional<QString>(QStringLiteral("x")) << "";
    }

    void copyVariant()
    {
        QFETCH(bool, doCopy);
        QFETCH(std::optional<QString>, clipboard);
        QFETCH(QString, content);
        m_pasteboard.setExternal(clipboard);
        LiveQuery items(context(), Entity::Snippet);
        AddSnippet form({}, context(), items, doCopy, &m_pasteboard);
        auto *editor = form.findChild<QPlainTextEdit *>(QStringLiteral("content"));
        QCOMPARE(editor->toPlainText(), QString()); // read when it comes on screen, not before
        form.show();
        QCOMPARE(editor->toPlainText(), content);
        QCOMPARE(form.model().fields.text, content);
    }

    void cancelChangesNothing()
    {
        fill(QStringLiteral("s0 F1"));
        int dismissed = 0;
        AddSnippet form(AddSnippetEnvironment{&context(), &m_pasteboard, [&] { ++dismissed; }});
        form.show();
        QTest::keyClicks(form.findChild<QLineEdit *>(QStringLiteral("title")), QStringLiteral("typed"));
        QTest::keyClicks(form.findChild<QPlainTextEdit *>(QStringLiteral("content")), QStringLiteral("more"));
        for (QPushButton *button : form.findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Cancel"))
                button->click();
        }
        QCOMPARE(dismissed, 1);
        QVERIFY(!context().hasChanges());
        QCOMPARE(describe(library()), QStringLiteral("s0 F1"));
    }

    void formAddsWhatWasTypedAndCloses()
    {
        fill(QStringLiteral("s0 F1 s2"));
        int dismissed = 0;
        AddSnippet form(AddSnippetEnvironment{&context(), &m_pasteboard, [&] { ++dismissed; }});
        form.show();
        QCOMPARE(form.width(), 400);
        QCOMPARE(form.height(), form.sizeHint().height()); // no empty space under the buttons
        const int closedHeight = form.height();
        auto *folder = form.findChild<QComboBox *>(QStringLiteral("folder"));
        auto *newFolder = form.findChild<QLineEdit *>(QStringLiteral("newFolder"));
        QCOMPARE(folder->count(), 3);
        QVERIFY(!newFolder->isVisible());
        folder->setCurrentIndex(2);
        emit folder->activated(2);
        QVERIFY(newFolder->isVisible());
        QVERIFY(form.height() > closedHeight); // room for the name field
        newFolder->setText(QStringLiteral("Ordner Ω"));
        QTest::keyClicks(form.findChild<QLineEdit *>(QStringLiteral("title")), QStringLiteral("new"));
        for (QPushButton *button : form.findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Add Snippet"))
                button->click();
        }
        QCOMPARE(dismissed, 1);
        QVERIFY(!context().hasChanges()); // saved
        const auto records = library();
        QCOMPARE(records.at(3)->title(), QStringLiteral("Ordner Ω"));
        QCOMPARE(records.at(4)->title(), QStringLiteral("new"));
        QCOMPARE(records.at(4)->content(), QString()); // an empty content is accepted
        // The picker follows the library: the new folder is offered now.
        QTRY_COMPARE(folder->count(), 4);
    }

    void windowOpenerMakesANewWindowEachTime()
    {
        m_pasteboard.setExternal(QStringLiteral("from the front application"));
        QWidget *first = openAddSnippetWindow(true, context(), &m_pasteboard);
        QWidget *second = openAddSnippetWindow(false, context(), &m_pasteboard);
        QVERIFY(first != second);
        QCOMPARE(first->windowTitle(), QStringLiteral("Add Snippet"));
        QCOMPARE(second->windowTitle(), QStringLiteral("Add Snippet"));
        QVERIFY(first->isVisible() && second->isVisible());
        QCOMPARE(first->findChild<AddSnippet *>()->model().fields.text, QStringLiteral("from the front application"));
        QCOMPARE(second->findChild<AddSnippet *>()->model().fields.text, QString());

        QPointer<QWidget> closing(first);
        first->findChild<AddSnippet *>()->model().cancel();
        QVERIFY(!first->isVisible());
        QTRY_VERIFY(closing.isNull()); // the window goes away with its form
        delete second;
    }
};

QTEST_MAIN(TestAddSnippet)
#include "tst_AddSnippet.moc"
