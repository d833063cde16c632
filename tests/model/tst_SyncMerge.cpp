#include "model/sync/ReplicaState.h"
#include "model/sync/SortKey.h"
#include "model/sync/SyncEntity.h"

#include <QRandomGenerator>
#include <QTest>

using namespace kestrova;
using namespace kestrova::sync;

namespace {

const QString deviceA = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000A");
const QString deviceB = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000B");

FieldStamp at(std::int64_t wall, const QString &device = deviceA)
{
    return {{wall, 0}, device};
}

LocalRecord snippet(const QString &id, int order, const QString &title = {})
{
    return {id,
            {{QStringLiteral("title"), title.isEmpty() ? QJsonValue() : QJsonValue(title)},
             {QStringLiteral("content"), QStringLiteral("text of ") + id},
             {QStringLiteral("isFolder"), false},
             {QStringLiteral("expanded"), false},
             {QStringLiteral("timestamp"), QJsonValue()},
             {QStringLiteral("inFolder"), QJsonValue()}},
            order};
}

LocalRecord clip(const QString &id, int position)
{
    return {id, {{QStringLiteral("content"), id}, {QStringLiteral("device"), deviceA}}, position};
}

// Applies ops as this device's own line, the way the mirror absorbs local saves.
void absorb(Entity entity, ReplicaState &shadow, const std::vector<SyncOp> &ops, std::int64_t wall)
{
    QSet<QString> touched;
    std::vector<Revision> revisions;
    bool places = false;
    mergeLine(entity, shadow, {deviceA, 1, {wall, 0}, ops}, touched, revisions, places);
}

} // namespace

class SyncMergeTest : public QObject
{
    Q_OBJECT

private slots:
    void registerKeepsTheGreatestClockThenDevice()
    {
        ReplicaState state;
        const QString id = QStringLiteral("r");
        const QString field = QStringLiteral("title");
        QCOMPARE(state.merge(id, field, QStringLiteral("one"), at(10)).effect, MergeEffect::Won);
        QCOMPARE(state.merge(id, field, QStringLiteral("old"), at(9)).effect, MergeEffect::Lost);
        QCOMPARE(state.merge(id, field, QStringLiteral("one"), at(10)).effect, MergeEffect::Same);
        // Same clock: the greater device id wins, wherever the write arrives first.
        QCOMPARE(state.merge(id, field, QStringLiteral("B"), at(10, deviceB)).effect, MergeEffect::Won);
        QCOMPARE(state.merge(id, field, QStringLiteral("A"), at(10, deviceA)).effect, MergeEffect::Lost);
        QCOMPARE(state.value(id, field).toString(), QStringLiteral("B"));
    }

    void mergeIsCommutativeAssociativeAndIdempotent()
    {
        struct Write { QString id; QString field; QJsonValue value; FieldStamp stamp; };
        QRandomGenerator random(7);
        std::vector<Write> writes;
        for (int i = 0; i < 300; ++i) {
            // Deletions and revivals among the writes: a tombstone drops what came before it.
            const quint32 field = random.bounded(4);
            writes.push_back({QString::number(random.bounded(5)), field == 3 ? deletedField : QString::number(field),
                              field == 3 ? QJsonValue(random.bounded(3) != 0) : QJsonValue(QString::number(random.bounded(4))),
                              at(random.bounded(20), random.bounded(2) ? deviceA : deviceB)});
        }
        ReplicaState reference;
        for (const Write &w : writes)
            reference.merge(w.id, w.field, w.value, w.stamp);
        for (int round = 0; round < 20; ++round) {
            std::vector<Write> shuffled = writes;
            for (size_t i = shuffled.size(); i > 1; --i)
                std::swap(shuffled[i - 1], shuffled[random.bounded(static_cast<quint32>(i))]);
            shuffled.insert(shuffled.end(), writes.begin(), writes.begin() + 50); // repeats
            ReplicaState state;
            for (const Write &w : shuffled)
                state.merge(w.id, w.field, w.value, w.stamp);
            QVERIFY(state == reference);
        }
    }

