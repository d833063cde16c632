#include "platform/KeyStroke.h"
#include "platform/Preferences.h"
#include "platform/ShortcutRecorderModel.h"
#include "platform/ShortcutRegistration.h"
#include "platform/ShortcutStore.h"
#include "platform/wayland/PortalGlobalShortcuts.h"
#include "platform/wayland/RemoteDesktopKeySynthesizer.h"

#include <QDBusConnectionInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;

// The desktop portal's remote-desktop keyboard (the paste) and global shortcuts, against a portal
// of our own (prog_fake_portal) on a private bus.
class TestDesktopPortal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void firstStartAsksOnceAndTypes();
    void nextStartRestoresTheConsent();
    void refusedConsentTypesNothing();
    void portalThatVanishesAndComesBack();
    void shortcutsBoundAndDelivered();
    void changedShortcutBoundAgain();
    void recorderOpensTheDesktopsDialog_data();
    void recorderOpensTheDesktopsDialog();
    void recorderShowsTheDesktopsTrigger();

private:
    void startPortal(const QStringList &environment = {});
    void stopPortal();
    QStringList log() const;
    QStringList keyLines() const;
    void userCalls(const QString &member, const QVariantList &arguments);
    void userPresses(const QString &member, const QString &id);
    void userChangesTrigger(const QString &id, const QString &description);
    RestoreTokenStore tokens() { return {[this] { return m_token; }, [this](const QString &t) { m_token = t; }}; }

    QProcess m_daemon;
    QString m_address;
    std::optional<QDBusConnection> m_bus;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_portal;
    std::optional<QString> m_token;
};

void TestDesktopPortal::initTestCase()
{
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1")});
    QVERIFY(m_daemon.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_daemon.canReadLine(), 10000);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    m_bus = QDBusConnection::connectToBus(m_address, QStringLiteral("portal-test"));
    QVERIFY(m_bus->isConnected());
}

void TestDesktopPortal::cleanupTestCase()
{
    m_bus.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("portal-test"));
    m_daemon.terminate();
    m_daemon.waitForFinished();
}

void TestDesktopPortal::init()
{
    m_token.reset();
    QFile::remove(m_dir.filePath(QStringLiteral("portal.log")));
    QFile::remove(m_dir.filePath(QStringLiteral("preferences.conf")));
}

void TestDesktopPortal::cleanup()
{
    stopPortal();
}

void TestDesktopPortal::startPortal(const QStringList &environment)
{
    m_portal = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    for (const QString &assignment : environment)
        env.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));
    m_portal->setProcessEnvironment(env);
    m_portal->setProcessChannelMode(QProcess::ForwardedChannels);
    m_portal->start(QCoreApplication::applicationDirPath() + QStringLiteral("/prog_fake_portal"),
                    {m_dir.filePath(QStringLiteral("portal.log"))});
    QVERIFY(m_portal->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_bus->interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop")),
                             10000);
}

void TestDesktopPortal::stopPortal()
{
    if (!m_portal)
        return;
    m_portal->kill();
    m_portal->waitForFinished();
    m_portal.reset();
}

