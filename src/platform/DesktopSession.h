#pragma once

#include "platform/Shortcut.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kestrova {

enum class SessionKind { X11, Wayland, None };
enum class DesktopFamily { Gnome, Kde, Wlroots, Other };

// The kind of session the program runs in, from the environment the session manager gives it.
struct DesktopSession
{
    SessionKind kind = SessionKind::None;
    DesktopFamily family = DesktopFamily::Other;
    QString desktopName; // XDG_CURRENT_DESKTOP as given ("sway", "GNOME", "KDE"…), or empty

    static DesktopSession fromEnvironment(const QProcessEnvironment &environment);
};

// What the session offers, as probed at start.
struct DesktopOffers
{
    DesktopSession session;
    bool x11 = false;               // an X display answers (XWayland's in a Wayland session)
    QStringList waylandGlobals;     // interfaces the compositor offers, empty when none answers
    bool gnomeKeybindings = false;  // GNOME's custom keybindings can be written
    bool remoteDesktopPortal = false; // the desktop portal offers its remote-desktop keyboard
    bool globalShortcutsPortal = false; // the desktop portal offers global shortcuts
};

// How each facility is served in a session.
enum class ShortcutWay {
    X11Grab,            // the program grabs the keys on the X display
    Portal,             // the desktop portal's global shortcuts, the user's consent asked by the desktop
    GnomeBindings,      // custom keybindings of GNOME run "kestrova menu" / "kestrova add"
    CompositorBindings, // the user binds the commands in the compositor's configuration
    DesktopBindings,    // the user binds the commands in the desktop's shortcut settings
    None,               // no desktop at all
};
enum class PasteWay {
    X11Keys,         // XTest on the X display
    VirtualKeyboard, // the compositor's virtual keyboard protocol
    RemoteDesktop,   // the desktop portal's remote-desktop keyboard, with the consent kept
    None,            // the text stays on the clipboard and the user is told to paste it
};
enum class ClipboardWay {
    X11Selection,   // the X clipboard (XWayland's bridge in a Wayland session)
    ExtDataControl, // the compositor's data control protocol, the standard one
    WlrDataControl, // its wlroots forerunner, where the standard one is not offered
    None,
};
enum class PanelWay {
    X11Grab,        // a popup that grabs the keyboard, the front window keeps its focus
    FocusedWindow,  // an ordinary focused window that hands the focus back when it closes
    None,
};

struct DesktopPlan
{
    ShortcutWay shortcuts = ShortcutWay::None;
    PasteWay paste = PasteWay::None;
    ClipboardWay clipboard = ClipboardWay::None;
    PanelWay panel = PanelWay::None;
    bool toplevelList = false; // the compositor says which window is in front and can activate it
    bool pointerFound = false; // the compositor's layers tell where the pointer is (the panel opens there)
};

namespace wayland_interface {
inline constexpr char virtualKeyboard[] = "zwp_virtual_keyboard_manager_v1";
inline constexpr char extDataControl[] = "ext_data_control_manager_v1";
inline constexpr char wlrDataControl[] = "zwlr_data_control_manager_v1";
inline constexpr char toplevelList[] = "zwlr_foreign_toplevel_manager_v1";
inline constexpr char layerShell[] = "zwlr_layer_shell_v1";
} // namespace wayland_interface

// The one decision of which backend serves each facility.
DesktopPlan planDesktop(const DesktopOffers &offers);

// The lines that bind the two commands in the configuration of a wlroots compositor (sway's
// syntax, or Hyprland's when the desktop is Hyprland), for the stored shortcuts.
QStringList compositorBindingLines(const DesktopSession &session, const Shortcut *menu, const Shortcut *add);
// GNOME's accelerator text of a shortcut, e.g. "<Shift><Super>v"; empty for an unknown key.
QString gnomeAccelerator(const Shortcut &shortcut);
// The desktop portal's trigger text of a shortcut, e.g. "SHIFT+LOGO+v"; empty for an unknown key.
QString portalTrigger(const Shortcut &shortcut);

// What the settings and the walkthrough say, below the shortcut recorders, about the way this
// session serves the shortcuts (the exact lines where the user binds them in a compositor's
// configuration); empty where the program grabs them itself (X11), which needs no word.
QString shortcutWayText(ShortcutWay way, const DesktopSession &session, const Shortcut *menu, const Shortcut *add);

// What "kestrova doctor" prints: the session, then each facility with the way that serves it
// and, for what is missing, what to do about it.
QString doctorReport(const DesktopOffers &offers, const DesktopPlan &plan, const Shortcut *menu, const Shortcut *add);

} // namespace kestrova
