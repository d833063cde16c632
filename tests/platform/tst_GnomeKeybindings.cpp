#include "platform/GnomeKeybindings.h"
#include "platform/Preferences.h"
#include "platform/ShortcutStore.h"

#include <QProcess>
#include <QTest>

using namespace kestrova;

namespace {

const QString base = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");

QString gsettings(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("gsettings"), arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The list with the user's own first, then ours in any order.
QStringList sortedAfterFirst(QStringList list)
{
    if (list.size() > 1)
        std::sort(list.begin() + 1, list.end());
    return list;
}

QStringList bindingList()
{
    const auto list = parseGVariantStrings(gsettings(
        {QStringLiteral("get"), QLatin1String(GnomeKeybindings::listSchema), QStringLiteral("custom-keybindings")}));
    return list ? sortedAfterFirst(*list) : QStringList{QStringLiteral("<unreadable>")};
}

QString bindingKey(const QString &path, const QString &key)
{
    return gsettings({QStringLiteral("get"), QLatin1String(GnomeKeybindings::bindingSchema) + QLatin1Char(':') + path, key});
}

} // namespace

class TestGnomeKeybindings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Settings in a file of the test's own configuration folder, never the user's.
        qputenv("GSETTINGS_BACKEND", "keyfile");
        if (gsettings({QStringLiteral("list-schemas")}).split(QLatin1Char('\n')).contains(QLatin1String(GnomeKeybindings::listSchema)))
            return;
        QSKIP("GNOME's media-keys schema is not installed (gnome-settings-daemon-common)");
    }

    void parsesGVariantStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("strings");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty, typed") << "@as []" << QStringList{} << true;
        QTest::newRow("two") << "['/a/', '/b/']" << QStringList{"/a/", "/b/"} << true;
        QTest::newRow("quotes and backslashes") << "['it\\'s', \"say \\\"hi\\\"\", 'a\\\\b']"
                                                << QStringList{"it's", "say \"hi\"", "a\\b"} << true;
        QTest::newRow("not a list") << "'/a/'" << QStringList{} << false;
        QTest::newRow("unterminated") << "['/a/]" << QStringList{} << false;
    }

    void parsesGVariantStrings()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, strings);
        QFETCH(bool, valid);
        const auto parsed = parseGVariantStrings(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid)
            QCOMPARE(*parsed, strings);
        QCOMPARE(parseGVariantStrings(QLatin1Char('[') + gvariantString(QStringLiteral("it's \\ odd")) + QLatin1Char(']')),
                 std::optional(QStringList{QStringLiteral("it's \\ odd")}));
    }

    // Ours are added beside the user's own bindings, follow the stored shortcut, and leave the
    // list when the shortcut is cleared; the user's own stay as they were.
    void bindingsBesideTheUsersOwn()
    {
        const QString own = base + QStringLiteral("custom0/");
        gsettings({QStringLiteral("set"), QLatin1String(GnomeKeybindings::listSchema), QStringLiteral("custom-keybindings"),
                   QStringLiteral("['%1']").arg(own)});
        gsettings({QStringLiteral("set"), QLatin1String(GnomeKeybindings::bindingSchema) + QLatin1Char(':') + own,
                   QStringLiteral("binding"), QStringLiteral("'<Super>t'")});

        Preferences preferences;
        ShortcutStore store(preferences);
        store.define(shortcuts::contextHotKey, shortcuts::contextHotKeyDefault);
        store.define(shortcuts::addHotKey, shortcuts::addHotKeyDefault);
        GnomeKeybindings bindings(store, QStringLiteral("'/opt/my apps/kestrova'"));
        bindings.onKeyDown(shortcuts::contextHotKey, [] {});
        bindings.onKeyUp(shortcuts::addHotKey, [] {});

        const QString menu = GnomeKeybindings::bindingPath(shortcuts::contextHotKey);
        const QString add = GnomeKeybindings::bindingPath(shortcuts::addHotKey);
        QCOMPARE(bindingList(), (QStringList{own, add, menu}));
        QCOMPARE(bindingKey(menu, QStringLiteral("name")), QStringLiteral("'Kestrova paste menu'"));
        QCOMPARE(bindingKey(menu, QStringLiteral("command")), QStringLiteral("\"'/opt/my apps/kestrova' menu\""));
        QCOMPARE(bindingKey(menu, QStringLiteral("binding")), QStringLiteral("'<Shift><Super>v'"));
        QCOMPARE(bindingKey(add, QStringLiteral("command")), QStringLiteral("\"'/opt/my apps/kestrova' add\""));
        QCOMPARE(bindings.active(shortcuts::contextHotKey), std::optional(shortcuts::contextHotKeyDefault));

        store.setShortcut(shortcuts::contextHotKey, Shortcut{96, Shortcut::control | Shortcut::option});
        QCOMPARE(bindingList(), (QStringList{own, add, menu}));
        QCOMPARE(bindingKey(menu, QStringLiteral("binding")), QStringLiteral("'<Control><Alt>F5'"));

        store.setShortcut(shortcuts::addHotKey, std::nullopt);
        QCOMPARE(bindingList(), (QStringList{own, menu}));
        QCOMPARE(bindingKey(own, QStringLiteral("binding")), QStringLiteral("'<Super>t'"));
    }
};

QTEST_GUILESS_MAIN(TestGnomeKeybindings)
#include "tst_GnomeKeybindings.moc"
