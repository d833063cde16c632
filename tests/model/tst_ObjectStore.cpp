#include "model/LiveQuery.h"
#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "model/SaveAssertions.h"
#include "model/Sqlite.h"
#include "model/StoreFile.h"
#include "model/SortOrder.h"
#include "support/ClipSeed.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;

class ObjectStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void attributesRoundTripExactly();
    void liveQuerySeesUnsavedInsertsAndRemovals();
    void fetchIsSortedWithTiesById();
    void fetchFollowsRankChanges_data();
    void fetchFollowsRankChanges();
    void countWithoutFetching();
    void backgroundSaveReachesViewContext();
    void mergeKeepsUnsavedValuesPerAttribute();
    void lateMergeKeepsNewerSavedValues();
    void mergeRemovesDeletedRecords();
    void outOfRangeSaveFailsAndKeepsContext_data();
    void outOfRangeSaveFailsAndKeepsContext();
    void saveWritesOnlyWhatChangedWithHistory();
    void renumberingIsOneHistoryEntry_data();
    void renumberingIsOneHistoryEntry();
    void versionOneStoresAreMigrated();
    void storesWithLargerPagesKeepEverything_data();
    void ranksMovedTogetherReadBackEverywhere_data();
    void ranksMovedTogetherReadBackEverywhere();
    void versionTwoStoresTakeRanksBeyond16Bits();
    void storesWithLargerPagesKeepEverything();
    void storeLeftMidRewriteOpensAsBefore();
    void refreshCatchesUpWithOtherSaves_data();
    void refreshCatchesUpWithOtherSaves();
    void refreshRefusesWhatItCannotCatchUpWith();
    void thinnedHistoryKeepsEachLastChange();
    void unknownEntityNameIsAnError();

private:
    std::unique_ptr<PersistenceController> reopen();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PersistenceController> m_controller;
};

void ObjectStoreTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>(test::testRoot() + QStringLiteral("/store-XXXXXX"));
    m_controller = std::make_unique<PersistenceController>(m_dir->path());
    m_controller->setDeviceIdentifier(QStringLiteral("DEVICE-A"));
}

void ObjectStoreTest::cleanup()
{
    m_controller.reset();
    m_dir.reset();
}

std::unique_ptr<PersistenceController> ObjectStoreTest::reopen()
{
    m_controller->waitForBackgroundTasks();
    m_controller.reset();
    return std::make_unique<PersistenceController>(m_dir->path());
}

void ObjectStoreTest::attributesRoundTripExactly()
{
    const QUuid id = QUuid::createUuid();
    const QDateTime created = QDateTime::fromMSecsSinceEpoch(1766000000123);
    QString huge = QString::fromUtf16(u"\u00e9\U0001F600\u0000");
    huge = huge.repeated(4 << 20); // 16 Mi code units, NULs included
    {
        ObjectContext &context = m_controller->viewContext();
        auto snippet = context.insertSnippet();
        snippet->setId(id);
        snippet->setTitle(QString());          // present but empty: not the same as absent
        snippet->setContent(huge);
        snippet->setIsFolder(true);
        snippet->setExpanded(true);
        snippet->setOrder(-32768);
        snippet->setTimestamp(created);
        auto clip = context.insertClip();
        clip->setContent(QString::fromUtf16(u"a\u0000b"));
        clip->setPosition(32767);
        clip->setDevice(QStringLiteral("DEVICE-A"));
        VERIFY_SAVED(context.save());
    }
    auto reopened = reopen();
    const auto snippets = reopened->viewContext().fetchSnippets();
    QVERIFY(snippets.ok());
    QCOMPARE(snippets.value().size(), 1);
    const Snippet &snippet = *snippets.value().first();
    QCOMPARE(snippet.id(), std::optional(id));
    QVERIFY(snippet.title().has_value());
    QVERIFY(snippet.title()->isEmpty());
    QVERIFY(snippet.content() == huge);
    QVERIFY(snippet.isFolder());
    QVERIFY(snippet.expanded());
    QCOMPARE(snippet.order(), qint16(-32768));
    QCOMPARE(snippet.timestamp(), std::optional(created));
    QCOMPARE(snippet.inFolder(), std::optional<QString>());
    const auto clips = reopened->viewContext().fetchClips().value();
    QCOMPARE(clips.size(), 1);
    QCOMPARE(clips.first()->content(), std::optional(QString::fromUtf16(u"a\u0000b")));
    QCOMPARE(clips.first()->position(), qint16(32767));
    QCOMPARE(clips.first()->id(), std::optional<QUuid>());
}

void ObjectStoreTest::liveQuerySeesUnsavedInsertsAndRemovals()
{
    ObjectContext &context = m_controller->viewContext();
    LiveQuery query(context, Entity::Clip);
    QSignalSpy changed(&query, &LiveQuery::changed);
    QVERIFY(query.records().isEmpty());

    auto second = context.insertClip();
    second->setPosition(2);
    auto first = context.insertClip();
    first->setPosition(1);
    QCOMPARE(query.clips(), (QList<ClipPtr>{first, second}));
    QTRY_COMPARE(changed.count(), 1); // one announcement for the burst

    context.remove(first);
    QCOMPARE(query.clips(), QList<ClipPtr>{second});
    QVERIFY(first->isDeleted());
    QCOMPARE(first->context(), nullptr);
    VERIFY_SAVED(context.save());
    second->setPosition(5);
    QCOMPARE(query.clips(), QList<ClipPtr>{second});
    QTRY_COMPARE(changed.count(), 2);
}

