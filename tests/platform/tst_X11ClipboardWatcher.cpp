#include "platform/x11/X11ClipboardWatcher.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

using namespace kestrova;

namespace {

struct Seen
{
    ClipboardContents contents;
    bool read;
};

// Every change a watcher tells, in order.
struct Changes
{
    explicit Changes(ClipboardWatcher &watcher)
    {
        QObject::connect(&watcher, &ClipboardWatcher::changed, &watcher,
                         [this](const ClipboardContents &contents, bool read) { seen.append({contents, read}); });
    }
    QList<Seen> seen;
};

} // namespace

// The watcher against real owners on a private X server: owners that answer, and owners that
// never answer, answer only TARGETS or stall in the middle of an INCR transfer.
class X11ClipboardWatcherTest : public QObject
{
    Q_OBJECT

    QProcess m_server;
    QByteArray m_display;
    std::vector<std::unique_ptr<QProcess>> m_owners;

    // Starts another program that takes the clipboard, and waits until it owns it.
    QProcess &owner(const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        process->setProcessEnvironment(environment);
        process->start(QCoreApplication::applicationDirPath() + QStringLiteral("/prog_clipboard_owner"), arguments);
        [&] {
            QVERIFY2(process->waitForReadyRead(10000), "the owner did not take the clipboard");
            QVERIFY(process->readLine().startsWith("owned"));
        }();
        m_owners.push_back(std::move(process));
        return *m_owners.back();
    }

    static std::unique_ptr<X11ClipboardWatcher> reading(const QByteArray &display)
    {
        auto watcher = X11ClipboardWatcher::create(display);
        if (watcher)
            watcher->setReading(true);
        return watcher;
    }

private slots:
    void initTestCase()
    {
        // -noreset: the server would reset, refusing connections for a moment, whenever a test
        // function's last client leaves.
        m_server.start(QStringLiteral("Xvfb"),
                       {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "320x200x24"});
        QVERIFY2(m_server.waitForStarted(10000), "Xvfb is not installed");
        QVERIFY2(m_server.waitForReadyRead(30000), "Xvfb did not start");
        m_display = ":" + m_server.readLine().trimmed();
    }

    void cleanup()
    {
        for (auto &process : m_owners) {
            process->kill();
            process->waitForFinished();
        }
        m_owners.clear();
    }

    void cleanupTestCase()
    {
        m_server.terminate();
        m_server.waitForFinished();
    }

    // What one owner's copy gives, and that the copy after it is read as usual.
    void owners_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("text"); // null: none
        QTest::addColumn<bool>("secret");
        QString large(3000000, u'a');
        for (qsizetype i = 0; i < large.size(); ++i)
            large[i] = QChar(char16_t(u'a' + i % 26));
        QTest::newRow("answers") << QStringList{"text", "copied ✓"} << QStringLiteral("copied ✓") << false;
        QTest::newRow("large, through INCR") << QStringList{"incr", "3000000"} << large << false;
        QTest::newRow("marked secret: text not read") << QStringList{"secret", "hunter2"} << QString() << true;
        QTest::newRow("image only") << QStringList{"image"} << QString() << false;
        QTest::newRow("never answers") << QStringList{"silent"} << QString() << false;
        QTest::newRow("answers only TARGETS") << QStringList{"targets"} << QString() << false;
        QTest::newRow("INCR transfer stalls") << QStringList{"incr-stall"} << QString() << false;
    }
    void owners()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, text);
        QFETCH(bool, secret);
        const auto watcher = reading(m_display);
        QVERIFY(watcher);
        Changes changes(*watcher);

        owner(arguments);
        QTRY_COMPARE_WITH_TIMEOUT(changes.seen.size(), 1, 10000);
        const Seen first = changes.seen[0];
        QVERIFY(first.read);
        QCOMPARE(first.contents.text.has_value(), !text.isNull());
        if (first.contents.text)
            QCOMPARE(*first.contents.text, text);
        QCOMPARE(first.contents.secret, secret);

        owner({"text", "next copy"});
        QTRY_COMPARE_WITH_TIMEOUT(changes.seen.size(), 2, 10000);
        QCOMPARE(changes.seen[1].contents.text, std::optional<QString>(QStringLiteral("next copy")));
    }

    // Copies in quick succession, each taken as soon as the one before was read: every one is
    // told, in order.
    void successiveCopiesInOrder()
    {
        const auto watcher = reading(m_display);
        QVERIFY(watcher);
        Changes changes(*watcher);
        const QStringList texts{"one", "two", "three", "four", "five", "six", "seven", "eight"};
        owner(QStringList{"text"} + texts);
        QTRY_COMPARE_WITH_TIMEOUT(changes.seen.size(), texts.size(), 10000);
        QStringList told;
        for (const Seen &seen : changes.seen)
            told << seen.contents.text.value_or(QStringLiteral("<none>"));
        QCOMPARE(told, texts);
    }

    // A copy made while an owner that never answers is still being waited for is told after
    // it, with its text; the stuck one is given up.
    void copyAfterStuckOwnerKeepsItsPlace()
    {
        const auto watcher = reading(m_display);
        QVERIFY(watcher);
        Changes changes(*watcher);
        owner({"silent"});
        owner({"text", "after the stuck one"});
        QTRY_COMPARE_WITH_TIMEOUT(changes.seen.size(), 2, 10000);
        QCOMPARE(changes.seen[0].contents.text, std::nullopt);
        QCOMPARE(changes.seen[1].contents.text, std::optional<QString>(QStringLiteral("after the stuck one")));
    }

    // Reading on demand returns, with nothing, when the owner never answers; with reading off,
    // changes are told unread.
    void readNowAndReadingOff()
    {
        const auto watcher = X11ClipboardWatcher::create(m_display);
        QVERIFY(watcher);
        Changes changes(*watcher);
        owner({"text", "asked for"});
        QTRY_COMPARE_WITH_TIMEOUT(changes.seen.size(), 1, 10000);
        QVERIFY(!changes.seen[0].read);
        QCOMPARE(watcher->readNow().text, std::optional<QString>(QStringLiteral("asked for")));

        owner({"silent"});
        QTRY_COMPARE_WITH_TIMEOUT(changes.seen.size(), 2, 10000);
        QCOMPARE(watcher->readNow().text, std::nullopt);
    }

    void noServer()
    {
        QVERIFY(!X11ClipboardWatcher::create(":98765"));
    }
};

QTEST_GUILESS_MAIN(X11ClipboardWatcherTest)
#include "tst_X11ClipboardWatcher.moc"
