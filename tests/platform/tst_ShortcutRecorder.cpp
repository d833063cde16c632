#include "platform/Preferences.h"
#include "platform/ShortcutRecorder.h"
#include "platform/ShortcutRecorderModel.h"
#include "platform/ShortcutRegistration.h"
#include "platform/ShortcutStore.h"
#include "platform/StoredShortcut.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace kestrova;
using Result = ShortcutRecorderModel::KeyResult;
Q_DECLARE_METATYPE(Result)

class TestShortcutRecorder : public QObject
{
    Q_OBJECT

    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<ShortcutStore> m_store;

private slots:
    void init()
    {
        static int n = 0;
        m_preferences = std::make_unique<Preferences>(test::testRoot() + QStringLiteral("/rec%1.conf").arg(++n));
        m_store = std::make_unique<ShortcutStore>(*m_preferences);
        m_store->define(shortcuts::contextHotKey, shortcuts::contextHotKeyDefault);
        m_store->define(shortcuts::addHotKey, shortcuts::addHotKeyDefault);
    }

    void showsTheStoredShortcut()
    {
        ShortcutRecorderModel model(*m_store, shortcuts::contextHotKey);
        QCOMPARE(model.displayText(), QStringLiteral("Shift+Super+V"));
        QCOMPARE(storedShortcutText(*m_store, shortcuts::addHotKey), QStringLiteral("Shift+Super+C"));
        QCOMPARE(storedShortcut(*m_store, shortcuts::addHotKey)->shortcut, shortcuts::addHotKeyDefault);
        QCOMPARE(storedShortcutText(*m_store, QStringLiteral("neverDefined")), QString());
    }