void ObjectStoreTest::fetchIsSortedWithTiesById()
{
    ObjectContext &context = m_controller->viewContext();
    const QStringList ids{QStringLiteral("30000000-0000-0000-0000-000000000000"),
                          QStringLiteral("10000000-0000-0000-0000-000000000000"),
                          QStringLiteral("20000000-0000-0000-0000-000000000000")};
    for (const QString &id : ids) {
        auto snippet = context.insertSnippet();
        snippet->setId(QUuid::fromString(id));
        snippet->setOrder(7);
    }
    auto first = context.insertSnippet();
    first->setOrder(-1);
    VERIFY_SAVED(context.save());

    auto reopened = reopen();
    const auto snippets = reopened->viewContext().fetchSnippets().value();
    QStringList order;
    for (const auto &snippet : snippets)
        order << (snippet->id() ? snippet->id()->toString(QUuid::WithoutBraces) : QStringLiteral("none"));
    QCOMPARE(order, (QStringList{QStringLiteral("none"), ids[1], ids[2], ids[0]}));
}

// Fetch again after ranks changed in place: the same order a fresh sort gives.
void ObjectStoreTest::fetchFollowsRankChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("first to last") << "first to last";
    QTest::newRow("last to first") << "last to first";
    QTest::newRow("reversed") << "reversed";
    QTest::newRow("shuffled with ties") << "shuffled with ties";
    QTest::newRow("one removed") << "one removed";
    QTest::newRow("one inserted") << "one inserted";
}

void ObjectStoreTest::fetchFollowsRankChanges()
{
    QFETCH(QString, change);
    constexpr int n = 300;
    ObjectContext &context = m_controller->viewContext();
    for (int i = 0; i < n; ++i) {
        auto snippet = context.insertSnippet();
        snippet->setId(QUuid::createUuid());
        snippet->setOrder(i);
    }
    QList<SnippetPtr> snippets = context.fetchSnippets().value();
    if (change == QLatin1StringView("first to last")) {
        for (int i = 0; i < n; ++i)
            snippets[i]->setOrder(i == 0 ? n - 1 : i - 1);
    } else if (change == QLatin1StringView("last to first")) {
        for (int i = 0; i < n; ++i)
            snippets[i]->setOrder(i == n - 1 ? 0 : i + 1);
    } else if (change == QLatin1StringView("reversed")) {
        for (int i = 0; i < n; ++i)
            snippets[i]->setOrder(n - 1 - i);
    } else if (change == QLatin1StringView("shuffled with ties")) {
        QRandomGenerator random(7);
        for (const SnippetPtr &snippet : snippets)
            snippet->setOrder(int(random.bounded(20)));
    } else if (change == QLatin1StringView("one removed")) {
        context.remove(snippets[5]);
    } else {
        context.insertSnippet()->setOrder(3);
    }

    const QList<SnippetPtr> fetched = context.fetchSnippets().value();
    QList<SnippetPtr> expected = fetched;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const SnippetPtr &a, const SnippetPtr &b) { return snippetOrderLess(*a, *b); });
    QCOMPARE(fetched, expected);
    QCOMPARE(fetched.size(), n + (change == QLatin1StringView("one inserted")) - (change == QLatin1StringView("one removed")));
    for (qsizetype i = 1; i < fetched.size(); ++i)
        QVERIFY(!snippetOrderLess(*fetched[i], *fetched[i - 1]));
}

void ObjectStoreTest::countWithoutFetching()
{
    {
        ObjectContext &context = m_controller->viewContext();
        for (int i = 0; i < 3; ++i)
            context.insertClip();
        VERIFY_SAVED(context.save());
    }
    auto reopened = reopen();
    ObjectContext &context = reopened->viewContext();
    context.insertClip();
    QCOMPARE(context.count(Entity::Clip).value(), 4);
    QCOMPARE(context.count(Entity::Snippet).value(), 0);
    context.remove(context.fetchClips().value().first());
    QCOMPARE(context.count(Entity::Clip).value(), 3);
}

void ObjectStoreTest::backgroundSaveReachesViewContext()
{
    ObjectContext &view = m_controller->viewContext();
    LiveQuery query(view, Entity::Clip);
    QCOMPARE(query.records().size(), 0);
    m_controller->performBackgroundTask([](ObjectContext &context) {
        auto clip = context.insertClip();
        clip->setContent(QStringLiteral("copied"));
        clip->setPosition(1);
        VERIFY_SAVED(context.save());
    });
    QTRY_COMPARE(query.clips().size(), 1);
    QCOMPARE(query.clips().first()->content(), std::optional(QStringLiteral("copied")));
    QCOMPARE(query.clips().first()->context(), &view);
}

