#include "platform/DesktopBackends.h"

#include "platform/DesktopProbe.h"
#include "platform/GnomeKeybindings.h"
#include "platform/SecretStore.h"
#include "platform/wayland/PortalGlobalShortcuts.h"
#include "platform/wayland/RemoteDesktopKeySynthesizer.h"
#include "platform/wayland/WaylandActiveWindow.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandKeySynthesizer.h"
#include "platform/wayland/WaylandPanelKeyboard.h"
#include "platform/wayland/WaylandPasteboard.h"
#include "platform/wayland/WaylandPointerPlacement.h"
#include "platform/x11/X11ActiveWindow.h"
#include "platform/x11/X11ClipboardWatcher.h"
#include "platform/x11/X11Compositor.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11GlobalShortcuts.h"
#include "platform/x11/X11KeySynthesizer.h"
#include "platform/x11/X11PanelKeyboard.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cstdio>

namespace kestrova {

namespace {

DesktopBackends x11DesktopBackends(xcb_connection_t *connection, ShortcutStore &store)
{
    DesktopBackends backends;
    backends.keySynthesizer = std::make_unique<X11KeySynthesizer>(connection);
    backends.activeWindow = std::make_unique<X11ActiveWindow>(connection);
    backends.globalShortcuts = std::make_unique<X11GlobalShortcuts>(connection, store);
    backends.panelKeyboard = std::make_unique<X11PanelKeyboard>(connection);
    backends.pointerPlacement = std::make_unique<CursorPointerPlacement>();
    backends.compositor = std::make_unique<X11Compositor>(connection);
    backends.clipboardWatcher = X11ClipboardWatcher::create(); // its own connection, to the same display
    return backends;
}

// How a desktop binding starts this program: by name when that finds this very binary on the
// PATH, else by its path (quoted as a shell word, the way the desktop splits the command).
QString launchCommand()
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString found = QStandardPaths::findExecutable(QStringLiteral("kestrova"));
    if (!found.isEmpty() && QFileInfo(found).canonicalFilePath() == self)
        return QStringLiteral("kestrova");
    QString quoted = self;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The remote-desktop consent's restore token lives in the keyring, like any credential: it
// lets this program type into every window without asking again.
RestoreTokenStore keyringRestoreToken()
{
    const QString key = QStringLiteral("remote-desktop-restore-token");
    return {
        [key] { return SecretStore::read(key).secret; },
        [key](const QString &token) {
            const SecretStore::Outcome outcome = SecretStore::write(key, token);
            if (!outcome.ok)
                std::fprintf(stderr, "kestrova: the desktop's consent to type can't be kept (%s); it will ask "
                                     "again at the next start\n", qPrintable(outcome.error));
        },
    };
}

QString waylandNotice(const DesktopBackends &backends, ShortcutStore &store)
{
    if (backends.plan.shortcuts == ShortcutWay::GnomeBindings || backends.plan.shortcuts == ShortcutWay::Portal)
        return {};
    const std::optional<Shortcut> menu = store.shortcut(shortcuts::contextHotKey);
    const std::optional<Shortcut> add = store.shortcut(shortcuts::addHotKey);
    if (backends.plan.shortcuts == ShortcutWay::CompositorBindings) {
        const QStringList lines = compositorBindingLines(backends.offers.session, menu ? &*menu : nullptr,
                                                         add ? &*add : nullptr);
        return QStringLiteral("a Wayland session: bind the shortcuts in the compositor's configuration:\n  ")
               + lines.join(QStringLiteral("\n  "));
    }
    return QStringLiteral("a Wayland session: bind \"kestrova menu\" and \"kestrova add\" in the desktop's "
                          "shortcut settings (\"kestrova doctor\" tells more)");
}

DesktopBackends waylandDesktopBackends(const DesktopOffers &offers, std::shared_ptr<wayland::Connection> connection,
                                       ShortcutStore &store)
{
    DesktopBackends backends;
    backends.session = connection;
    backends.offers = offers;
    backends.plan = planDesktop(offers);

    std::unique_ptr<WaylandActiveWindow> toplevels;
    if (connection && backends.plan.toplevelList)
        toplevels = WaylandActiveWindow::create(*connection);
    if (connection && backends.plan.paste == PasteWay::VirtualKeyboard)
        backends.keySynthesizer = WaylandKeySynthesizer::create(*connection, toplevels.get());
    if (backends.plan.paste == PasteWay::RemoteDesktop)
        backends.keySynthesizer = std::make_unique<RemoteDesktopKeySynthesizer>(QDBusConnection::sessionBus(),
                                                                                 keyringRestoreToken());
    if (!backends.keySynthesizer) {
        backends.plan.paste = PasteWay::None;
        backends.keySynthesizer = std::make_unique<UnavailableKeySynthesizer>();
    }
    if (toplevels)
        backends.activeWindow = std::move(toplevels);
    else
        backends.activeWindow = std::make_unique<MemoryActiveWindow>();
    const bool dataControl = backends.plan.clipboard == ClipboardWay::ExtDataControl
                             || backends.plan.clipboard == ClipboardWay::WlrDataControl;
    if (connection && dataControl)
        backends.pasteboard = WaylandPasteboard::create(*connection, backends.plan.clipboard == ClipboardWay::ExtDataControl
                                                                         ? WaylandPasteboard::Protocol::Ext
                                                                         : WaylandPasteboard::Protocol::Wlr);
    if (!backends.pasteboard && dataControl)
        backends.plan.clipboard = offers.x11 ? ClipboardWay::X11Selection : ClipboardWay::None;
    // The desktop runs the commands its bindings name; nothing to grab here.
    if (backends.plan.shortcuts == ShortcutWay::Portal)
        backends.globalShortcuts = std::make_unique<PortalGlobalShortcuts>(QDBusConnection::sessionBus(), store);
    else if (backends.plan.shortcuts == ShortcutWay::GnomeBindings)
        backends.globalShortcuts = std::make_unique<GnomeKeybindings>(store, launchCommand());
    else
        backends.globalShortcuts = std::make_unique<MemoryGlobalShortcuts>(store);
    backends.panelKeyboard = std::make_unique<WaylandPanelKeyboard>(x11::connection());
    if (connection)
        backends.pointerPlacement = std::make_unique<WaylandPointerPlacement>(*connection);
    else
        backends.pointerPlacement = std::make_unique<MemoryPointerPlacement>();
    if (xcb_connection_t *x = x11::connection())
        backends.compositor = std::make_unique<X11Compositor>(x);
    else
        backends.compositor = std::make_unique<MemoryCompositor>();
    backends.notice = waylandNotice(backends, store);
    return backends;
}

} // namespace

DesktopBackends memoryDesktopBackends(ShortcutStore &store)
{
    DesktopBackends backends;
    backends.keySynthesizer = std::make_unique<MemoryKeySynthesizer>();
    backends.activeWindow = std::make_unique<MemoryActiveWindow>();
    backends.globalShortcuts = std::make_unique<MemoryGlobalShortcuts>(store);
    backends.panelKeyboard = std::make_unique<MemoryPanelKeyboard>();
    backends.pointerPlacement = std::make_unique<CursorPointerPlacement>();
    backends.compositor = std::make_unique<MemoryCompositor>();
    return backends;
}

DesktopBackends chooseDesktopBackends(ShortcutStore &store)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (DesktopSession::fromEnvironment(environment).kind == SessionKind::Wayland) {
        std::shared_ptr<wayland::Connection> connection = wayland::Connection::open();
        return waylandDesktopBackends(probeDesktop(environment, connection.get()), std::move(connection), store);
    }
    if (xcb_connection_t *connection = x11::connection()) {
        DesktopBackends backends = x11DesktopBackends(connection, store);
        backends.offers.session = DesktopSession::fromEnvironment(environment);
        backends.offers.x11 = true;
        backends.plan = planDesktop(backends.offers);
        return backends;
    }
    DesktopBackends backends = memoryDesktopBackends(store);
    backends.notice = QStringLiteral("not on an X11 display; global shortcuts are off "
                                     "(bind \"kestrova menu\" and \"kestrova add\" in the desktop's own shortcuts)");
    return backends;
}

} // namespace kestrova