    void sortKeyBetweenIsStrictlyBetween_data()
    {
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        QTest::newRow("unbounded") << "" << "";
        QTest::newRow("below the first") << "" << "1";
        QTest::newRow("after the last") << "z" << "";
        QTest::newRow("adjacent digits") << "a" << "b";
        QTest::newRow("prefix") << "a" << "a1";
        QTest::newRow("long") << "azzzz" << "b";
        QTest::newRow("deep") << "a01" << "a011";
    }

    void sortKeyBetweenIsStrictlyBetween()
    {
        QFETCH(QString, low);
        QFETCH(QString, high);
        const QString key = sortKeyBetween(low, high);
        QVERIFY2(isValidSortKey(key), qPrintable(key));
        QVERIFY(key > low);
        QVERIFY(high.isEmpty() || key < high);
    }

    void repeatedInsertsStayOrderedAndShort()
    {
        QStringList keys{sortKeyBetween({}, {})};
        QRandomGenerator random(3);
        for (int i = 0; i < 2000; ++i) {
            const int at = static_cast<int>(random.bounded(static_cast<quint32>(keys.size() + 1)));
            keys.insert(at, sortKeyBetween(at == 0 ? QString() : keys[at - 1], at == keys.size() ? QString() : keys[at]));
        }
        QStringList sorted = keys;
        sorted.sort();
        QCOMPARE(keys, sorted);
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
        for (const QString &key : keys)
            QVERIFY2(key.size() < 40, qPrintable(key));
        const QStringList many = sortKeysBetween({}, {}, 10000);
        QCOMPARE(many.size(), 10000);
        QVERIFY(std::is_sorted(many.begin(), many.end()));
        QVERIFY(std::adjacent_find(many.begin(), many.end()) == many.end());
    }

    // Moving one member of a long sequence gives exactly one new key.
    void rekeyChangesOnlyTheMovedMembers()
    {
        const QStringList initial = sortKeysBetween({}, {}, 1000);
        std::vector<std::optional<QString>> current(initial.begin(), initial.end());
        std::rotate(current.begin() + 10, current.begin() + 11, current.begin() + 600); // move #10 to 599
        const std::vector<QString> keys = rekey(current);
        int changed = 0;
        for (size_t i = 0; i < keys.size(); ++i)
            changed += current[i] != keys[i];
        QCOMPARE(changed, 1);
        QVERIFY(std::is_sorted(keys.begin(), keys.end()));

        current.insert(current.begin() + 5, std::nullopt);
        current.push_back(std::nullopt);
        current.insert(current.begin(), std::nullopt);
        const std::vector<QString> withNew = rekey(current);
        QVERIFY(std::is_sorted(withNew.begin(), withNew.end()));
        QVERIFY(std::adjacent_find(withNew.begin(), withNew.end()) == withNew.end());
    }

    void snippetMoveExportsOnePlaceOp()
    {
        ReplicaState shadow;
        std::vector<LocalRecord> local;
        for (int i = 0; i < 500; ++i)
            local.push_back(snippet(QStringLiteral("s%1").arg(i, 4, 10, QLatin1Char('0')), i));
        const std::vector<SyncOp> inserts = localChanges(Entity::Snippet, shadow, local, {100, 0});
        QCOMPARE(inserts.size(), size_t(500 * 2)); // content and place: empty fields are not sent
        absorb(Entity::Snippet, shadow, inserts, 100);
        QVERIFY(localChanges(Entity::Snippet, shadow, local, {101, 0}).empty());

        // The editor renumbers every order 0…n−1 after moving s0007 to the end.
        std::rotate(local.begin() + 7, local.begin() + 8, local.end());
        for (int i = 0; i < 500; ++i)
            local[static_cast<size_t>(i)].rank = i;
        const std::vector<SyncOp> move = localChanges(Entity::Snippet, shadow, local, {102, 0});
        QCOMPARE(move.size(), size_t(1));
        QCOMPARE(move[0].id, QStringLiteral("s0007"));
        QCOMPARE(move[0].field, QStringLiteral("sortKey"));
        absorb(Entity::Snippet, shadow, move, 102);
        const QHash<QString, int> ranked = ranks(Entity::Snippet, shadow, local);
        for (const LocalRecord &record : local)
            QCOMPARE(ranked.value(record.id), record.rank);
    }

