#include "platform/DesktopBackends.h"

#include "platform/x11/X11ActiveWindow.h"
#include "platform/x11/X11ClipboardWatcher.h"
#include "platform/x11/X11Compositor.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11GlobalShortcuts.h"
#include "platform/x11/X11KeySynthesizer.h"
#include "platform/x11/X11PanelKeyboard.h"

namespace kestrova {

namespace {

DesktopBackends x11DesktopBackends(xcb_connection_t *connection, ShortcutStore &store)
{
    DesktopBackends backends;
    backends.keySynthesizer = std::make_unique<X11KeySynthesizer>(connection);
    backends.activeWindow = std::make_unique<X11ActiveWindow>(connection);
    backends.globalShortcuts = std::make_unique<X11GlobalShortcuts>(connection, store);
    backends.panelKeyboard = std::make_unique<X11PanelKeyboard>(connection);
    backends.compositor = std::make_unique<X11Compositor>(connection);
    backends.clipboardWatcher = X11ClipboardWatcher::create(); // its own connection, to the same display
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
    backends.compositor = std::make_unique<MemoryCompositor>();
    return backends;
}

DesktopBackends chooseDesktopBackends(ShortcutStore &store)
{
    if (xcb_connection_t *connection = x11::connection())
        return x11DesktopBackends(connection, store);
    DesktopBackends backends = memoryDesktopBackends(store);
    backends.notice = QStringLiteral("not on an X11 display; global shortcuts are off "
                                     "(bind \"kestrova menu\" and \"kestrova add\" in the desktop's own shortcuts)");
    return backends;
}

} // namespace kestrova
