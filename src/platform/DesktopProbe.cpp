#include "platform/DesktopProbe.h"

#include "platform/wayland/DesktopPortal.h"
#include "platform/wayland/WaylandConnection.h"

#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>

namespace kestrova {

namespace {

bool x11Answers(const QProcessEnvironment &environment)
{
    const QByteArray display = environment.value(QStringLiteral("DISPLAY")).toLocal8Bit();
    if (display.isEmpty())
        return false;
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    const bool ok = connection && !xcb_connection_has_error(connection);
    if (connection)
        xcb_disconnect(connection);
    return ok;
}

// GNOME's media-keys schema is installed and its list of custom keybindings can be written.
bool gnomeKeybindingsWritable()
{
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return false;
    QProcess process;
    process.start(gsettings, {QStringLiteral("writable"), QStringLiteral("org.gnome.settings-daemon.plugins.media-keys"),
                              QStringLiteral("custom-keybindings")});
    return process.waitForFinished(2000) && process.exitCode() == 0
           && process.readAllStandardOutput().trimmed() == "true";
}

} // namespace

DesktopOffers probeDesktop(const QProcessEnvironment &environment, const wayland::Connection *connection)
{
    DesktopOffers offers;
    offers.session = DesktopSession::fromEnvironment(environment);
    offers.x11 = x11Answers(environment);
    if (offers.session.kind == SessionKind::Wayland) {
        if (connection) {
            offers.waylandGlobals = connection->globalNames();
        } else if (const auto probe = wayland::Connection::open()) {
            offers.waylandGlobals = probe->globalNames();
        }
        offers.remoteDesktopPortal =
            portal::offers(QDBusConnection::sessionBus(), QStringLiteral("org.freedesktop.portal.RemoteDesktop"));
        offers.globalShortcutsPortal =
            portal::offers(QDBusConnection::sessionBus(), QStringLiteral("org.freedesktop.portal.GlobalShortcuts"));
        if (offers.session.family == DesktopFamily::Gnome)
            offers.gnomeKeybindings = gnomeKeybindingsWritable();
    }
    return offers;
}

} // namespace kestrova