void ObjectStoreTest::mergeKeepsUnsavedValuesPerAttribute()
{
    ObjectContext &view = m_controller->viewContext();
    auto snippet = view.insertSnippet();
    snippet->setTitle(QStringLiteral("old title"));
    snippet->setContent(QStringLiteral("old content"));
    VERIFY_SAVED(view.save());

    snippet->setTitle(QStringLiteral("typed here")); // unsaved
    m_controller->performBackgroundTask([](ObjectContext &context) {
        auto stored = context.fetchSnippets().value().first();
        stored->setTitle(QStringLiteral("from elsewhere"));
        stored->setContent(QStringLiteral("new content"));
        stored->setOrder(3);
        VERIFY_SAVED(context.save());
    });
    QTRY_COMPARE(snippet->content(), std::optional(QStringLiteral("new content")));
    QCOMPARE(snippet->order(), qint16(3));
    QCOMPARE(snippet->title(), std::optional(QStringLiteral("typed here")));
    QVERIFY(snippet->hasChanged(SnippetAttribute::title));

    // The unsaved value is then saved over the other one.
    VERIFY_SAVED(view.save());
    auto reopened = reopen();
    QCOMPARE(reopened->viewContext().fetchSnippets().value().first()->title(), std::optional(QStringLiteral("typed here")));
}

// Another context's save merged only after this one saved the same attribute again is older
// than what this one holds: it brings the other attributes and leaves the newer value.
void ObjectStoreTest::lateMergeKeepsNewerSavedValues()
{
    ObjectContext &view = m_controller->viewContext();
    auto snippet = view.insertSnippet();
    snippet->setTitle(QStringLiteral("first"));
    snippet->setContent(QStringLiteral("first content"));
    VERIFY_SAVED(view.save());
    m_controller->performBackgroundTask([](ObjectContext &context) {
        auto stored = context.fetchSnippets().value().first();
        stored->setTitle(QStringLiteral("from elsewhere"));
        stored->setContent(QStringLiteral("content from elsewhere"));
        VERIFY_SAVED(context.save());
    });
    m_controller->waitForBackgroundTasks(); // saved; its merge waits in the event loop
    snippet->setTitle(QStringLiteral("typed later"));
    VERIFY_SAVED(view.save());

    QTRY_COMPARE(snippet->content(), std::optional(QStringLiteral("content from elsewhere")));
    QCOMPARE(snippet->title(), std::optional(QStringLiteral("typed later")));
    QVERIFY(!snippet->hasChanges());
    auto reopened = reopen();
    QCOMPARE(reopened->viewContext().fetchSnippets().value().first()->title(), std::optional(QStringLiteral("typed later")));
}

void ObjectStoreTest::mergeRemovesDeletedRecords()
{
    ObjectContext &view = m_controller->viewContext();
    auto clip = view.insertClip();
    VERIFY_SAVED(view.save());
    LiveQuery query(view, Entity::Clip);
    QCOMPARE(query.records().size(), 1);
    m_controller->performBackgroundTask([](ObjectContext &context) {
        for (const auto &stored : context.fetchClips().value())
            context.remove(stored);
        VERIFY_SAVED(context.save());
    });
    QTRY_VERIFY(query.records().isEmpty());
    QVERIFY(clip->isDeleted()); // still a valid object for whoever holds it
    QCOMPARE(view.count(Entity::Clip).value(), 0);
}

void ObjectStoreTest::outOfRangeSaveFailsAndKeepsContext_data()
{
    QTest::addColumn<bool>("isClip");
    QTest::addColumn<int>("value");
    QTest::newRow("order above") << false << 32768;
    QTest::newRow("order below") << false << -32769;
    QTest::newRow("position above") << true << 40000;
}

void ObjectStoreTest::outOfRangeSaveFailsAndKeepsContext()
{
    QFETCH(bool, isClip);
    QFETCH(int, value);
    ObjectContext &context = m_controller->viewContext();
    auto kept = context.insertSnippet();
    kept->setTitle(QStringLiteral("kept"));
    RecordPtr record = isClip ? RecordPtr(context.insertClip()) : RecordPtr(context.insertSnippet());
    record->setValue(isClip ? int(ClipAttribute::position) : int(SnippetAttribute::order), value);

    const SaveError error = context.save();
    QVERIFY(error.has_value());
    QVERIFY2(error->message.contains(QString::number(value)), qPrintable(error->message));
    QVERIFY(kept->isInserted());
    QVERIFY(record->isInserted());
    QVERIFY(context.hasChanges());

    auto other = reopen();
    QCOMPARE(other->viewContext().count(Entity::Snippet).value(), 0);
    QCOMPARE(other->viewContext().count(Entity::Clip).value(), 0);
}

void ObjectStoreTest::saveWritesOnlyWhatChangedWithHistory()
{
    ObjectContext &context = m_controller->viewContext();
    for (int i = 0; i < 100; ++i) {
        auto snippet = context.insertSnippet();
        snippet->setOrder(i);
        snippet->setId(QUuid::createUuid());
    }
    VERIFY_SAVED(context.save());
    const auto inserted = context.changesSince(Entity::Snippet, 0).value();
    QCOMPARE(inserted.size(), 100);
    QVERIFY(std::all_of(inserted.begin(), inserted.end(), [](const HistoryEntry &e) {
        return e.kind == HistoryEntry::Kind::Inserted && e.device == QLatin1StringView("DEVICE-A");
    }));
    const qint64 token = inserted.last().token;

    auto snippet = context.fetchSnippets().value().at(42);
    snippet->setContent(QStringLiteral("x"));
    snippet->setContent(QStringLiteral("xy"));
    VERIFY_SAVED(context.save());
    VERIFY_SAVED(context.save()); // nothing pending: writes nothing

    const auto changed = context.changesSince(Entity::Snippet, token).value();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().kind, HistoryEntry::Kind::Updated);
    QCOMPARE(changed.first().attribute, std::optional<int>(SnippetAttribute::content));
    QCOMPARE(changed.first().id, snippet->id());
    QVERIFY(changed.first().clock > inserted.last().clock);

    const QUuid removedId = *snippet->id();
    context.remove(snippet);
    VERIFY_SAVED(context.save());
    const auto removed = context.changesSince(Entity::Snippet, changed.first().token).value();
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first().kind, HistoryEntry::Kind::Deleted);
    QCOMPARE(removed.first().id, std::optional(removedId));
}

