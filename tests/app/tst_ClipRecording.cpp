#include "app/ClipRecording.h"
#include "model/ObjectContext.h"
#include "model/PersistenceController.h"
#include "support/ClipSeed.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;

namespace {

const QString device = QStringLiteral("0F8C6A5E-1D2B-4C3A-9E8F-7A6B5C4D3E2F");

struct Fixture
{
    QTemporaryDir dir{test::testRoot() + QStringLiteral("/store-XXXXXX")};
    std::unique_ptr<PersistenceController> controller = std::make_unique<PersistenceController>(dir.path());

    // Older clips "old 1" (newest) … "old n", saved.
    void seed(int n)
    {
        QStringList contents;
        for (int i = 1; i <= n; ++i)
            contents << QStringLiteral("old %1").arg(i);
        QVERIFY(!test::insertClips(controller->viewContext(), contents));
    }
    // What a fresh context reads from the file, as "position content".
    QStringList stored() const
    {
        QStringList list;
        const auto context = controller->newBackgroundContext();
        for (const ClipPtr &clip : context->fetchClips().value())
            list << QStringLiteral("%1 %2").arg(clip->position()).arg(clip->content().value_or(QString()));
        return list;
    }
};

} // namespace

class ClipRecordingTest : public QObject
{
    Q_OBJECT
private slots:
    // After a recording at most L clips remain: the new one at 1 and the L − 1 newest older ones.
    void trims_data()
    {
        QTest::addColumn<int>("older");
        QTest::addColumn<int>("limit");
        QTest::newRow("first clip") << 0 << 20;
        QTest::newRow("limit 1 keeps only the new") << 4 << 1;
        QTest::newRow("limit 5, full") << 5 << 5;
        QTest::newRow("limit 5, fewer") << 2 << 5;
        QTest::newRow("limit 20, over full") << 25 << 20;
        QTest::newRow("limit 20, one short") << 19 << 20;
    }
    void trims()
    {
        QFETCH(int, older);
        QFETCH(int, limit);
        Fixture f;
        f.seed(older);
        const auto context = f.controller->newBackgroundContext();
        QVERIFY(!recordClip(*context, QStringLiteral("abc"), limit, device));

        QStringList expected{QStringLiteral("1 abc")};
        for (int i = 1; i <= std::min(older, limit - 1); ++i)
            expected << QStringLiteral("%1 old %2").arg(i + 1).arg(i);
        QCOMPARE(f.stored(), expected);

        const auto check = f.controller->newBackgroundContext();
        const ClipPtr newest = check->fetchClips().value().first();
        QCOMPARE(newest->device(), std::optional<QString>(device));
        QVERIFY(newest->id().has_value() && !newest->id()->isNull());
    }

    // A store that did not load: the recording fails as a value and writes nothing.
    void damagedStore()
    {
        Fixture f;
        f.controller.reset();
        const QString path = f.dir.filePath(QStringLiteral("clips.sqlite"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, 'x'));
        file.close();
        std::FILE *sink = std::tmpfile();
        PersistenceController controller(f.dir.path(), sink);
        std::fclose(sink);
        const auto context = controller.newBackgroundContext();
        QVERIFY(recordClip(*context, QStringLiteral("lost"), 20, device).has_value());
        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), QByteArray(4096, 'x'));
    }

    // Recordings queued faster than they save run one after another, each seeing the last.
    void queueSerialises()
    {
        Fixture f;
        f.seed(3);
        {
            ClipRecordingQueue queue(*f.controller);
            for (int i = 0; i < 30; ++i)
                queue.record(QStringLiteral("copy %1").arg(i), 20, device);
            queue.waitForDone();
        }
        QStringList expected;
        for (int i = 0; i < 20; ++i)
            expected << QStringLiteral("%1 copy %2").arg(i + 1).arg(29 - i);
        QCOMPARE(f.stored(), expected);
        // The saves reach the view context.
        QTRY_COMPARE(f.controller->viewContext().fetchClips().value().size(), 20);
        QCOMPARE(f.controller->viewContext().fetchClips().value().first()->content(),
                 std::optional<QString>(QStringLiteral("copy 29")));
    }

    // The queue keeps its context from copy to copy, yet sees what others saved in between.
    void queueSeesOtherSaves()
    {
        Fixture f;
        f.seed(3);
        ClipRecordingQueue queue(*f.controller);
        queue.record(QStringLiteral("a"), 20, device);
        queue.waitForDone();
        const auto other = f.controller->newBackgroundContext();
        const auto clips = other->fetchClips().value();
        other->remove(clips.at(0));
        clips.at(1)->setContent(QStringLiteral("old 1 edited"));
        QVERIFY(!other->save());

        queue.record(QStringLiteral("b"), 20, device);
        queue.waitForDone();
        QCOMPARE(f.stored(), (QStringList{QStringLiteral("1 b"), QStringLiteral("2 old 1 edited"),
                                          QStringLiteral("3 old 2"), QStringLiteral("4 old 3")}));
    }
};

QTEST_GUILESS_MAIN(ClipRecordingTest)
#include "tst_ClipRecording.moc"
