#include "platform/GlobalShortcuts.h"
#include "platform/KeyStroke.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrova;

Q_DECLARE_METATYPE(kestrova::KeyStroke)

class GlobalShortcutsTest : public QObject
{
    Q_OBJECT

    QString file(const char *name) const { return test::testRoot() + QStringLiteral("/") + QLatin1String(name); }

private slots:
    void handlersRunByNameAndPhase()
    {
        Preferences preferences(file("phase.conf"));
        ShortcutStore store(preferences);
        store.define(shortcuts::contextHotKey, shortcuts::contextHotKeyDefault);
        store.define(shortcuts::addHotKey, shortcuts::addHotKeyDefault);
        MemoryGlobalShortcuts global(store);
        QStringList calls;
        global.onKeyDown(shortcuts::contextHotKey, [&] { calls << QStringLiteral("menu down"); });
        global.onKeyUp(shortcuts::addHotKey, [&] { calls << QStringLiteral("add up"); });

        global.press(shortcuts::contextHotKey);
        global.release(shortcuts::contextHotKey);
        global.press(shortcuts::addHotKey);
        global.release(shortcuts::addHotKey);

        QCOMPARE(calls, QStringList({QStringLiteral("menu down"), QStringLiteral("add up")}));
        QCOMPARE(global.active(shortcuts::contextHotKey), shortcuts::contextHotKeyDefault);
        QCOMPARE(global.grabCount(), 2);
    }

    // Recording another shortcut, clearing it and recording again all take effect at once.
    void followsTheStoredShortcut()
    {
        Preferences preferences(file("follow.conf"));
        ShortcutStore store(preferences);
        store.define(shortcuts::contextHotKey, shortcuts::contextHotKeyDefault);
        MemoryGlobalShortcuts global(store);
        int opened = 0;
        global.onKeyDown(shortcuts::contextHotKey, [&] { ++opened; });
        const Shortcut other{keyCodeC, Shortcut::control | Shortcut::option};

        store.setShortcut(shortcuts::contextHotKey, other);
        QCOMPARE(global.active(shortcuts::contextHotKey), other);
        QCOMPARE(global.grabCount(), 1);

        store.setShortcut(shortcuts::contextHotKey, std::nullopt);
        QCOMPARE(global.active(shortcuts::contextHotKey), std::nullopt);
        QCOMPARE(global.grabCount(), 0);
        global.press(shortcuts::contextHotKey);
        QCOMPARE(opened, 0); // a cleared shortcut never runs its handler

        store.setShortcut(shortcuts::contextHotKey, shortcuts::contextHotKeyDefault);
        global.press(shortcuts::contextHotKey);
        QCOMPARE(opened, 1);
        QCOMPARE(global.grabCount(), 1);
    }

    void aTakenCombinationIsReportedAndRetriedOnChange()
    {
        Preferences preferences(file("taken.conf"));
        ShortcutStore store(preferences);
        store.define(shortcuts::addHotKey, shortcuts::addHotKeyDefault);
        MemoryGlobalShortcuts global(store);
        global.setTakenElsewhere(shortcuts::addHotKeyDefault);
        QSignalSpy failed(&global, &GlobalShortcuts::registrationFailed);
        QSignalSpy registered(&global, &GlobalShortcuts::registered);
        int added = 0;

        global.onKeyUp(shortcuts::addHotKey, [&] { ++added; });
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toString(), shortcuts::addHotKey);
        QCOMPARE(failed.first().at(2).value<ShortcutProblem>(), ShortcutProblem::Taken);
        QCOMPARE(global.problem(shortcuts::addHotKey), ShortcutProblem::Taken);
        global.release(shortcuts::addHotKey);
        QCOMPARE(added, 0);