void ObjectStoreTest::renumberingIsOneHistoryEntry_data()
{
    QTest::addColumn<Entity>("entity");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("keepEvery"); // the others are deleted first, leaving rows far apart
    QTest::newRow("snippet order, a few") << Entity::Snippet << 50 << 1;
    QTest::newRow("snippet order, many") << Entity::Snippet << 400 << 1;
    QTest::newRow("snippet order, many rows far apart") << Entity::Snippet << 6000 << 40;
    QTest::newRow("clip position, a few") << Entity::Clip << 50 << 1;
    QTest::newRow("clip position, many") << Entity::Clip << 400 << 1;
}

void ObjectStoreTest::renumberingIsOneHistoryEntry()
{
    QFETCH(Entity, entity);
    QFETCH(int, records);
    QFETCH(int, keepEvery);
    const int rank = rankAttribute(entity);
    ObjectContext &context = m_controller->viewContext();
    for (int i = 1; i <= records; ++i) {
        auto record = context.insert(entity);
        record->setValue(0, QUuid::createUuid());
        record->setValue(rank, i % keepEvery ? -1 : i);
    }
    VERIFY_SAVED(context.save());
    for (const RecordPtr &record : context.fetch(entity).value()) {
        if (record->value(rank).toInt() < 0)
            context.remove(record);
    }
    VERIFY_SAVED(context.save());
    const int kept = records / keepEvery;

    // Another context deletes one record the renumbering still ranks.
    auto other = m_controller->newBackgroundContext();
    auto gone = other->fetch(entity).value().at(10);
    const QUuid goneId = gone->value(0).toUuid();
    other->remove(gone);
    VERIFY_SAVED(other->save());
    const qint64 deletedToken = other->changesSince(entity, 0, std::numeric_limits<int>::max()).value().last().token;

    // Only ranks change: the order reversed.
    for (const RecordPtr &record : context.fetch(entity).value())
        record->setValue(rank, records + 1 - record->value(rank).toInt());
    VERIFY_SAVED(context.save());

    const auto entries = context.changesSince(entity, deletedToken).value();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().kind, HistoryEntry::Kind::Updated);
    QCOMPARE(entries.first().attribute, std::optional<int>(rank));
    QCOMPARE(entries.first().key, 0);
    // A follower that read before the renumbering sees that it came and writes nothing.
    other->fetch(entity).value().at(20)->setValue(1, QStringLiteral("edited"));
    QVERIFY(!other->saveIfUnchangedSince(entity, deletedToken).value());

    auto reopened = reopen();
    const auto stored = reopened->viewContext().fetch(entity).value();
    QCOMPARE(stored.size(), kept - 1);
    QVERIFY(std::none_of(stored.begin(), stored.end(), [&](const RecordPtr &r) { return r->value(0) == goneId; }));
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const int original = records + 1 - stored.at(i)->value(rank).toInt();
        QCOMPARE(original % keepEvery, 0);
        if (i > 0)
            QVERIFY(stored.at(i - 1)->value(rank).toInt() < stored.at(i)->value(rank).toInt());
    }
    QCOMPARE(stored.last()->value(rank).toInt(), records + 1 - keepEvery);
}

