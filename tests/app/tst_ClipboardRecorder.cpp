#include "app/ClipboardRecorder.h"
#include "platform/MemoryPasteboard.h"

#include <QTest>

using namespace kestrova;

namespace {

// Wakes the recorder by hand instead of once a second.
struct ManualWakeUps
{
    std::function<void()> poll;

    WakeUps factory()
    {
        return [this](std::function<void()> p) {
            poll = std::move(p);
            auto handle = std::make_unique<QObject>();
            QObject::connect(handle.get(), &QObject::destroyed, [this] { poll = nullptr; });
            return handle;
        };
    }
    void wake() const
    {
        if (poll)
            poll();
    }
};

struct Fixture
{
    explicit Fixture(MemoryPasteboard::Changes changes = MemoryPasteboard::Changes::Polled)
        : pasteboard(changes)
    {
    }
    MemoryPasteboard pasteboard;
    ManualWakeUps wakeUps;
    QStringList recorded;
    ClipboardRecorder recorder{pasteboard, [this](const QString &t) { recorded << t; }, wakeUps.factory()};
};

} // namespace

class ClipboardRecorderTest : public QObject
{
    Q_OBJECT
private slots:
    // Each row: what other applications put on the clipboard between two polls ("|" is a poll;
    // "<none>" non-text data, "<secret>x" text marked secret), what gets recorded when the
    // pasteboard is polled, and what when it tells every change (polls then do nothing).
    void copies_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("polled");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("one text") << QStringList{"abc", "|"} << QStringList{"abc"} << QStringList{"abc"};
        QTest::newRow("nothing new, nothing twice")
            << QStringList{"abc", "|", "|", "|"} << QStringList{"abc"} << QStringList{"abc"};
        QTest::newRow("same text copied twice")
            << QStringList{"abc", "|", "abc", "|"} << QStringList{"abc", "abc"} << QStringList{"abc", "abc"};
        QTest::newRow("empty text consumed") << QStringList{"", "|", "|", "", "|"} << QStringList{} << QStringList{};
        QTest::newRow("non-text, then text")
            << QStringList{"<none>", "|", "|", "later", "|"} << QStringList{"later"} << QStringList{"later"};
        QTest::newRow("two texts in one poll")
            << QStringList{"first", "second", "|"} << QStringList{"second"} << QStringList{"first", "second"};
        QTest::newRow("a burst, in order") << QStringList{"1", "2", "3", "", "4", "<none>", "5", "|"} << QStringList{"5"}
                                           << QStringList{"1", "2", "3", "4", "5"};
        QTest::newRow("secret skipped")
            << QStringList{"<secret>hunter2", "|", "|", "open", "|"} << QStringList{"open"} << QStringList{"open"};
        QTest::newRow("secret replaced within a poll")
            << QStringList{"<secret>pw", "plain", "|"} << QStringList{"plain"} << QStringList{"plain"};
    }
    void copies()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, polled);
        QFETCH(QStringList, told);
        for (const auto changes : {MemoryPasteboard::Changes::Polled, MemoryPasteboard::Changes::Told}) {
            Fixture f(changes);
            f.recorder.start();
            play(f, script);
            QCOMPARE(f.recorded, changes == MemoryPasteboard::Changes::Polled ? polled : told);
        }
    }

    // Told changes: no poll runs, and stopping ends the watch.
    void toldChangesNeedNoPoll()
    {
        Fixture f(MemoryPasteboard::Changes::Told);
        f.recorder.start();
        QVERIFY(!f.wakeUps.poll);
        f.pasteboard.setExternal(QStringLiteral("one"));
        f.recorder.stop();
        f.pasteboard.setExternal(QStringLiteral("while off"));
        f.recorder.start();
        f.pasteboard.setString(QStringLiteral("pasted"));
        QCOMPARE(f.recorded, (QStringList{"one", "pasted"}));
    }

private:
    static void play(Fixture &f, const QStringList &script)
    {
        for (const QString &step : script) {
            if (step == u"|")
                f.wakeUps.wake();
            else if (step == u"<none>")
                f.pasteboard.setExternal(std::nullopt);
            else if (step.startsWith(u"<secret>"))
                f.pasteboard.setExternal(step.mid(8), true);
            else
                f.pasteboard.setExternal(step);
        }
    }

private slots:

    // Idle polls never ask the clipboard owner for its contents.
    void idlePollAsksNothing()
    {
        Fixture f;
        f.pasteboard.setExternal(QStringLiteral("before"));
        f.recorder.start();
        for (int i = 0; i < 10; ++i)
            f.wakeUps.wake();
        QCOMPARE(f.pasteboard.stringReads(), 0);
        f.pasteboard.setExternal(std::nullopt);
        for (int i = 0; i < 10; ++i)
            f.wakeUps.wake();
        QCOMPARE(f.pasteboard.stringReads(), 1);
        QVERIFY(f.recorded.isEmpty());
    }

    // Our own writes (a paste from the menu) are recorded like any other copy.
    void ownWriteRecorded()
    {
        Fixture f;
        f.recorder.start();
        f.pasteboard.clearContents();
        f.pasteboard.setString(QStringLiteral("pasted"));
        f.wakeUps.wake();
        QCOMPARE(f.recorded, QStringList{"pasted"});
    }

    // Copies made while stopped are never recorded, nor is what was on the clipboard at the start.
    void offThenOn()
    {
        Fixture f;
        f.recorder.start();
        f.pasteboard.setExternal(QStringLiteral("one"));
        f.wakeUps.wake();
        f.recorder.stop();
        QVERIFY(!f.recorder.isRunning());
        QVERIFY(!f.wakeUps.poll);
        f.pasteboard.setExternal(QStringLiteral("while off"));
        f.recorder.start();
        f.wakeUps.wake();
        f.pasteboard.setExternal(QStringLiteral("two"));
        f.wakeUps.wake();
        QCOMPARE(f.recorded, (QStringList{"one", "two"}));
    }

    void startTwiceKeepsOneTask()
    {
        Fixture f;
        f.recorder.start();
        f.pasteboard.setExternal(QStringLiteral("kept"));
        f.recorder.start();
        f.wakeUps.wake();
        QCOMPARE(f.recorded, QStringList{"kept"});
    }

    // The real wake-ups: first poll one second after the start, on this thread.
    void everySecondPolls()
    {
        int polls = 0;
        QElapsedTimer clock;
        clock.start();
        auto handle = everySecond([&] { ++polls; });
        QTRY_COMPARE_WITH_TIMEOUT(polls, 1, 3000);
        QVERIFY(clock.elapsed() >= 900);
        handle.reset();
    }
};

QTEST_GUILESS_MAIN(ClipboardRecorderTest)
#include "tst_ClipboardRecorder.moc"
