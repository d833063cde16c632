#pragma once

#include "platform/ActiveWindow.h"
#include "platform/ClipboardWatcher.h"
#include "platform/Compositor.h"
#include "platform/DesktopSession.h"
#include "platform/GlobalShortcuts.h"
#include "platform/KeySynthesizer.h"
#include "platform/PanelKeyboard.h"
#include "platform/Pasteboard.h"
#include "platform/PointerPlacement.h"

#include <QString>

#include <memory>

namespace kestrova {

class ShortcutStore;

// The facilities of the desktop session, each through its interface. Nothing above platform/
// knows which backend serves it.
struct DesktopBackends
{
    // What the backends below share with the desktop and must outlive (our own connection to a
    // Wayland compositor); first, so it goes last.
    std::shared_ptr<QObject> session;
    std::unique_ptr<KeySynthesizer> keySynthesizer;
    std::unique_ptr<ActiveWindow> activeWindow;
    std::unique_ptr<GlobalShortcuts> globalShortcuts; // follows the shortcuts stored in the store
    std::unique_ptr<PanelKeyboard> panelKeyboard;
    std::unique_ptr<PointerPlacement> pointerPlacement; // where the panel opens, and its moves
    std::unique_ptr<Compositor> compositor;
    // Hears and reads the clipboard's changes; null where the session tells none (it is polled).
    std::unique_ptr<ClipboardWatcher> clipboardWatcher;
    // The clipboard where the session has one of its own (the compositor's data control), which
    // then also tells its changes; null: the toolkit's (QClipboard) with clipboardWatcher.
    std::unique_ptr<Pasteboard> pasteboard;
    // What the session offers and which way serves each facility ("kestrova doctor").
    DesktopOffers offers;
    DesktopPlan plan;
    // What the user should be told about this session (a facility it lacks); empty when nothing.
    QString notice;
};

// The one place that picks the backends for the session the program runs in: X11 on an X
// display; in a Wayland session the Wayland ones (windows on XWayland, keys through the
// compositor's virtual keyboard, the front window from its list of toplevels), and for what
// it lacks stand-ins that say so; the in-memory stand-ins elsewhere (offscreen).
// store must outlive the result.
DesktopBackends chooseDesktopBackends(ShortcutStore &store);

// The in-memory stand-ins of every facility.
DesktopBackends memoryDesktopBackends(ShortcutStore &store);

} // namespace kestrova