void ObjectStoreTest::versionOneStoresAreMigrated()
{
    // Version 1 kept the rank in the record's row.
    m_controller.reset();
    const QString snippets = m_dir->path() + QStringLiteral("/snippets.sqlite");
    const QString clips = m_dir->path() + QStringLiteral("/clips.sqlite");
    const char *historyTable = "CREATE TABLE history (seq INTEGER PRIMARY KEY, hlc INTEGER NOT NULL, device TEXT NOT NULL,"
                          " entity TEXT NOT NULL, pk INTEGER NOT NULL, id TEXT, kind INTEGER NOT NULL, attribute TEXT);"
                          "INSERT INTO history VALUES (7, 1000, 'DEVICE-A', 'X', 2, NULL, 1, NULL);"
                          "PRAGMA application_id = 1263752278; PRAGMA user_version = 1; PRAGMA journal_mode = WAL;";
    for (const auto &[path, table] :
         {std::pair{snippets,
                    "CREATE TABLE \"Snippet\" (pk INTEGER PRIMARY KEY, \"id\" TEXT, \"title\" TEXT, \"content\" TEXT,"
                    " \"isFolder\" INTEGER NOT NULL DEFAULT 0 CHECK (\"isFolder\" IN (0, 1)),"
                    " \"expanded\" INTEGER NOT NULL DEFAULT 0 CHECK (\"expanded\" IN (0, 1)),"
                    " \"order\" INTEGER NOT NULL DEFAULT 0 CHECK (\"order\" BETWEEN -32768 AND 32767),"
                    " \"timestamp\" INTEGER, \"inFolder\" TEXT);"
                    "INSERT INTO Snippet VALUES (1, '6f1c0a4e-8a0e-4d6b-9d3a-2b6f3c1d2e4f', 'later', 'b', 0, 0, 5, NULL, NULL);"
                    "INSERT INTO Snippet VALUES (2, '1a2b3c4d-0000-4000-8000-000000000001', 'first', 'a', 1, 1, 2, 0, NULL);"},
          std::pair{clips,
                    "CREATE TABLE \"Clip\" (pk INTEGER PRIMARY KEY, \"id\" TEXT, \"content\" TEXT,"
                    " \"position\" INTEGER NOT NULL DEFAULT 0 CHECK (\"position\" BETWEEN -32768 AND 32767),"
                    " \"device\" TEXT);"
                    "INSERT INTO Clip VALUES (1, '6f1c0a4e-8a0e-4d6b-9d3a-2b6f3c1d2e4f', 'older', 2, 'DEVICE-A');"
                    "INSERT INTO Clip VALUES (2, '1a2b3c4d-0000-4000-8000-000000000001', 'newest', 1, 'DEVICE-A');"}}) {
        QFile(path).open(QIODevice::WriteOnly);
        auto connection = sqlite::Connection::open(path, sqlite::Connection::Mode::ReadWrite).value();
        QVERIFY(!connection->exec(table));
        QVERIFY(!connection->exec(historyTable));
    }

    m_controller = std::make_unique<PersistenceController>(m_dir->path());
    ObjectContext &context = m_controller->viewContext();
    const auto library = context.fetchSnippets().value();
    QCOMPARE(library.size(), 2);
    QCOMPARE(library.at(0)->title(), std::optional<QString>(QStringLiteral("first")));
    QCOMPARE(library.at(0)->orderValue(), 2);
    QCOMPARE(library.at(1)->orderValue(), 5);
    const auto history = context.fetchClips().value();
    QCOMPARE(history.size(), 2);
    QCOMPARE(history.at(0)->content(), std::optional<QString>(QStringLiteral("newest")));
    QCOMPARE(history.at(1)->positionValue(), 2);
    // Tokens go on from the old history, and the migrated store takes new records and ranks.
    library.at(1)->setOrder(0);
    context.insertSnippet()->setOrder(9);
    VERIFY_SAVED(context.save());
    const auto tokens = context.changesSince(Entity::Snippet, 0).value();
    QCOMPARE(tokens.first().token, 7);
    QVERIFY(tokens.last().token > 7);
    auto reopened = reopen();
    const auto migrated = reopened->viewContext().fetchSnippets().value();
    QCOMPARE(migrated.size(), 3);
    QCOMPARE(migrated.at(0)->title(), std::optional<QString>(QStringLiteral("later")));
    QCOMPARE(migrated.at(2)->orderValue(), 9);
}

namespace {

// "position content" of every clip, in fetch order, ids included: what a context holds.
QStringList clipDump(ObjectContext &context)
{
    QStringList dump;
    for (const ClipPtr &clip : context.fetchClips().value())
        dump << QStringLiteral("%1 %2 %3").arg(clip->position()).arg(clip->content().value_or(QString()),
                                                                   clip->id()->toString());
    return dump;
}

} // namespace

// Stores of earlier versions have 4 KiB pages; they are rewritten with smaller ones, unless
// another program is reading them just then: they work as they are until the next start.
// Another program's connection reads and writes the same records either way.
void ObjectStoreTest::storesWithLargerPagesKeepEverything_data()
{
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<int>("pageSize");
    QTest::newRow("alone") << QString() << 2048;
    QTest::newRow("open in another program") << QStringLiteral("open") << 2048;
    QTest::newRow("read by another program just then") << QStringLiteral("reading") << 4096;
}

void ObjectStoreTest::storesWithLargerPagesKeepEverything()
{
    QFETCH(QString, elsewhere);
    QFETCH(int, pageSize);
    QStringList texts;
    for (int i = 0; i < 300; ++i)
        texts << QStringLiteral("clip %1 ").arg(i).repeated(1 + i % 40);
    QVERIFY(!test::insertClips(m_controller->viewContext(), texts));
    m_controller->viewContext().fetchClips().value().at(7)->setPosition(400);
    VERIFY_SAVED(m_controller->viewContext().save());
    const QStringList before = clipDump(m_controller->viewContext());
    const qint64 token = m_controller->viewContext().changesSince(Entity::Clip, 0).value().constLast().token;
    m_controller.reset();

    const QString path = m_dir->path() + QStringLiteral("/clips.sqlite");
    auto other = sqlite::Connection::open(path, sqlite::Connection::Mode::ReadWrite).value();
    QVERIFY(!other->exec("PRAGMA journal_mode = DELETE; PRAGMA page_size = 4096; VACUUM; PRAGMA journal_mode = WAL"));
    QCOMPARE(other->integer("PRAGMA page_size").value(), 4096);
    if (elsewhere.isEmpty())
        other.reset();
    std::optional<sqlite::ReadTransaction> reading;
    if (elsewhere == QLatin1StringView("reading")) {
        reading.emplace(*other);
        QCOMPARE(other->integer("SELECT count(*) FROM Clip").value(), 300);
    }

    m_controller = std::make_unique<PersistenceController>(m_dir->path());
    ObjectContext &context = m_controller->viewContext();
    QCOMPARE(clipDump(context), before);
    QCOMPARE(context.changesSince(Entity::Clip, 0).value().constLast().token, token);
    reading.reset();
    auto pages = sqlite::Connection::open(path, sqlite::Connection::Mode::ReadOnly).value();
    QCOMPARE(pages->integer("PRAGMA page_size").value(), qint64(pageSize));
    pages.reset();

    QVERIFY(!test::insertClips(context, {QStringLiteral("after")}));
    if (other) {
        QCOMPARE(other->integer("SELECT count(*) FROM Clip").value(), 301);
        QVERIFY(!other->exec("UPDATE Clip SET content = 'theirs' WHERE content = 'after'"));
        other.reset();
    }
    const QStringList after = clipDump(*m_controller->newBackgroundContext());
    QCOMPARE(after.size(), 301);
    auto reopened = reopen();
    QCOMPARE(clipDump(reopened->viewContext()), after);
}