QStringList TestDesktopPortal::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("portal.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList TestDesktopPortal::keyLines() const
{
    return log().filter(QRegularExpression(QStringLiteral("^key ")));
}

// The session is opened for the keyboard, to persist, and its token kept; a paste goes out as
// Ctrl down, V down, Ctrl up, V up, so no modifier stays down and the key-up carries none.
void TestDesktopPortal::firstStartAsksOnceAndTypes()
{
    startPortal();
    RemoteDesktopKeySynthesizer synthesizer(*m_bus, tokens());
    QTRY_COMPARE(synthesizer.state(), RemoteDesktopKeySynthesizer::State::Ready);
    QCOMPARE(log(), (QStringList{"CreateSession", "SelectDevices types=1 persist_mode=2 restore_token=", "Start"}));
    QCOMPARE(m_token, std::optional<QString>(QStringLiteral("token-1")));

    QSignalSpy posted(&synthesizer, &KeySynthesizer::posted);
    synthesizer.post(pasteStroke(false));
    QTRY_COMPARE(keyLines().size(), 4);
    QCOMPARE(keyLines(), (QStringList{"key 0xffe3 down", "key 0x76 down", "key 0xffe3 up", "key 0x76 up"}));
    QCOMPARE(posted.size(), 1);
}

// A paste asked for while the session starts waits for it; the kept token goes with the
// request, and the portal's new one replaces it.
void TestDesktopPortal::nextStartRestoresTheConsent()
{
    m_token = QStringLiteral("token-1");
    startPortal({QStringLiteral("FAKE_PORTAL_TOKEN=token-2")});
    RemoteDesktopKeySynthesizer synthesizer(*m_bus, tokens());
    QSignalSpy posted(&synthesizer, &KeySynthesizer::posted);
    synthesizer.post(pasteStroke(true));
    QTRY_COMPARE(posted.size(), 1);
    QVERIFY(log().contains(QStringLiteral("SelectDevices types=1 persist_mode=2 restore_token=token-1")));
    QCOMPARE(m_token, std::optional<QString>(QStringLiteral("token-2")));
    QCOMPARE(keyLines(), (QStringList{"key 0xffe3 down", "key 0xffe1 down", "key 0x76 down", "key 0xffe1 up",
                                      "key 0xffe3 up", "key 0x76 up"}));
}

void TestDesktopPortal::refusedConsentTypesNothing()
{
    startPortal({QStringLiteral("FAKE_PORTAL_REFUSE=1")});
    RemoteDesktopKeySynthesizer synthesizer(*m_bus, tokens());
    QSignalSpy notPosted(&synthesizer, &KeySynthesizer::notPosted);
    QSignalSpy posted(&synthesizer, &KeySynthesizer::posted);
    synthesizer.post(pasteStroke(false));
    QTRY_COMPARE(notPosted.size(), 1);
    QCOMPARE(synthesizer.state(), RemoteDesktopKeySynthesizer::State::Refused);
    QCOMPARE(posted.size(), 0);
    QVERIFY(keyLines().isEmpty());
    QVERIFY(!m_token);
}

// A paste while the portal is gone is not typed (the caller tells the user); a portal that
// comes back gets the kept consent and the session works again.
void TestDesktopPortal::portalThatVanishesAndComesBack()
{
    startPortal();
    RemoteDesktopKeySynthesizer synthesizer(*m_bus, tokens());
    QTRY_COMPARE(synthesizer.state(), RemoteDesktopKeySynthesizer::State::Ready);
    stopPortal();
    QTRY_COMPARE(synthesizer.state(), RemoteDesktopKeySynthesizer::State::Unavailable);
    QSignalSpy notPosted(&synthesizer, &KeySynthesizer::notPosted);
    synthesizer.post(pasteStroke(false));
    QCOMPARE(notPosted.size(), 1);

    QFile::remove(m_dir.filePath(QStringLiteral("portal.log")));
    startPortal();
    QTRY_COMPARE(synthesizer.state(), RemoteDesktopKeySynthesizer::State::Ready);
    QVERIFY(log().contains(QStringLiteral("SelectDevices types=1 persist_mode=2 restore_token=token-1")));
    QSignalSpy posted(&synthesizer, &KeySynthesizer::posted);
    synthesizer.post(pasteStroke(false));
    QTRY_COMPARE(posted.size(), 1);
}

void TestDesktopPortal::userCalls(const QString &member, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                       QStringLiteral("/io/kestrova/FakePortal"),
                                                       QStringLiteral("io.kestrova.FakePortal"), member);
    call.setArguments(arguments);
    QCOMPARE(m_bus->call(call).type(), QDBusMessage::ReplyMessage);
}

