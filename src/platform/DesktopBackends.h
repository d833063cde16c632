#pragma once

#include "platform/ActiveWindow.h"
#include "platform/ClipboardWatcher.h"
#include "platform/Compositor.h"
#include "platform/GlobalShortcuts.h"
#include "platform/KeySynthesizer.h"
#include "platform/PanelKeyboard.h"

#include <QString>

#include <memory>

namespace kestrova {

class ShortcutStore;

// The facilities of the desktop session, each through its interface. Nothing above platform/
// knows which backend serves it.
struct DesktopBackends
{
    std::unique_ptr<KeySynthesizer> keySynthesizer;
    std::unique_ptr<ActiveWindow> activeWindow;
    std::unique_ptr<GlobalShortcuts> globalShortcuts; // follows the shortcuts stored in the store
    std::unique_ptr<PanelKeyboard> panelKeyboard;
    std::unique_ptr<Compositor> compositor;
    // Hears and reads the clipboard's changes; null where the session tells none (it is polled).
    std::unique_ptr<ClipboardWatcher> clipboardWatcher;
    // What the user should be told about this session (a facility it lacks); empty when nothing.
    QString notice;
};

// The one place that picks the backends for the session the program runs in: X11 on an X
// display, the in-memory stand-ins elsewhere (offscreen, a Wayland session without X).
// store must outlive the result.
DesktopBackends chooseDesktopBackends(ShortcutStore &store);

// The in-memory stand-ins of every facility.
DesktopBackends memoryDesktopBackends(ShortcutStore &store);

} // namespace kestrova
