// A desktop portal of our own for the portal tests, on the session bus: the RemoteDesktop and
// GlobalShortcuts interfaces, answering every request at once and writing each call it gets to
// LOG, one line each. FAKE_PORTAL_REFUSE=1: the user refuses (Start, BindShortcuts).
// FAKE_PORTAL_TOKEN: the restore token it gives out (default "token-1"). FAKE_PORTAL_VERSION: the
// version its interfaces tell (default 1; 2 adds ConfigureShortcuts). The tests play the
// user's keys through io.kestrova.FakePortal.Press/Release(id) at /io/kestrova/FakePortal, and
// the user's change in the desktop's settings through ChangeTrigger(id, description) there
// (ShortcutsChanged). BindShortcuts describes each trigger it binds as the preferred one as sent.
//
// usage: prog_fake_portal LOG
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QTimer>

namespace {

struct Shortcut
{
    QString id;
    QVariantMap properties;
};
using Shortcuts = QList<Shortcut>;

} // namespace

Q_DECLARE_METATYPE(Shortcut)

QDBusArgument &operator<<(QDBusArgument &argument, const Shortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Shortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

QString senderPart(const QString &uniqueName)
{
    QString sender = uniqueName.mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return sender;
}

class Portal : public QDBusVirtualObject
{
public:
    explicit Portal(const QString &logPath)
        : m_log(logPath)
    {
        m_log.open(QIODevice::WriteOnly | QIODevice::Append);
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        m_bus = connection;
        const QString member = message.member();
        const QVariantList args = message.arguments();
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
            const uint version = qEnvironmentVariable("FAKE_PORTAL_VERSION", QStringLiteral("1")).toUInt();
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(version))));
            return true;
        }
        if (message.path() == QLatin1String("/io/kestrova/FakePortal") && member == QLatin1String("ChangeTrigger")) {
            emitShortcutsChanged(args.value(0).toString(), args.value(1).toString());
            connection.send(message.createReply());
            return true;
        }
        if (message.path() == QLatin1String("/io/kestrova/FakePortal")) {
            emitShortcutSignal(member == QLatin1String("Press") ? QStringLiteral("Activated") : QStringLiteral("Deactivated"),
                               args.value(0).toString());
            connection.send(message.createReply());
            return true;
        }
        if (member == QLatin1String("Close")) {
            line(QStringLiteral("Close"));
            connection.send(message.createReply());
            return true;
        }
        if (member == QLatin1String("ConfigureShortcuts")) {
            const bool ours = qdbus_cast<QDBusObjectPath>(args.value(0)).path() == m_session;
            line(QStringLiteral("ConfigureShortcuts ") + (ours ? QStringLiteral("session") : QStringLiteral("other")));
            connection.send(message.createReply());
            return true;
        }
        if (member == QLatin1String("NotifyKeyboardKeysym")) {
            line(QStringLiteral("key 0x%1 %2").arg(args.value(2).toInt(), 0, 16).arg(args.value(3).toUInt() ? "down" : "up"));
            return true;
        }
        const QVariantMap options = qdbus_cast<QVariantMap>(args.last());
        const bool refuse = qEnvironmentVariable("FAKE_PORTAL_REFUSE") == QLatin1String("1");
        QVariantMap results;
        uint response = 0;
        if (member == QLatin1String("CreateSession")) {
            m_session = QStringLiteral("%1/session/%2/%3")
                            .arg(portalPath, senderPart(message.service()),
                                 options.value(QStringLiteral("session_handle_token")).toString());
            line(message.interface() == QLatin1String("org.freedesktop.portal.GlobalShortcuts")
                     ? QStringLiteral("CreateSession shortcuts")
                     : QStringLiteral("CreateSession"));
            results.insert(QStringLiteral("session_handle"), m_session);
        } else if (member == QLatin1String("SelectDevices")) {
            line(QStringLiteral("SelectDevices types=%1 persist_mode=%2 restore_token=%3")
                     .arg(options.value(QStringLiteral("types")).toUInt())
                     .arg(options.value(QStringLiteral("persist_mode")).toUInt())
                     .arg(options.value(QStringLiteral("restore_token")).toString()));
        } else if (member == QLatin1String("Start")) {
            line(QStringLiteral("Start"));
            response = refuse ? 1 : 0;
            results.insert(QStringLiteral("devices"), uint(1));
            results.insert(QStringLiteral("restore_token"), qEnvironmentVariable("FAKE_PORTAL_TOKEN", QStringLiteral("token-1")));
        } else if (member == QLatin1String("BindShortcuts")) {
            auto shortcuts = qdbus_cast<Shortcuts>(args.value(1));
            QStringList described;
            for (Shortcut &shortcut : shortcuts) {
                const QString trigger = shortcut.properties.value(QStringLiteral("preferred_trigger")).toString();
                described << shortcut.id + QLatin1Char('=') + trigger;
                shortcut.properties.insert(QStringLiteral("trigger_description"), trigger);
            }
            line(QStringLiteral("BindShortcuts ") + described.join(QLatin1Char(' ')));
            response = refuse ? 1 : 0;
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts));
        } else {
            return false;
        }
        const QString request = QStringLiteral("%1/request/%2/%3")
                                    .arg(portalPath, senderPart(message.service()),
                                         options.value(QStringLiteral("handle_token")).toString());
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                         QStringLiteral("Response"));
        signal << response << results;
        connection.send(signal);
        return true;
    }

private:
    void line(const QString &text)
    {
        m_log.write(text.toUtf8() + '\n');
        m_log.flush();
    }

    void emitShortcutSignal(const QString &name, const QString &id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), name);
        signal << QVariant::fromValue(QDBusObjectPath(m_session)) << id << quint64(0) << QVariantMap{};
        m_bus.send(signal);
    }

    void emitShortcutsChanged(const QString &id, const QString &description)
    {
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                         QStringLiteral("ShortcutsChanged"));
        const Shortcuts changed{{id, {{QStringLiteral("trigger_description"), description}}}};
        signal << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(changed);
        m_bus.send(signal);
    }

    QFile m_log;
    QString m_session;
    QDBusConnection m_bus = QDBusConnection::sessionBus();
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 2)
        return 2;
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<Shortcuts>();
    Portal portal(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal, QDBusConnection::SubPath);
    bus.registerVirtualObject(QStringLiteral("/io/kestrova/FakePortal"), &portal);
    if (!bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
        return 1;
    return QCoreApplication::exec();
}