    void keyPress_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<Result>("result");
        QTest::addColumn<QString>("stored"); // JSON text, "false", or the default's text when unchanged
        const QString unchanged = QStringLiteral(R"({"carbonKeyCode":9,"carbonModifiers":768})");
        QTest::newRow("Ctrl+Alt+K") << int(Qt::Key_K) << int(Qt::ControlModifier | Qt::AltModifier)
                                    << Result::Recorded << R"({"carbonKeyCode":40,"carbonModifiers":6144})";
        QTest::newRow("Super+Space") << int(Qt::Key_Space) << int(Qt::MetaModifier) << Result::Recorded
                                     << R"({"carbonKeyCode":49,"carbonModifiers":256})";
        QTest::newRow("Shift+Super+! is 1") << int(Qt::Key_Exclam) << int(Qt::ShiftModifier | Qt::MetaModifier)
                                            << Result::Recorded << R"({"carbonKeyCode":18,"carbonModifiers":768})";
        QTest::newRow("Shift+F5") << int(Qt::Key_F5) << int(Qt::ShiftModifier) << Result::Recorded
                                  << R"({"carbonKeyCode":96,"carbonModifiers":512})";
        QTest::newRow("plain letter refused") << int(Qt::Key_V) << 0 << Result::Refused << unchanged;
        QTest::newRow("Shift+letter refused") << int(Qt::Key_V) << int(Qt::ShiftModifier) << Result::Refused
                                              << unchanged;
        QTest::newRow("unknown key refused") << int(Qt::Key_Print) << int(Qt::ControlModifier) << Result::Refused
                                             << unchanged;
        QTest::newRow("modifier alone waits") << int(Qt::Key_Meta) << int(Qt::MetaModifier) << Result::Waiting
                                              << unchanged;
        QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << 0 << Result::Cancelled << unchanged;
        QTest::newRow("Backspace clears") << int(Qt::Key_Backspace) << 0 << Result::Cleared << "false";
        QTest::newRow("Ctrl+Escape is a shortcut") << int(Qt::Key_Escape) << int(Qt::ControlModifier)
                                                   << Result::Recorded
                                                   << R"({"carbonKeyCode":53,"carbonModifiers":4096})";
    }

    void keyPress()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(Result, result);
        QFETCH(QString, stored);

        ShortcutRegistration registration;
        ShortcutRecorderModel model(*m_store, shortcuts::contextHotKey, &registration);
        QSignalSpy storeSpy(m_store.get(), &ShortcutStore::shortcutChanged);
        QCOMPARE(model.keyPressed(key, Qt::KeyboardModifiers::fromInt(modifiers)), Result::Ignored);

        model.startRecording();
        QVERIFY(registration.isRecording());
        QCOMPARE(model.keyPressed(key, Qt::KeyboardModifiers::fromInt(modifiers)), result);

        const bool keepsRecording = result == Result::Refused || result == Result::Waiting;
        QCOMPARE(model.isRecording(), keepsRecording);
        QCOMPARE(registration.isRecording(), keepsRecording);
        QCOMPARE(!model.message().isEmpty(), result == Result::Refused);
        const QVariant raw = m_preferences->value(ShortcutStore::keyFor(shortcuts::contextHotKey));
        if (stored == QLatin1String("false")) {
            QCOMPARE(raw.typeId(), QMetaType::Bool);
            QCOMPARE(raw.toBool(), false);
            QCOMPARE(model.displayText(), QString());
        } else {
            QCOMPARE(raw.toString(), stored);
        }
        // The handlers follow through the store's announcement, once per write.
        const bool wrote = result == Result::Recorded || result == Result::Cleared;
        QCOMPARE(storeSpy.count(), wrote ? 1 : 0);
        if (wrote)
            QCOMPARE(storeSpy.first().first().toString(), shortcuts::contextHotKey);
    }

    void recordedShortcutSurvivesARestart()
    {
        const QString path = m_preferences->fileName();
        ShortcutRecorderModel model(*m_store, shortcuts::addHotKey);
        model.startRecording();
        model.keyPressed(Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
        Preferences reopened(path);
        ShortcutStore store(reopened);
        store.define(shortcuts::addHotKey, shortcuts::addHotKeyDefault);
        QCOMPARE(storedShortcutText(store, shortcuts::addHotKey), QStringLiteral("Ctrl+Shift+Insert"));
    }

    void clearedShortcutStaysClearedAfterARestart()
    {
        const QString path = m_preferences->fileName();
        ShortcutRecorderModel(*m_store, shortcuts::contextHotKey).clear();
        Preferences reopened(path);
        ShortcutStore store(reopened);
        store.define(shortcuts::contextHotKey, shortcuts::contextHotKeyDefault);
        QVERIFY(!store.shortcut(shortcuts::contextHotKey));
        QCOMPARE(storedShortcutText(store, shortcuts::contextHotKey), QString());
    }

    void conflictIsShownForTheHeldCombinationOnly()
    {
        ShortcutRegistration registration;
        ShortcutRecorderModel model(*m_store, shortcuts::contextHotKey, &registration);
        ShortcutRecorderModel other(*m_store, shortcuts::addHotKey, &registration);
        QSignalSpy spy(&model, &ShortcutRecorderModel::changed);

        registration.reportConflict(shortcuts::contextHotKey, shortcuts::contextHotKeyDefault);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(model.message(), QStringLiteral("Shift+Super+V is already used by another program."));
        QCOMPARE(other.message(), QString());

        // Recording another combination drops the stale message even before the grabber answers.
        model.startRecording();
        model.keyPressed(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(model.message(), QString());

        registration.reportConflict(shortcuts::contextHotKey, *model.shortcut());
        QVERIFY(!model.message().isEmpty());
        registration.reportRegistered(shortcuts::contextHotKey);
        QCOMPARE(model.message(), QString());
        QVERIFY(!registration.conflict(shortcuts::contextHotKey));
    }

    void destroyedRecorderEndsRecording()
    {
        ShortcutRegistration registration;
        QSignalSpy spy(&registration, &ShortcutRegistration::recordingChanged);
        {
            ShortcutRecorderModel a(*m_store, shortcuts::contextHotKey, &registration);
            ShortcutRecorderModel b(*m_store, shortcuts::addHotKey, &registration);
            a.startRecording();
            b.startRecording();
            a.cancelRecording();
            QVERIFY(registration.isRecording());
        }
        QVERIFY(!registration.isRecording());
        QCOMPARE(spy.count(), 2); // on, then off once the last recorder is gone
    }

    void widgetRecordsFromKeyEvents()
    {
        ShortcutRecorder recorder(*m_store, shortcuts::contextHotKey);
        auto *field = recorder.findChild<QToolButton *>(QStringLiteral("shortcutField"));
        auto *clear = recorder.findChild<QToolButton *>(QStringLiteral("shortcutClear"));
        QCOMPARE(field->text(), QStringLiteral("Shift+Super+V"));

        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(recorder.model().isRecording());
        QTest::sendKeyEvent(QTest::KeyAction::Press, &recorder, Qt::Key_Tab, QString(),
                            Qt::ControlModifier | Qt::MetaModifier);
        QCOMPARE(field->text(), QStringLiteral("Ctrl+Super+Tab"));

        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(field->text(), QStringLiteral("None"));
        QVERIFY(!clear->isEnabled());
    }
};

QTEST_MAIN(TestShortcutRecorder)
#include "tst_ShortcutRecorder.moc"