    // A recording renumbers every clip locally, but only the new clip and the trimmed ones travel.
    void recordingExportsOneInsertAndTheTrimmedDeletions()
    {
        ReplicaState shadow;
        std::vector<LocalRecord> local;
        for (int i = 1; i <= 10; ++i)
            local.push_back(clip(QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')), i));
        absorb(Entity::Clip, shadow, localChanges(Entity::Clip, shadow, local, {100, 0}), 100);
        for (LocalRecord &record : local)
            ++record.rank;
        local.pop_back(); // trimmed
        local.push_back(clip(QStringLiteral("new"), 1));
        SaveClocks clocks;
        clocks.note(QStringLiteral("new"), {}, {150, 0}); // the save that recorded it
        const std::vector<SyncOp> ops =
            localChanges(Entity::Clip, shadow, local, {200, 0}, QSet<QString>{QStringLiteral("c10")}, clocks);
        QCOMPARE(ops.size(), size_t(4)); // content, device, recordedAt, and one _deleted
        QCOMPARE(ops.back().field, deletedField);
        QCOMPARE(ops.back().id, QStringLiteral("c10"));
        QCOMPARE(ops[2].value.toString(), (Hlc{150, 0}.toText()));
    }

    // Absence alone deletes nothing when the history says what was deleted.
    void missingRecordIsDeletedOnlyWhenTheHistorySawItDeleted()
    {
        ReplicaState shadow;
        std::vector<LocalRecord> local{snippet(QStringLiteral("a"), 0), snippet(QStringLiteral("b"), 1)};
        absorb(Entity::Snippet, shadow, localChanges(Entity::Snippet, shadow, local, {1, 0}), 1);
        local.clear();
        QVERIFY(localChanges(Entity::Snippet, shadow, local, {2, 0}, QSet<QString>{}).empty());
        const auto ops = localChanges(Entity::Snippet, shadow, local, {2, 0}, QSet<QString>{QStringLiteral("b")});
        QCOMPARE(ops.size(), size_t(1));
        QCOMPARE(ops[0].id, QStringLiteral("b"));
    }

    void badRemoteValuesAreIgnored_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("title number") << "title" << QJsonValue(5);
        QTest::newRow("isFolder text") << "isFolder" << QJsonValue(QStringLiteral("yes"));
        QTest::newRow("sortKey bad chars") << "sortKey" << QJsonValue(QStringLiteral("A!"));
        QTest::newRow("sortKey trailing zero") << "sortKey" << QJsonValue(QStringLiteral("a0"));
        QTest::newRow("timestamp garbage") << "timestamp" << QJsonValue(QStringLiteral("yesterday"));
        QTest::newRow("deletion not a flag") << "_deleted" << QJsonValue(1);
        QTest::newRow("unknown field") << "order" << QJsonValue(3);
    }

    void badRemoteValuesAreIgnored()
    {
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        ReplicaState shadow;
        QSet<QString> touched;
        std::vector<Revision> revisions;
        bool places = false;
        mergeLine(Entity::Snippet, shadow, {deviceB, 1, {5, 0}, {{QStringLiteral("x"), field, value}}}, touched, revisions, places);
        QVERIFY(touched.isEmpty());
        QCOMPARE(shadow.size(), 0);
    }

    // The losing content is kept, whichever side it came from.
    void losingContentBecomesARevision()
    {
        ReplicaState shadow;
        QSet<QString> touched;
        std::vector<Revision> revisions;
        bool places = false;
        const QString content = QStringLiteral("content");
        mergeLine(Entity::Snippet, shadow, {deviceA, 1, {10, 0}, {{QStringLiteral("x"), content, QStringLiteral("mine")}}}, touched, revisions, places);
        mergeLine(Entity::Snippet, shadow, {deviceB, 1, {20, 0}, {{QStringLiteral("x"), content, QStringLiteral("theirs")}}}, touched, revisions, places);
        mergeLine(Entity::Snippet, shadow, {deviceB, 2, {5, 0}, {{QStringLiteral("x"), content, QStringLiteral("older")}}}, touched, revisions, places);
        QCOMPARE(shadow.value(QStringLiteral("x"), content).toString(), QStringLiteral("theirs"));
        QCOMPARE(revisions.size(), size_t(2));
        QCOMPARE(revisions[0].value, QStringLiteral("mine"));
        QCOMPARE(revisions[1].value, QStringLiteral("older"));
    }

    void deletionWinsAndRecordLeavesTheLocalStore()
    {
        ReplicaState shadow;
        std::vector<LocalRecord> local{snippet(QStringLiteral("a"), 0, QStringLiteral("A"))};
        absorb(Entity::Snippet, shadow, localChanges(Entity::Snippet, shadow, local, {1, 0}), 1);
        QSet<QString> touched;
        std::vector<Revision> revisions;
        bool places = false;
        mergeLine(Entity::Snippet, shadow, {deviceB, 1, {5, 0}, {{QStringLiteral("a"), deletedField, true}}}, touched, revisions, places);
        // The tombstone keeps the id and the stamp, never the text, also of a write that arrives late.
        mergeLine(Entity::Snippet, shadow, {deviceA, 3, {2, 0}, {{QStringLiteral("a"), QStringLiteral("content"), QStringLiteral("late")}}}, touched, revisions, places);
        QCOMPARE(shadow.record(QStringLiteral("a"))->size(), size_t(1));
        QVERIFY(shadow.isDeleted(QStringLiteral("a")));
        // An edit stamped later does not bring the record back.
        mergeLine(Entity::Snippet, shadow, {deviceA, 2, {9, 0}, {{QStringLiteral("a"), QStringLiteral("title"), QStringLiteral("B")}}}, touched, revisions, places);
        QVERIFY(places);
        const LocalPatch patch = patchFor(Entity::Snippet, shadow, touched, {QStringLiteral("a")});
        QCOMPARE(patch.removals, QStringList{QStringLiteral("a")});
        QVERIFY(patch.upserts.empty());
        QVERIFY(localChanges(Entity::Snippet, shadow, local, {10, 0}).empty());
    }

    // A history inserted by one save (the newest with the smallest id) keeps its order
    // on every device: its clips don't share one recording clock, which would order them by id.
    void clipsOfOneSaveKeepTheirOrder()
    {
        ReplicaState shadow;
        std::vector<LocalRecord> local;
        SaveClocks clocks;
        for (int i = 1; i <= 5; ++i) {
            local.push_back(clip(QStringLiteral("c%1").arg(i), i));
            clocks.note(local.back().id, {}, {150, 0});
        }
        absorb(Entity::Clip, shadow, localChanges(Entity::Clip, shadow, local, {200, 0}, std::nullopt, clocks), 200);
        const QHash<QString, int> ranked = ranks(Entity::Clip, shadow, local);
        for (const LocalRecord &record : local)
            QCOMPARE(ranked.value(record.id), record.rank);
    }

    void clipsRankNewestFirstFromOne()
    {
        ReplicaState shadow;
        std::vector<LocalRecord> local{clip(QStringLiteral("old"), 1)};
        absorb(Entity::Clip, shadow, localChanges(Entity::Clip, shadow, local, {100, 0}), 100);
        QSet<QString> touched;
        std::vector<Revision> revisions;
        bool places = false;
        mergeLine(Entity::Clip, shadow,
                  {deviceB, 1, {150, 0}, {{QStringLiteral("remote"), QStringLiteral("content"), QStringLiteral("r")},
                                          {QStringLiteral("remote"), QStringLiteral("recordedAt"), Hlc{150, 0}.toText()}}},
                  touched, revisions, places);
        local.push_back(patchFor(Entity::Clip, shadow, touched, {QStringLiteral("old")}).upserts.front());
        const QHash<QString, int> ranked = ranks(Entity::Clip, shadow, local);
        QCOMPARE(ranked.value(QStringLiteral("remote")), 1);
        QCOMPARE(ranked.value(QStringLiteral("old")), 2);
    }
};

QTEST_GUILESS_MAIN(SyncMergeTest)
#include "tst_SyncMerge.moc"
