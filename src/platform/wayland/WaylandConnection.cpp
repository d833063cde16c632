#include "platform/wayland/WaylandConnection.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <wayland-client.h>

#include <algorithm>

namespace kestrova::wayland {

std::unique_ptr<Connection> Connection::open()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return nullptr;
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    std::unique_ptr<Connection> connection(new Connection(display));
    if (!connection->roundtrip())
        return nullptr;
    return connection;
}

Connection::Connection(wl_display *display)
    : m_display(display)
{
    static const wl_registry_listener listener = {&Connection::onGlobal, &Connection::onGlobalRemove};
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &listener, this);
    m_notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &Connection::readEvents);
    // Requests made from any handler go out before the loop sleeps.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &Connection::flush);
}

Connection::~Connection()
{
    m_notifier.reset();
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
}

void Connection::onGlobal(void *data, wl_registry *registry, quint32 name, const char *interface, quint32 version)
{
    auto *self = static_cast<Connection *>(data);
    self->m_globals.append({name, QString::fromUtf8(interface), version});
    self->m_names.append(QString::fromUtf8(interface));
    if (!self->m_seat && qstrcmp(interface, wl_seat_interface.name) == 0)
        self->m_seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

void Connection::onGlobalRemove(void *data, wl_registry *, quint32 name)
{
    auto *self = static_cast<Connection *>(data);
    const auto gone = std::find_if(self->m_globals.cbegin(), self->m_globals.cend(),
                                   [name](const Global &global) { return global.name == name; });
    if (gone == self->m_globals.cend())
        return;
    self->m_names.removeOne(gone->interface);
    self->m_globals.erase(gone);
}

bool Connection::offers(const char *interfaceName) const
{
    return m_names.contains(QString::fromUtf8(interfaceName));
}

void *Connection::bind(const wl_interface *interface, quint32 maxVersion) const
{
    for (const Global &global : m_globals) {
        if (global.interface == QLatin1String(interface->name))
            return wl_registry_bind(m_registry, global.name, interface, std::min(global.version, maxVersion));
    }
    return nullptr;
}

QList<void *> Connection::bindAll(const wl_interface *interface, quint32 maxVersion) const
{
    QList<void *> bound;
    for (const Global &global : m_globals) {
        if (global.interface == QLatin1String(interface->name))
            bound << wl_registry_bind(m_registry, global.name, interface, std::min(global.version, maxVersion));
    }
    return bound;
}

void Connection::flush()
{
    if (m_broken)
        return;
    wl_display_flush(m_display);
    checkError();
}

bool Connection::roundtrip()
{
    if (m_broken)
        return false;
    const bool ok = wl_display_roundtrip(m_display) >= 0;
    checkError();
    return ok && !m_broken;
}

void Connection::readEvents()
{
    if (m_broken)
        return;
    while (wl_display_prepare_read(m_display) != 0)
        wl_display_dispatch_pending(m_display);
    wl_display_read_events(m_display);
    wl_display_dispatch_pending(m_display);
    checkError();
}

void Connection::checkError()
{
    if (m_broken || wl_display_get_error(m_display) == 0)
        return;
    m_broken = true;
    m_notifier->setEnabled(false);
    emit broken();
}

} // namespace kestrova::wayland