// Renumberings that move most records by one step, as a recording and a removal at the top
// do, and others after them: every reader gets the ranks that were saved.
void ObjectStoreTest::ranksMovedTogetherReadBackEverywhere_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("recording into a full history") << QStringList{"record"};
    QTest::newRow("many recordings") << QStringList{"record", "record", "record", "record", "record"};
    QTest::newRow("the newest removed") << QStringList{"remove newest"};
    QTest::newRow("most one down, a few elsewhere") << QStringList{"down, a few elsewhere"};
    QTest::newRow("reversed after recordings") << QStringList{"record", "record", "reverse"};
    QTest::newRow("moved far, then recorded") << QStringList{"far", "record", "back"};
}

void ObjectStoreTest::ranksMovedTogetherReadBackEverywhere()
{
    QFETCH(QStringList, steps);
    QStringList texts;
    for (int i = 1; i <= 100; ++i)
        texts << QStringLiteral("clip %1").arg(i);
    QVERIFY(!test::insertClips(m_controller->viewContext(), texts));
    auto kept = m_controller->newBackgroundContext();
    QCOMPARE(kept->fetchClips().value().size(), 100);
    auto other = m_controller->newBackgroundContext();
    int recorded = 0;
    for (const QString &step : std::as_const(steps)) {
        const auto clips = other->fetchClips().value();
        if (step == QLatin1StringView("record")) {
            other->remove(clips.constLast());
            for (const ClipPtr &clip : clips)
                clip->setPosition(clip->position() + 1);
            auto clip = other->insertClip();
            clip->setId(QUuid::createUuid());
            clip->setContent(QStringLiteral("recorded %1").arg(++recorded));
            clip->setPosition(1);
        } else if (step == QLatin1StringView("remove newest")) {
            other->remove(clips.constFirst());
            for (const ClipPtr &clip : clips)
                clip->setPosition(clip->position() - 1);
        } else if (step == QLatin1StringView("down, a few elsewhere")) {
            for (int i = 0; i < clips.size(); ++i)
                clips.at(i)->setPosition(i % 10 == 3 ? 500 + i : clips.at(i)->position() + 1);
        } else if (step == QLatin1StringView("reverse")) {
            for (const ClipPtr &clip : clips)
                clip->setPosition(200 - clip->position());
        } else if (step == QLatin1StringView("far")) {
            for (int i = 0; i < clips.size(); ++i)
                clips.at(i)->setPosition(-32000 + i);
        } else if (step == QLatin1StringView("back")) {
            for (int i = 0; i < clips.size(); ++i)
                clips.at(i)->setPosition(32000 + i);
        }
        VERIFY_SAVED(other->save());
    }
    const QStringList saved = clipDump(*other);
    QVERIFY(!kept->refresh(Entity::Clip));
    QCOMPARE(clipDump(*kept), saved);
    QCOMPARE(clipDump(*m_controller->newBackgroundContext()), saved);
    QTRY_COMPARE(clipDump(m_controller->viewContext()), saved); // merged on the main thread
    kept.reset();
    other.reset();
    auto reopened = reopen();
    QCOMPARE(clipDump(reopened->viewContext()), saved);
}

