#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "model/Sqlite.h"
#include "model/Trash.h"
#include "model/sync/ContainerMirror.h"
#include "model/sync/MemoryTransport.h"
#include "model/sync/SqliteSyncStateStore.h"
#include "model/sync/StoreLocalReplica.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTest>
#include <QUuid>

#include <memory>

using namespace kestrova;
using namespace kestrova::sync;

namespace {

// The library as one line per record, in order: "title" or "[folder]".
QStringList shape(ObjectContext &context)
{
    QStringList lines;
    for (const SnippetPtr &snippet : context.fetchSnippets().valueOr({}))
        lines.append(snippet->isFolder() ? QStringLiteral("[%1]").arg(*snippet->title()) : *snippet->title());
    return lines;
}

SnippetPtr named(ObjectContext &context, const QString &title)
{
    for (const SnippetPtr &snippet : context.fetchSnippets().valueOr({}))
        if (snippet->title() == title)
            return snippet;
    return nullptr;
}

// "[A] a1 a2 [B] b1", the folders marked by brackets.
void seed(ObjectContext &context, const QStringList &titles)
{
    for (qsizetype k = 0; k < titles.size(); ++k) {
        SnippetPtr snippet = context.insertSnippet();
        const bool folder = titles[k].startsWith(QLatin1Char('['));
        snippet->setId(QUuid::createUuid());
        snippet->setIsFolder(folder);
        snippet->setTitle(folder ? titles[k].mid(1, titles[k].size() - 2) : titles[k]);
        snippet->setContent(folder ? std::nullopt : std::optional<QString>(titles[k] + QStringLiteral(" text")));
        snippet->setOrder(int(k));
    }
    QVERIFY(!context.save());
}

QList<QUuid> idsOf(ObjectContext &context, const QStringList &titles)
{
    QList<QUuid> ids;
    for (const QString &title : titles) {
        const SnippetPtr snippet = named(context, title);
        ids.append(snippet ? *snippet->id() : QUuid::createUuid());
    }
    return ids;
}

QString made(const QString &directory)
{
    QDir().mkpath(directory);
    return directory;
}

// One device of a shared target: its own store directory, mirrored through the real store.
struct Device
{
    Device(const QString &directory, SyncTransport &target, const QString &device)
        : controller(made(directory))
        , local(controller, Entity::Snippet)
    {
        controller.setDeviceIdentifier(device);
        state = std::make_unique<SqliteSyncStateStore>(*local.connection().value());
        mirror = std::make_unique<ContainerMirror>(Entity::Snippet, local, *state, target, device);
    }

    void sync()
    {
        const ContainerMirror::Report report = mirror->runCycle();
        QVERIFY2(report.ok, qPrintable(report.error));
    }
    // What the store holds now, as a fresh context reads it.
    QStringList stored()
    {
        std::unique_ptr<ObjectContext> context = controller.newBackgroundContext();
        return shape(*context);
    }

    PersistenceController controller;
    StoreLocalReplica local;
    std::unique_ptr<SqliteSyncStateStore> state;
    std::unique_ptr<ContainerMirror> mirror;
};

} // namespace

class TrashTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_root = test::testRoot() + QStringLiteral("/") + QString::fromLatin1(QTest::currentTestFunction())
                 + QStringLiteral("/") + QString::fromLatin1(QTest::currentDataTag());
        QDir(m_root).removeRecursively();
        QVERIFY(QDir().mkpath(m_root));
    }

    void deletedRecordsComeBackWhereTheyWere_data()
    {
        QTest::addColumn<QStringList>("deleted");
        QTest::addColumn<bool>("elsewhere"); // by another context, as a merge from sync deletes
        QTest::addColumn<QStringList>("restored");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{QStringLiteral("[A]"), QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("[B]"),
                              QStringLiteral("b1")};
        QTest::newRow("a snippet") << QStringList{QStringLiteral("a2")} << false << QStringList{QStringLiteral("a2")} << all;
        // Its members followed the folder before, so they are in it again.
        QTest::newRow("a folder") << QStringList{QStringLiteral("B")} << false << QStringList{QStringLiteral("B")} << all;
        QTest::newRow("deleted by another context") << QStringList{QStringLiteral("a1"), QStringLiteral("B")} << true
                                                    << QStringList{QStringLiteral("B"), QStringLiteral("a1")} << all;
        QTest::newRow("one of two")
            << QStringList{QStringLiteral("a1"), QStringLiteral("b1")} << false << QStringList{QStringLiteral("b1")}
            << QStringList{QStringLiteral("[A]"), QStringLiteral("a2"), QStringLiteral("[B]"), QStringLiteral("b1")};
        QTest::newRow("first and last") << QStringList{QStringLiteral("A"), QStringLiteral("b1")} << false
                                        << QStringList{QStringLiteral("b1"), QStringLiteral("A")} << all;
    }

    void deletedRecordsComeBackWhereTheyWere()
    {
        QFETCH(QStringList, deleted);
        QFETCH(bool, elsewhere);
        QFETCH(QStringList, restored);
        QFETCH(QStringList, expected);
        PersistenceController controller(m_root);
        ObjectContext &view = controller.viewContext();
        seed(view, {QStringLiteral("[A]"), QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("[B]"), QStringLiteral("b1")});
        const SnippetPtr before = named(view, restored.first());
        const QVariantList valuesBefore{before->title().value(), before->content().value_or(QString()), before->isFolder()};
        const QList<QUuid> deletedIds = idsOf(view, deleted);
        if (elsewhere) {
            std::unique_ptr<ObjectContext> other = controller.newBackgroundContext();
            QVERIFY(!deleteSnippets(*other, deletedIds));
        } else {
            QVERIFY(!deleteSnippets(view, deletedIds));
        }
        QTRY_COMPARE(view.fetchSnippets().value().size(), 5 - deleted.size());
        QCOMPARE(view.fetchTrash().value().size(), deleted.size());

        QList<QUuid> restoredIds;
        for (const QString &title : restored)
            restoredIds.append(deletedIds.at(deleted.indexOf(title)));
        QVERIFY(!restoreFromTrash(view, restoredIds));
        QCOMPARE(shape(view), expected);
        QCOMPARE(view.fetchTrash().value().size(), deleted.size() - restored.size());
        const SnippetPtr after = named(view, restored.first());
        QCOMPARE(after->id(), before->id());
        QCOMPARE((QVariantList{after->title().value(), after->content().value_or(QString()), after->isFolder()}), valuesBefore);
        // Stored, not only in memory, and numbered 0 … n − 1.
        std::unique_ptr<ObjectContext> fresh = controller.newBackgroundContext();
        QCOMPARE(shape(*fresh), expected);
        const QList<SnippetPtr> library = fresh->fetchSnippets().value();
        for (qsizetype k = 0; k < library.size(); ++k)
            QCOMPARE(library[k]->orderValue(), int(k));
    }

    // Unknown ids, ids restored already, and deletions older than 30 days fail and change nothing.
    void restoreOfWhatIsNotInTheTrashChangesNothing()
    {
        PersistenceController controller(m_root);
        ObjectContext &view = controller.viewContext();
        seed(view, {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        const QList<QUuid> ids = idsOf(view, {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        QVERIFY(!deleteSnippets(view, {ids[0], ids[1]}));
        QVERIFY(deleteSnippets(view, {ids[2], QUuid::createUuid()})); // not in the library: nothing deleted
        QCOMPARE(shape(view), QStringList{QStringLiteral("three")});

        QVERIFY(!restoreFromTrash(view, {ids[1]}));
        QVERIFY(restoreFromTrash(view, {ids[0], ids[1]})); // two is back already
        QVERIFY(restoreFromTrash(view, {ids[0], QUuid::createUuid()}));
        QCOMPARE(shape(view), (QStringList{QStringLiteral("two"), QStringLiteral("three")}));

        {
            auto connection = sqlite::Connection::open(controller.storePath(Entity::Snippet), sqlite::Connection::Mode::ReadWrite);
            QVERIFY(connection);
            const std::string aged = "UPDATE trash SET deletedAt = deletedAt - " + std::to_string(StoreFile::trashKeptMs + 1000);
            QVERIFY(!connection.value()->exec(aged.c_str()));
        }
        QVERIFY(view.fetchTrash().value().isEmpty());
        QVERIFY(restoreFromTrash(view, {ids[0]}));
        QCOMPARE(shape(view), (QStringList{QStringLiteral("two"), QStringLiteral("three")}));
    }

    // A deletion that came through sync lands in the trash; restoring it is the user's act of
    // now, and it wins on every device, the one that deleted included.
    void restoreWinsOverTheRemoteDeletionEverywhere()
    {
        MemoryTransport target;
        Device a(m_root + QStringLiteral("/a"), target, QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001"));
        Device b(m_root + QStringLiteral("/b"), target, QStringLiteral("BBBBBBBB-0000-0000-0000-000000000002"));
        seed(a.controller.viewContext(), {QStringLiteral("[A]"), QStringLiteral("a1"), QStringLiteral("kept")});
        a.sync();
        b.sync();
        const QStringList all{QStringLiteral("[A]"), QStringLiteral("a1"), QStringLiteral("kept")};
        QCOMPARE(b.stored(), all);

        ObjectContext &viewA = a.controller.viewContext();
        const QList<QUuid> gone = idsOf(viewA, {QStringLiteral("A"), QStringLiteral("a1")});
        QVERIFY(!deleteSnippets(viewA, gone));
        a.sync();
        b.sync();
        QCOMPARE(b.stored(), QStringList{QStringLiteral("kept")});

        std::unique_ptr<ObjectContext> onB = b.controller.newBackgroundContext();
        QCOMPARE(onB->fetchTrash().value().size(), 2);
        QVERIFY(!restoreFromTrash(*onB, gone));
        QCOMPARE(b.stored(), all);
        for (int cycle = 0; cycle < 2; ++cycle) {
            b.sync();
            a.sync();
        }
        QCOMPARE(b.stored(), all);
        QCOMPARE(a.stored(), all);
        QVERIFY(b.controller.newBackgroundContext()->fetchTrash().value().isEmpty());
    }

private:
    QString m_root;
};

QTEST_GUILESS_MAIN(TrashTest)
#include "tst_Trash.moc"