        const Shortcut free{keyCodeC, Shortcut::control | Shortcut::shift};
        store.setShortcut(shortcuts::addHotKey, free);
        QCOMPARE(registered.count(), 1);
        QCOMPARE(global.problem(shortcuts::addHotKey), std::nullopt);
        global.release(shortcuts::addHotKey);
        QCOMPARE(added, 1);
    }

    // While a recorder listens for a new combination, no name holds one; afterwards they do again.
    void suspendedWhileRecording()
    {
        Preferences preferences(file("suspend.conf"));
        ShortcutStore store(preferences);
        store.define(shortcuts::contextHotKey, shortcuts::contextHotKeyDefault);
        MemoryGlobalShortcuts global(store);
        int opened = 0;
        global.onKeyDown(shortcuts::contextHotKey, [&] { ++opened; });

        global.setSuspended(true);
        QCOMPARE(global.grabCount(), 0);
        global.press(shortcuts::contextHotKey);
        QCOMPARE(opened, 0);
        const Shortcut recorded{keyCodeC, Shortcut::control | Shortcut::option};
        store.setShortcut(shortcuts::contextHotKey, recorded);
        QCOMPARE(global.grabCount(), 0);

        global.setSuspended(false);
        QCOMPARE(global.active(shortcuts::contextHotKey), recorded);
        global.press(shortcuts::contextHotKey);
        QCOMPARE(opened, 1);
    }

    // Each window gets the chord that pastes there by default; terminals never get a copy chord
    // (quick add reads their selection), since one may reach the running program as ^C.
    void chordsOfTheWindowInFront_data()
    {
        QTest::addColumn<QString>("instanceName");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("userTerminals");
        QTest::addColumn<KeyStroke>("paste");
        QTest::addColumn<bool>("pasteFromPrimary");
        QTest::addColumn<bool>("terminal");
        const KeyStroke ctrlV{keysymV, Shortcut::control};
        const KeyStroke ctrlShiftV{keysymV, Shortcut::control | Shortcut::shift};
        const KeyStroke shiftInsert{keysymInsert, Shortcut::shift};
        QTest::newRow("tk text box") << "kestrova-front" << "Tk" << "" << ctrlV << false << false;
        QTest::newRow("gnome terminal") << "gnome-terminal-server" << "Gnome-terminal" << "" << ctrlShiftV << false << true;
        QTest::newRow("xterm by class") << "xterm" << "XTerm" << "" << shiftInsert << true << true;
        QTest::newRow("urxvt") << "urxvt" << "URxvt" << "" << shiftInsert << true << true;
        QTest::newRow("kitty, case folded") << "KITTY" << "" << "" << ctrlShiftV << false << true;
        QTest::newRow("konsole") << "konsole" << "konsole" << "" << ctrlShiftV << false << true;
        QTest::newRow("user's own terminal") << "myterm" << "MyTerm" << "other, myterm" << ctrlShiftV << false << true;
        QTest::newRow("user's terminal with its chord") << "myterm" << "MyTerm" << "myterm=Shift+Insert"
                                                        << shiftInsert << true << true;
        QTest::newRow("user's chord wins over the built-in one") << "xterm" << "XTerm" << "xterm=ctrl+shift+v"
                                                                 << ctrlShiftV << false << true;
        QTest::newRow("unreadable chord: left out") << "myterm" << "MyTerm" << "myterm=hyper+f13" << ctrlV << false
                                                    << false;
        QTest::newRow("user's list, not this one") << "firefox" << "Firefox" << "myterm\tfoot" << ctrlV << false << false;
        QTest::newRow("no window") << "" << "" << "" << ctrlV << false << false;
    }

    void chordsOfTheWindowInFront()
    {
        QFETCH(QString, instanceName);
        QFETCH(QString, className);
        QFETCH(QString, userTerminals);
        QFETCH(KeyStroke, paste);
        QFETCH(bool, pasteFromPrimary);
        QFETCH(bool, terminal);
        const FrontChords chords = chordsForWindow(instanceName, className, parseTerminals(userTerminals));
        QCOMPARE(chords.paste, paste);
        QCOMPARE(chords.pasteFromPrimary, pasteFromPrimary);
        QCOMPARE(chords.terminal, terminal);
        QCOMPARE(chords.copy, terminal ? std::nullopt : std::optional(KeyStroke{keysymC, Shortcut::control}));
    }
};

QTEST_GUILESS_MAIN(GlobalShortcutsTest)
#include "tst_GlobalShortcuts.moc"