void TestDesktopPortal::userPresses(const QString &member, const QString &id)
{
    userCalls(member, {id});
}

// Both shortcuts go to the desktop in one binding, with their triggers; the desktop's
// activations reach the key-down and key-up handlers.
void TestDesktopPortal::shortcutsBoundAndDelivered()
{
    startPortal();
    Preferences preferences;
    ShortcutStore store(preferences);
    store.define(shortcuts::contextHotKey, shortcuts::contextHotKeyDefault);
    store.define(shortcuts::addHotKey, shortcuts::addHotKeyDefault);
    PortalGlobalShortcuts portalShortcuts(*m_bus, store);
    int opened = 0, added = 0;
    portalShortcuts.onKeyDown(shortcuts::contextHotKey, [&] { ++opened; });
    portalShortcuts.onKeyUp(shortcuts::addHotKey, [&] { ++added; });
    QTRY_VERIFY(portalShortcuts.isBound());
    QCOMPARE(log(), (QStringList{"CreateSession shortcuts", "BindShortcuts addHotKey=SHIFT+LOGO+c contextHotKey=SHIFT+LOGO+v"}));

    userPresses(QStringLiteral("Press"), shortcuts::contextHotKey);
    QTRY_COMPARE(opened, 1);
    userPresses(QStringLiteral("Press"), shortcuts::addHotKey);
    userPresses(QStringLiteral("Release"), shortcuts::addHotKey);
    QTRY_COMPARE(added, 1);
    QCOMPARE(opened, 1);
}

// A shortcut recorded in the settings is bound again, in a new session (the old one closed); a
// cleared one leaves the binding.
void TestDesktopPortal::changedShortcutBoundAgain()
{
    startPortal();
    Preferences preferences;
    ShortcutStore store(preferences);
    store.define(shortcuts::contextHotKey, shortcuts::contextHotKeyDefault);
    store.define(shortcuts::addHotKey, shortcuts::addHotKeyDefault);
    PortalGlobalShortcuts portalShortcuts(*m_bus, store);
    portalShortcuts.onKeyDown(shortcuts::contextHotKey, [] {});
    portalShortcuts.onKeyUp(shortcuts::addHotKey, [] {});
    QTRY_VERIFY(portalShortcuts.isBound());

    store.setShortcut(shortcuts::contextHotKey, Shortcut{96, Shortcut::control | Shortcut::option});
    store.setShortcut(shortcuts::addHotKey, std::nullopt);
    QTRY_COMPARE(log().size(), 5);
    QCOMPARE(log().mid(2), (QStringList{"Close", "CreateSession shortcuts", "BindShortcuts contextHotKey=CTRL+ALT+F5"}));
    QTRY_VERIFY(portalShortcuts.isBound());
}

// Recording a shortcut where the portal has a dialog for them (its version 2) opens that dialog
// for the bound session instead of listening for keys (which would take the shortcuts from the
// desktop meanwhile); an older portal leaves the recorder listening, and the binding stands.
void TestDesktopPortal::recorderOpensTheDesktopsDialog_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("portal 2: its dialog") << "2" << true;
    QTest::newRow("portal 1: the keys") << "1" << false;
}

void TestDesktopPortal::recorderOpensTheDesktopsDialog()
{
    QFETCH(QString, version);
    QFETCH(bool, dialog);
    startPortal({QStringLiteral("FAKE_PORTAL_VERSION=") + version});
    Preferences preferences;
    ShortcutStore store(preferences);
    store.define(shortcuts::contextHotKey, shortcuts::contextHotKeyDefault);
    PortalGlobalShortcuts portalShortcuts(*m_bus, store);
    portalShortcuts.onKeyDown(shortcuts::contextHotKey, [] {});
    ShortcutRegistration registration;
    registration.setDesktopDialog([&] { return portalShortcuts.openDesktopDialog(); });
    connect(&registration, &ShortcutRegistration::recordingChanged, &portalShortcuts, &GlobalShortcuts::setSuspended);
    QTRY_VERIFY(portalShortcuts.isBound());

    ShortcutRecorderModel recorder(store, shortcuts::contextHotKey, &registration);
    recorder.startRecording();
    QCOMPARE(recorder.isRecording(), !dialog);
    if (dialog) {
        QTRY_COMPARE(log().size(), 3);
        QCOMPARE(log().last(), QStringLiteral("ConfigureShortcuts session"));
        QVERIFY(portalShortcuts.isBound());
    } else {
        QTRY_VERIFY(!portalShortcuts.isBound()); // released while the recorder listens
        QVERIFY(!log().contains(QStringLiteral("ConfigureShortcuts session")));
    }
}