// Version 2 kept each rank as it is, checked to 16 bits; the ranks as stored now go beyond.
void ObjectStoreTest::versionTwoStoresTakeRanksBeyond16Bits()
{
    m_controller.reset();
    const QString clips = m_dir->path() + QStringLiteral("/clips.sqlite");
    QFile(clips).open(QIODevice::WriteOnly);
    auto connection = sqlite::Connection::open(clips, sqlite::Connection::Mode::ReadWrite).value();
    QVERIFY(!connection->exec(
        "CREATE TABLE \"Clip\" (pk INTEGER PRIMARY KEY, \"id\" TEXT, \"content\" TEXT, \"device\" TEXT);"
        "CREATE TABLE \"ClipPosition\" (pk INTEGER PRIMARY KEY,"
        " \"position\" INTEGER NOT NULL DEFAULT 0 CHECK (\"position\" BETWEEN -32768 AND 32767));"
        "CREATE TABLE history (seq INTEGER PRIMARY KEY, hlc INTEGER NOT NULL, device TEXT NOT NULL,"
        " entity TEXT NOT NULL, pk INTEGER NOT NULL, id TEXT, kind INTEGER NOT NULL, attribute TEXT);"
        "INSERT INTO Clip VALUES (1, '6f1c0a4e-8a0e-4d6b-9d3a-2b6f3c1d2e4f', 'older', 'DEVICE-A');"
        "INSERT INTO Clip VALUES (2, '1a2b3c4d-0000-4000-8000-000000000001', 'newest', 'DEVICE-A');"
        "INSERT INTO ClipPosition VALUES (1, -32000), (2, -32001);"
        "INSERT INTO history VALUES (7, 1000, 'DEVICE-A', 'Clip', 2, NULL, 1, NULL);"
        "PRAGMA application_id = 1263752278; PRAGMA user_version = 2; PRAGMA journal_mode = WAL;"));
    connection.reset();

    m_controller = std::make_unique<PersistenceController>(m_dir->path());
    ObjectContext &context = m_controller->viewContext();
    QCOMPARE(clipDump(context), QStringList({QStringLiteral("-32001 newest {1a2b3c4d-0000-4000-8000-000000000001}"),
                                             QStringLiteral("-32000 older {6f1c0a4e-8a0e-4d6b-9d3a-2b6f3c1d2e4f}")}));
    // Many records moved by one step far up: the step is kept once, beside ranks of -32000.
    QList<ClipPtr> added;
    for (int i = 0; i < 100; ++i) {
        added.append(context.insertClip());
        added.last()->setId(QUuid::createUuid());
        added.last()->setPosition(-31900 + i);
    }
    VERIFY_SAVED(context.save());
    for (const ClipPtr &clip : context.fetchClips().value())
        clip->setPosition(clip->position() + 64000);
    VERIFY_SAVED(context.save());
    const QStringList saved = clipDump(context);
    QCOMPARE(saved.first(), QStringLiteral("31999 newest {1a2b3c4d-0000-4000-8000-000000000001}"));
    auto reopened = reopen();
    QCOMPARE(clipDump(reopened->viewContext()), saved);
}

// A rewrite in the rollback journal (a page conversion) killed halfway leaves the journal
// beside a half-written file: the next start puts the file back as it was and writes to it.
void ObjectStoreTest::storeLeftMidRewriteOpensAsBefore()
{
    QStringList texts;
    for (int i = 0; i < 300; ++i)
        texts << QStringLiteral("clip %1 ").arg(i).repeated(1 + i % 40);
    QVERIFY(!test::insertClips(m_controller->viewContext(), texts));
    const QStringList before = clipDump(m_controller->viewContext());
    m_controller.reset();

    const QString path = m_dir->path() + QStringLiteral("/clips.sqlite");
    QTemporaryDir crashed(test::testRoot() + QStringLiteral("/crashed-XXXXXX"));
    const QString copy = crashed.path() + QStringLiteral("/clips.sqlite");
    {
        auto writer = sqlite::Connection::open(path, sqlite::Connection::Mode::ReadWrite).value();
        QVERIFY(!writer->exec("PRAGMA journal_mode = DELETE; PRAGMA cache_size = 1; BEGIN;"
                              " UPDATE Clip SET content = 'torn'"));
        // The file and its journal as a power loss would leave them: pages spilled, no commit.
        QVERIFY(QFile::copy(path, copy));
        QVERIFY(QFile::copy(path + QStringLiteral("-journal"), copy + QStringLiteral("-journal")));
        QVERIFY(!writer->exec("ROLLBACK"));
    }

    PersistenceController restarted(crashed.path());
    QVERIFY(!restarted.loadError(Entity::Clip));
    QVERIFY(!restarted.readOnly(Entity::Clip));
    QCOMPARE(clipDump(restarted.viewContext()), before);
    QVERIFY(!test::insertClips(restarted.viewContext(), {QStringLiteral("after")}));
}

