#include "platform/AutostartLoginItem.h"
#include "platform/LaunchAtLoginSwitch.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace kestrova;

class TestLoginItem : public QObject
{
    Q_OBJECT

    QString m_systemDir;

    static QString validate(const QString &path)
    {
        QProcess validator;
        validator.start(QStringLiteral("desktop-file-validate"), {path});
        if (!validator.waitForFinished(20000))
            return QStringLiteral("desktop-file-validate did not finish");
        const QString output = QString::fromUtf8(validator.readAllStandardOutput() + validator.readAllStandardError());
        return validator.exitCode() == 0 && !output.contains(QLatin1String("error")) ? QString() : output;
    }

    static void writeFile(const QString &path, const QByteArray &contents)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

private slots:
    void initTestCase()
    {
        m_systemDir = test::testRoot() + QStringLiteral("/xdg-system");
        qputenv("XDG_CONFIG_DIRS", m_systemDir.toUtf8());
    }

    void init()
    {
        QFile::remove(AutostartLoginItem().entryPath());
        QDir(m_systemDir).removeRecursively();
    }

    void registersAValidEntryThatStartsTheBinary_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/kestrova" << "/usr/bin/kestrova";
        QTest::newRow("space") << "/opt/My Apps/kestrova" << "\"/opt/My Apps/kestrova\"";
        QTest::newRow("percent and dollar") << "/opt/100%$x/kestrova" << "\"/opt/100%%\\\\$x/kestrova\"";
        // Exec value as written in the file: each of " and \ escaped for the argument, then every \ again.
        QTest::newRow("quote and backslash") << "/opt/a\"b\\c/kestrova" << "\"/opt/a\\\\\"b\\\\\\\\c/kestrova\"";
    }

    void registersAValidEntryThatStartsTheBinary()
    {
        QFETCH(QString, executable);
        QFETCH(QString, exec);
        AutostartLoginItem item(executable);
        QSignalSpy spy(&item, &LoginItem::registrationChanged);
        QVERIFY(!item.isRegistered());

        QCOMPARE(item.setRegistered(true), QString());
        QVERIFY(item.isRegistered());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(item.entryPath(), qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/kestrova.desktop"));
        const QString problems = validate(item.entryPath());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QFile file(item.entryPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString entry = QString::fromUtf8(file.readAll());
        QVERIFY(entry.contains(QStringLiteral("\nExec=") + exec + QLatin1Char('\n')));
        QVERIFY(entry.contains(QStringLiteral("\nIcon=io.kestrova.Kestrova\n"))); // the program's own icon

        QCOMPARE(item.setRegistered(false), QString());
        QVERIFY(!item.isRegistered());
        QVERIFY(!QFile::exists(item.entryPath()));
        QCOMPARE(spy.count(), 2);
    }

    void hiddenEntryIsNotRegistered_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("registered");
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nType=Application\nName=K\nHidden=true\n") << false;
        QTest::newRow("hidden, spaced") << QByteArray("[Desktop Entry]\nHidden = true\n") << false;
        QTest::newRow("hidden false") << QByteArray("[Desktop Entry]\nHidden=false\n") << true;
        QTest::newRow("hidden in another group") << QByteArray("[Desktop Entry]\nName=K\n[Other]\nHidden=true\n")
                                                 << true;
        QTest::newRow("other key") << QByteArray("[Desktop Entry]\nHiddenish=true\n") << true;
    }

    void hiddenEntryIsNotRegistered()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, registered);
        AutostartLoginItem item(QStringLiteral("/usr/bin/kestrova"));
        writeFile(item.entryPath(), contents);
        QCOMPARE(item.isRegistered(), registered);
        // Registering again replaces whatever was there.
        QCOMPARE(item.setRegistered(true), QString());
        QVERIFY(item.isRegistered());
    }

    void unregisteringHidesASystemEntry()
    {
        writeFile(m_systemDir + QStringLiteral("/autostart/kestrova.desktop"),
                  autostartEntry(QStringLiteral("/usr/bin/kestrova")));
        AutostartLoginItem item(QStringLiteral("/usr/bin/kestrova"));
        QCOMPARE(item.setRegistered(false), QString());
        QVERIFY(QFile::exists(item.entryPath()));
        QVERIFY(!item.isRegistered());
        const QString problems = validate(item.entryPath());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void failureIsReportedAndNothingChanges()
    {
        // A file where the autostart folder should be: it cannot be created.
        const QString folder = QFileInfo(AutostartLoginItem().entryPath()).path();
        QDir(folder).removeRecursively();
        writeFile(folder, "not a folder");
        AutostartLoginItem item(QStringLiteral("/usr/bin/kestrova"));
        QSignalSpy spy(&item, &LoginItem::registrationChanged);
        QVERIFY(!item.setRegistered(true).isEmpty());
        QVERIFY(!item.isRegistered());
        QCOMPARE(spy.count(), 0);
        QFile::remove(folder);
    }

    void switchFollowsAndFlipsTheItem()
    {
        MemoryLoginItem item;
        LaunchAtLoginSwitch first(item);
        LaunchAtLoginSwitch second(item);
        QCOMPARE(first.text(), QStringLiteral("Launch at login"));
        QVERIFY(!first.isChecked());

        first.click();
        QVERIFY(item.isRegistered());
        QVERIFY(second.isChecked());

        item.failNextWith(QStringLiteral("disk full"));
        second.click();
        QVERIFY(item.isRegistered());
        QVERIFY(second.isChecked());
        QCOMPARE(second.toolTip(), QStringLiteral("disk full"));
    }
};

QTEST_MAIN(TestLoginItem)
#include "tst_LoginItem.moc"