void TestDesktopPortal::userChangesTrigger(const QString &id, const QString &description)
{
    userCalls(QStringLiteral("ChangeTrigger"), {id, description});
}

// The recorder shows the trigger in the desktop's words: the one it bound, then the one the user
// set in the desktop's settings (without binding again), kept for the next start; a trigger the
// desktop no longer describes shows the stored combination. A grabber whose desktop names no
// triggers (X11) shows the stored combination whatever was kept.
void TestDesktopPortal::recorderShowsTheDesktopsTrigger()
{
    startPortal({QStringLiteral("FAKE_PORTAL_VERSION=2")});
    const QString file = m_dir.filePath(QStringLiteral("preferences.conf"));
    {
        Preferences preferences(file);
        ShortcutStore store(preferences);
        store.define(shortcuts::contextHotKey, shortcuts::contextHotKeyDefault);
        store.define(shortcuts::addHotKey, shortcuts::addHotKeyDefault);
        PortalGlobalShortcuts portalShortcuts(*m_bus, store);
        portalShortcuts.onKeyDown(shortcuts::contextHotKey, [] {});
        portalShortcuts.onKeyDown(shortcuts::addHotKey, [] {});
        ShortcutRegistration registration;
        registration.setDesktopDescribesTriggers(portalShortcuts.describesTriggers());
        ShortcutRecorderModel menu(store, shortcuts::contextHotKey, &registration);
        ShortcutRecorderModel add(store, shortcuts::addHotKey, &registration);
        QCOMPARE(menu.displayText(), QStringLiteral("Shift+Super+V"));
        QTRY_VERIFY(portalShortcuts.isBound());
        QCOMPARE(menu.displayText(), QStringLiteral("SHIFT+LOGO+v"));

        QSignalSpy menuChanged(&menu, &ShortcutRecorderModel::changed);
        userChangesTrigger(shortcuts::contextHotKey, QStringLiteral("Ctrl+Alt+V"));
        QTRY_COMPARE(menu.displayText(), QStringLiteral("Ctrl+Alt+V"));
        QVERIFY(!menuChanged.isEmpty());
        QCOMPARE(add.displayText(), QStringLiteral("SHIFT+LOGO+c"));
        QVERIFY(store.shortcut(shortcuts::contextHotKey) == shortcuts::contextHotKeyDefault);
        QCOMPARE(log().size(), 2); // no binding again
        userChangesTrigger(shortcuts::addHotKey, QString());
        QTRY_COMPARE(add.displayText(), QStringLiteral("Shift+Super+C"));
    }
    Preferences preferences(file);
    ShortcutStore store(preferences);
    ShortcutRegistration portal;
    portal.setDesktopDescribesTriggers(true);
    QCOMPARE(ShortcutRecorderModel(store, shortcuts::contextHotKey, &portal).displayText(), QStringLiteral("Ctrl+Alt+V"));
    ShortcutRegistration x11;
    QCOMPARE(ShortcutRecorderModel(store, shortcuts::contextHotKey, &x11).displayText(), QStringLiteral("Shift+Super+V"));
}

QTEST_MAIN(TestDesktopPortal)
#include "tst_DesktopPortal.moc"
