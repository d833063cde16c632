#include "platform/wayland/PortalGlobalShortcuts.h"

#include "platform/DesktopSession.h"
#include "platform/wayland/DesktopPortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <cstdio>

namespace {

struct PortalShortcut
{
    QString id;
    QVariantMap properties;
};

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace kestrova {

namespace {

const QString globalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

QString descriptionOf(const QString &name)
{
    return name == shortcuts::addHotKey ? QStringLiteral("Add a snippet from the selection")
                                        : QStringLiteral("Open the paste menu");
}

} // namespace

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus, ShortcutStore &store, QObject *parent)
    : GlobalShortcuts(store, parent)
    , m_store(store)
    , m_bus(std::move(bus))
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    m_bindSoon.setSingleShot(true);
    m_bindSoon.setInterval(0);
    connect(&m_bindSoon, &QTimer::timeout, this, &PortalGlobalShortcuts::bind);
    m_bus.connect(QLatin1String(portal::service), QLatin1String(portal::path), globalShortcuts,
                  QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    m_bus.connect(QLatin1String(portal::service), QLatin1String(portal::path), globalShortcuts,
                  QStringLiteral("Deactivated"), this,
                  SLOT(onDeactivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    m_bus.connect(QLatin1String(portal::service), QLatin1String(portal::path), globalShortcuts,
                  QStringLiteral("ShortcutsChanged"), this, SLOT(onShortcutsChanged(QDBusMessage)));
    QDBusMessage get = QDBusMessage::createMethodCall(QLatin1String(portal::service), QLatin1String(portal::path),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << globalShortcuts << QStringLiteral("version");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        if (!reply.isError())
            m_portalVersion = reply.value().variant().toUInt();
    });
}

bool PortalGlobalShortcuts::openDesktopDialog()
{
    if (m_portalVersion < 2 || !m_bound || m_session.isEmpty())
        return false;
    QDBusMessage configure = QDBusMessage::createMethodCall(QLatin1String(portal::service), QLatin1String(portal::path),
                                                            globalShortcuts, QStringLiteral("ConfigureShortcuts"));
    configure << QVariant::fromValue(QDBusObjectPath(m_session)) << QString() << QVariantMap{};
    return m_bus.send(configure);
}

PortalGlobalShortcuts::~PortalGlobalShortcuts()
{
    closeSession();
}

std::optional<ShortcutProblem> PortalGlobalShortcuts::grab(const QString &name, const Shortcut &shortcut)
{
    if (portalTrigger(shortcut).isEmpty())
        return ShortcutProblem::UnknownKey;
    m_wanted.insert(name, shortcut);
    m_bindSoon.start();
    return std::nullopt;
}

void PortalGlobalShortcuts::ungrab(const QString &name, const Shortcut &)
{
    m_wanted.remove(name);
    m_bindSoon.start();
}

void PortalGlobalShortcuts::bind()
{
    closeSession();
    setBound(false);
    if (m_wanted.isEmpty())
        return;
    const quint64 generation = ++m_generation;
    portal::request(m_bus, globalShortcuts, QStringLiteral("CreateSession"),
                    {QVariantMap{{QStringLiteral("session_handle_token"), QStringLiteral("kestrova")}}}, this,
                    [this, generation](portal::Response response, const QVariantMap &results) {
                        const QString session = results.value(QStringLiteral("session_handle")).toString();
                        if (generation != m_generation)
                            return;
                        if (response != portal::Response::Granted || session.isEmpty()) {
                            std::fprintf(stderr, "kestrova: the desktop gave no session for global shortcuts\n");
                            return;
                        }
                        m_session = session;
                        bindIn(session);
                    });
}

void PortalGlobalShortcuts::bindIn(const QString &session)
{
    QList<PortalShortcut> list;
    QStringList names = m_wanted.keys();
    names.sort();
    for (const QString &name : std::as_const(names))
        list.append({name,
                     {{QStringLiteral("description"), descriptionOf(name)},
                      {QStringLiteral("preferred_trigger"), portalTrigger(m_wanted.value(name))}}});
    const quint64 generation = m_generation;
    portal::request(m_bus, globalShortcuts, QStringLiteral("BindShortcuts"),
                    {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(list), QString(), QVariantMap{}},
                    this, [this, generation](portal::Response response, const QVariantMap &results) {
                        if (generation != m_generation)
                            return;
                        if (response == portal::Response::Granted)
                            takeTriggers(results.value(QStringLiteral("shortcuts")));
                        if (response != portal::Response::Granted)
                            closeSession();
                        if (response != portal::Response::Granted)
                            std::fprintf(stderr, "kestrova: the desktop did not take Kestrova's global shortcuts; "
                                                 "bind \"kestrova menu\" and \"kestrova add\" in its settings\n");
                        setBound(response == portal::Response::Granted);
                    });
}

// Keeps the desktop's words for each of our shortcuts it lists; one it lists without a trigger
// shows the stored combination again.
void PortalGlobalShortcuts::takeTriggers(const QVariant &shortcuts)
{
    if (!shortcuts.canConvert<QDBusArgument>())
        return;
    const auto list = qdbus_cast<QList<PortalShortcut>>(shortcuts);
    for (const PortalShortcut &shortcut : list) {
        if (m_wanted.contains(shortcut.id))
            m_store.setDesktopTrigger(shortcut.id,
                                      shortcut.properties.value(QStringLiteral("trigger_description")).toString());
    }
}

void PortalGlobalShortcuts::onShortcutsChanged(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    if (args.size() < 2 || qdbus_cast<QDBusObjectPath>(args.at(0)).path() != m_session || m_session.isEmpty())
        return;
    takeTriggers(args.at(1));
}

void PortalGlobalShortcuts::closeSession()
{
    if (m_session.isEmpty())
        return;
    m_bus.send(QDBusMessage::createMethodCall(QLatin1String(portal::service), m_session,
                                              QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
    m_session.clear();
}

void PortalGlobalShortcuts::setBound(bool bound)
{
    if (bound == m_bound)
        return;
    m_bound = bound;
    emit boundChanged(bound);
}

void PortalGlobalShortcuts::onActivated(const QDBusObjectPath &session, const QString &id, qulonglong,
                                        const QVariantMap &)
{
    if (session.path() == m_session && m_wanted.contains(id))
        keyDown(id);
}

void PortalGlobalShortcuts::onDeactivated(const QDBusObjectPath &session, const QString &id, qulonglong,
                                          const QVariantMap &)
{
    if (session.path() == m_session && m_wanted.contains(id))
        keyUp(id);
}

} // namespace kestrova
