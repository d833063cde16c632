#include "platform/PreferenceKeys.h"
#include "platform/Preferences.h"
#include "platform/ShortcutStore.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace kestrova;

class PreferencesTest : public QObject
{
    Q_OBJECT

    QString file(const QString &name) const { return test::testRoot() + QStringLiteral("/") + name; }

private slots:
    void cellsReadDefaultsUntilWritten()
    {
        Preferences store(file(QStringLiteral("defaults.conf")));
        QCOMPARE(prefs::clipHistoryCell(store).value(), true);
        QCOMPARE(prefs::historySizeCell(store).value(), 3.0);
        QCOMPARE(prefs::deviceCell(store).value(), QString());
        QCOMPARE(prefs::firstLoadCell(store).value(), true);
        QVERIFY(!store.contains(prefs::clipHistory));
    }

    void writesGoThroughAndNotifyEveryCellOfTheKey()
    {
        const QString path = file(QStringLiteral("write.conf"));
        {
            Preferences store(path);
            auto writer = prefs::clipHistoryCell(store);
            auto reader = prefs::clipHistoryCell(store);
            auto other = prefs::firstLoadCell(store);
            QSignalSpy readerSpy(&reader.cell(), &PreferenceCell::changed);
            QSignalSpy otherSpy(&other.cell(), &PreferenceCell::changed);

            writer.set(false);

            QCOMPARE(reader.value(), false);
            QCOMPARE(readerSpy.count(), 1);
            QCOMPARE(readerSpy.first().first().toBool(), false);
            QCOMPARE(otherSpy.count(), 0);
        }
        // Written at once: a new store on the same file reads it back.
        Preferences reopened(path);
        QCOMPARE(prefs::clipHistoryCell(reopened).value(), false);
    }

    void historySizeLimit_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("limit");
        QTest::newRow("0.0") << 0.0 << 1;
        QTest::newRow("3.0 default") << 3.0 << 20;
        QTest::newRow("3.7 truncates") << 3.7 << 20;
        QTest::newRow("9.0") << 9.0 << 1000;
        QTest::newRow("9.99") << 9.99 << 1000;
        QTest::newRow("negative clamps to 0") << -4.0 << 1;
        QTest::newRow("above 9 clamps to 9") << 42.0 << 1000;
        QTest::newRow("+inf") << std::numeric_limits<double>::infinity() << 1000;
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << 1;
        QTest::newRow("NaN selects the default") << std::numeric_limits<double>::quiet_NaN() << 20;
    }

    void historySizeLimit()
    {
        QFETCH(double, stored);
        QFETCH(int, limit);
        QCOMPARE(prefs::historySizeLimit(stored), limit);
    }

    void historySizeFromAHandEditedFile()
    {
        const QString path = file(QStringLiteral("edited.conf"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("[General]\nhistorySize=nan\nclipHistory=false\n");
        out.close();
        Preferences store(path);
        QCOMPARE(prefs::historySizeLimit(prefs::historySizeCell(store).value()), 20);
        QCOMPARE(prefs::clipHistoryCell(store).value(), false);
    }

    void unreadableFileRunsOnDefaultsAndIsLeftAlone()
    {
        const QString path = file(QStringLiteral("unreadable.conf"));
        QVERIFY(QDir().mkpath(path)); // a folder where the file should be: nobody can read it as a file
        Preferences store(path);
        QVERIFY(store.problem().contains(path));
        QCOMPARE(prefs::clipHistoryCell(store).value(), true);

        auto cell = prefs::clipHistoryCell(store);
        cell.set(false);
        QCOMPARE(cell.value(), false); // kept in memory for this run
        QVERIFY(QFileInfo(path).isDir());
    }

    void shortcutsStoredOnFirstDefinition()
    {
        const QString path = file(QStringLiteral("shortcuts.conf"));
        {
            Preferences store(path);
            ShortcutStore shortcuts(store);
            shortcuts.define(shortcuts::contextHotKey, shortcuts::contextHotKeyDefault);
            shortcuts.define(shortcuts::addHotKey, shortcuts::addHotKeyDefault);
            QCOMPARE(store.value(ShortcutStore::keyFor(shortcuts::contextHotKey)).toString(),
                     QStringLiteral(R"({"carbonKeyCode":9,"carbonModifiers":768})"));
            QCOMPARE(store.value(ShortcutStore::keyFor(shortcuts::addHotKey)).toString(),
                     QStringLiteral(R"({"carbonKeyCode":8,"carbonModifiers":768})"));

            QSignalSpy spy(&shortcuts, &ShortcutStore::shortcutChanged);
            shortcuts.setShortcut(shortcuts::addHotKey, std::nullopt);
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.first().first().toString(), shortcuts::addHotKey);
        }
        Preferences store(path);
        ShortcutStore shortcuts(store);
        // A later start defines the names again: the cleared one stays cleared, the other is kept.
        shortcuts.define(shortcuts::contextHotKey, shortcuts::contextHotKeyDefault);
        shortcuts.define(shortcuts::addHotKey, shortcuts::addHotKeyDefault);
        QCOMPARE(shortcuts.shortcut(shortcuts::addHotKey), std::nullopt);
        QCOMPARE(store.value(ShortcutStore::keyFor(shortcuts::addHotKey)).toBool(), false);
        QCOMPARE(shortcuts.shortcut(shortcuts::contextHotKey), std::optional(shortcuts::contextHotKeyDefault));
    }

    void storedFormDecoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("recorded") << QByteArray(R"({"carbonKeyCode":0,"carbonModifiers":4352})") << true << 0 << 4352;
        QTest::newRow("member order free") << QByteArray(R"({"carbonModifiers":256, "carbonKeyCode":9})") << true << 9 << 256;
        QTest::newRow("false") << QByteArray("false") << false << 0 << 0;
        QTest::newRow("missing member") << QByteArray(R"({"carbonKeyCode":9})") << false << 0 << 0;
        QTest::newRow("text member") << QByteArray(R"({"carbonKeyCode":"9","carbonModifiers":768})") << false << 0 << 0;
        QTest::newRow("garbage") << QByteArray("\xff{") << false << 0 << 0;
    }

    void storedFormDecoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        const auto decoded = decodeShortcut(json);
        QCOMPARE(decoded.has_value(), valid);
        if (!valid)
            return;
        QFETCH(int, keyCode);
        QFETCH(int, modifiers);
        QCOMPARE(decoded->carbonKeyCode, keyCode);
        QCOMPARE(decoded->carbonModifiers, modifiers);
        QCOMPARE(decodeShortcut(encodeShortcut(*decoded)), decoded);
    }
};

QTEST_GUILESS_MAIN(PreferencesTest)
#include "tst_Preferences.moc"
