#include "editor/LibraryFixture.h"
#include "editor/SnippetDetailModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrova;
using test::LibraryFixture;
using Field = SnippetDetailModel::Field;

class SnippetDetailModelTest : public QObject
{
    Q_OBJECT
private slots:
    void missingTextsBecomeEmpty();
    void initialFocus_data();
    void initialFocus();
    void everyChangeSaves();
    void failedSaveKeepsTextAndRetries();
};

void SnippetDetailModelTest::missingTextsBecomeEmpty()
{
    LibraryFixture library(QStringLiteral("A F"));
    const SnippetPtr a = library.record(QStringLiteral("A"));
    a->setTitle(std::nullopt);
    SnippetDetailModel snippet(library.context(), a);
    QCOMPARE(a->title(), QString());
    QCOMPARE(a->content(), QString());
    SnippetDetailModel folder(library.context(), library.record(QStringLiteral("F")));
    QVERIFY(!library.record(QStringLiteral("F"))->content()); // a folder has no content to edit
    QVERIFY(library.context().save() == std::nullopt);
    QCOMPARE(a->content(), QString());
}

void SnippetDetailModelTest::initialFocus_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<Field>("expected");

    QTest::newRow("new snippet") << "New Snippet" << false << Field::contentField;
    QTest::newRow("snippet without title") << "" << false << Field::titleField;
    QTest::newRow("new folder") << "Folder" << true << Field::titleField;
}

void SnippetDetailModelTest::initialFocus()
{
    QFETCH(QString, title);
    QFETCH(bool, folder);
    QFETCH(Field, expected);
    LibraryFixture library(QStringLiteral("A"));
    const SnippetPtr a = library.record(QStringLiteral("A"));
    a->setTitle(title);
    a->setIsFolder(folder);
    QCOMPARE(SnippetDetailModel(library.context(), a).initialFocus(), expected);
}

void SnippetDetailModelTest::everyChangeSaves()
{
    LibraryFixture library(QStringLiteral("A=hello"));
    SnippetDetailModel detail(library.context(), library.record(QStringLiteral("A")));
    detail.setContent(QStringLiteral("hello!"));
    QVERIFY(!library.context().hasChanges());
    detail.setTitle(QStringLiteral("Greeting"));
    QVERIFY(!library.context().hasChanges());

    PersistenceController reopened(library.store.directory(), stderr);
    const QList<SnippetPtr> stored = reopened.viewContext().fetchSnippets().valueOr({});
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0]->title(), QStringLiteral("Greeting"));
    QCOMPARE(stored[0]->content(), QStringLiteral("hello!"));
}

void SnippetDetailModelTest::failedSaveKeepsTextAndRetries()
{
    LibraryFixture library(QStringLiteral("A B"));
    const SnippetPtr a = library.record(QStringLiteral("A"));
    SnippetDetailModel detail(library.context(), a);
    library.record(QStringLiteral("B"))->setOrder(40000); // the store refuses it: saves fail
    QSignalSpy reported(&detail, &SnippetDetailModel::saveFailureChanged);
    detail.setContent(QStringLiteral("typed"));
    QVERIFY(detail.saveFailure());
    QCOMPARE(a->content(), QStringLiteral("typed"));
    detail.setContent(QStringLiteral("typed more"));
    QCOMPARE(reported.count(), 1);

    library.record(QStringLiteral("B"))->setOrder(1);
    detail.setContent(QStringLiteral("typed more."));
    QVERIFY(!detail.saveFailure());
    QCOMPARE(reported.count(), 2);
    QVERIFY(!library.context().hasChanges());
}

QTEST_MAIN(SnippetDetailModelTest)
#include "tst_SnippetDetailModel.moc"