// A kept private context, refreshed after others saved, holds what a fresh one reads.
void ObjectStoreTest::refreshCatchesUpWithOtherSaves_data()
{
    QTest::addColumn<QString>("change");
    for (const char *change : {"nothing", "inserted", "deleted", "edited", "renumbered", "newest deleted, then one inserted",
                               "saved on top of another save"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

void ObjectStoreTest::refreshCatchesUpWithOtherSaves()
{
    QFETCH(QString, change);
    QVERIFY(!test::insertClips(m_controller->viewContext(), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    auto kept = m_controller->newBackgroundContext();
    QCOMPARE(kept->fetchClips().value().size(), 3);

    auto other = m_controller->newBackgroundContext();
    const auto clips = other->fetchClips().value();
    if (change == QLatin1StringView("inserted")) {
        auto clip = other->insertClip();
        clip->setId(QUuid::createUuid());
        clip->setContent(QStringLiteral("new"));
        clip->setPosition(0);
    } else if (change == QLatin1StringView("deleted")) {
        other->remove(clips.at(1));
    } else if (change == QLatin1StringView("edited")) {
        clips.at(2)->setContent(QStringLiteral("c edited"));
    } else if (change == QLatin1StringView("renumbered")) {
        for (const ClipPtr &clip : clips)
            clip->setPosition(qint16(10 - clip->position()));
    } else if (change == QLatin1StringView("newest deleted, then one inserted")) {
        // SQLite gives the highest row's key to the next insert: a new record under an old key.
        other->remove(clips.at(2));
        VERIFY_SAVED(other->save());
        auto clip = other->insertClip();
        clip->setId(QUuid::createUuid());
        clip->setContent(QStringLiteral("reborn"));
        clip->setPosition(3);
    } else if (change == QLatin1StringView("saved on top of another save")) {
        clips.at(0)->setContent(QStringLiteral("theirs"));
        VERIFY_SAVED(other->save());
        kept->fetchClips().value().at(1)->setContent(QStringLiteral("mine"));
        VERIFY_SAVED(kept->save());
    }
    VERIFY_SAVED(other->save());

    QVERIFY(!kept->refresh(Entity::Clip));
    auto fresh = m_controller->newBackgroundContext();
    QCOMPARE(clipDump(*kept), clipDump(*fresh));
    QVERIFY(!kept->refresh(Entity::Clip)); // nothing new: nothing to do
    QCOMPARE(clipDump(*kept), clipDump(*fresh));
}

void ObjectStoreTest::refreshRefusesWhatItCannotCatchUpWith()
{
    QVERIFY(!test::insertClips(m_controller->viewContext(), {QStringLiteral("a"), QStringLiteral("b")}));
    auto kept = m_controller->newBackgroundContext();
    const auto before = clipDump(*kept);

    // Unsaved changes of its own.
    kept->fetchClips().value().first()->setContent(QStringLiteral("unsaved"));
    QVERIFY(kept->refresh(Entity::Clip).has_value());
    kept = m_controller->newBackgroundContext();
    QCOMPARE(clipDump(*kept), before);

    // History it has not read, no longer kept.
    auto other = m_controller->newBackgroundContext();
    other->fetchClips().value().first()->setContent(QStringLiteral("x"));
    VERIFY_SAVED(other->save());
    other->fetchClips().value().first()->setContent(QStringLiteral("y"));
    VERIFY_SAVED(other->save());
    auto file = StoreFile::open(m_controller->storePath(Entity::Clip), Entity::Clip).value();
    QVERIFY(!file->forgetChangesThrough(file->lastToken().value()));
    QVERIFY(kept->refresh(Entity::Clip).has_value());
    QCOMPARE(clipDump(*kept), before); // changed nothing
}

// Past a token, the history keeps the newest entry of each record's field, insertion and
// deletion, drops records that came and went, and keeps what tells that a record known before
// was deleted, also when it was put back and deleted again (under its old key or a new one).
void ObjectStoreTest::thinnedHistoryKeepsEachLastChange()
{
    ObjectContext &context = m_controller->viewContext();
    const auto addClip = [&](const QUuid &id) {
        ClipPtr clip = context.insertClip();
        clip->setId(id);
        clip->setContent(id.toString());
        return clip;
    };
    const QUuid known = QUuid::createUuid(), gone = QUuid::createUuid(), sameKey = QUuid::createUuid(),
                newKey = QUuid::createUuid();
    ClipPtr edited = addClip(known);
    ClipPtr first = addClip(newKey);
    ClipPtr second = addClip(sameKey); // the highest key: put back, it gets the same one
    VERIFY_SAVED(context.save());
    auto file = StoreFile::open(m_controller->storePath(Entity::Clip), Entity::Clip).value();
    const qint64 token = file->lastToken().value();

    for (int i = 1; i <= 3; ++i) {
        edited->setContent(QStringLiteral("v%1").arg(i));
        VERIFY_SAVED(context.save());
    }
    context.remove(second);
    VERIFY_SAVED(context.save());
    ClipPtr secondAgain = addClip(sameKey);
    VERIFY_SAVED(context.save());
    context.remove(first);
    VERIFY_SAVED(context.save());
    ClipPtr firstAgain = addClip(newKey);
    VERIFY_SAVED(context.save());
    ClipPtr transient = addClip(gone);
    VERIFY_SAVED(context.save());
    context.remove(transient);
    context.remove(firstAgain);
    context.remove(secondAgain);
    VERIFY_SAVED(context.save());
    edited->setContent(QStringLiteral("v4")); // the newest entry, always kept, is none of theirs
    VERIFY_SAVED(context.save());

    // What a mirror reads of each id: its newest entry.
    const auto newest = [&](const QList<HistoryEntry> &entries) {
        QMap<QUuid, std::pair<qint64, HistoryEntry::Kind>> last;
        for (const HistoryEntry &entry : entries) {
            if (entry.id)
                last[*entry.id] = {entry.token, entry.kind};
        }
        return last;
    };
    const QList<HistoryEntry> before = file->changesSince(token, 1000).value();
    QVERIFY(!file->forgetOverwrittenChangesAfter(token));
    const QList<HistoryEntry> after = file->changesSince(token, 1000).value();
    QVERIFY(after.size() < before.size());
    auto expected = newest(before);
    expected.remove(gone);
    QCOMPARE(newest(after), expected);
    QCOMPARE(expected.value(sameKey).second, HistoryEntry::Kind::Deleted);
    QCOMPARE(expected.value(newKey).second, HistoryEntry::Kind::Deleted);
    QCOMPARE(after.constLast().token, before.constLast().token); // tokens are never handed out again
    QVERIFY(!file->forgetOverwrittenChangesAfter(token)); // a later pass keeps what the first kept
    QCOMPARE(newest(file->changesSince(token, 1000).value()), expected);
}

void ObjectStoreTest::unknownEntityNameIsAnError()
{
    QVERIFY(!m_controller->viewContext().fetch(QStringLiteral("Folder")).ok());
    QVERIFY(m_controller->viewContext().fetch(QStringLiteral("Clip")).ok());
}

QTEST_GUILESS_MAIN(ObjectStoreTest)
#include "tst_ObjectStore.moc"
