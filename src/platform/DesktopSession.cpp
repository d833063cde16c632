#include "platform/DesktopSession.h"

#include "platform/KeyCodes.h"

#include <xkbcommon/xkbcommon.h>

namespace kestrova {

namespace {

bool hasAny(const QStringList &desktops, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (desktops.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

DesktopFamily familyOf(const QProcessEnvironment &environment, const QStringList &desktops)
{
    if (hasAny(desktops, {"GNOME", "GNOME-Classic", "Unity"}))
        return DesktopFamily::Gnome;
    if (hasAny(desktops, {"KDE"}))
        return DesktopFamily::Kde;
    if (hasAny(desktops, {"sway", "Hyprland", "river", "wlroots", "labwc", "Wayfire", "niri"})
        || environment.contains(QStringLiteral("SWAYSOCK"))
        || environment.contains(QStringLiteral("HYPRLAND_INSTANCE_SIGNATURE")))
        return DesktopFamily::Wlroots;
    return DesktopFamily::Other;
}

bool isHyprland(const DesktopSession &session)
{
    return session.desktopName.contains(QLatin1String("Hyprland"), Qt::CaseInsensitive);
}

// The xkb name of a shortcut's key ("v", "F5", "Return"); empty for a code we don't know.
QString keyName(const Shortcut &shortcut)
{
    const auto key = keyForVirtualKeyCode(shortcut.carbonKeyCode);
    if (!key)
        return {};
    char name[64];
    if (xkb_keysym_get_name(key->keysym, name, sizeof name) <= 0)
        return {};
    return QString::fromLatin1(name);
}

QString swayBinding(const Shortcut &shortcut, const QString &command)
{
    QStringList parts;
    if (shortcut.carbonModifiers & Shortcut::command)
        parts << QStringLiteral("Mod4");
    if (shortcut.carbonModifiers & Shortcut::shift)
        parts << QStringLiteral("Shift");
    if (shortcut.carbonModifiers & Shortcut::control)
        parts << QStringLiteral("Ctrl");
    if (shortcut.carbonModifiers & Shortcut::option)
        parts << QStringLiteral("Mod1");
    parts << keyName(shortcut);
    return QStringLiteral("bindsym %1 exec %2").arg(parts.join(QLatin1Char('+')), command);
}

QString hyprlandBinding(const Shortcut &shortcut, const QString &command)
{
    QStringList modifiers;
    if (shortcut.carbonModifiers & Shortcut::command)
        modifiers << QStringLiteral("SUPER");
    if (shortcut.carbonModifiers & Shortcut::shift)
        modifiers << QStringLiteral("SHIFT");
    if (shortcut.carbonModifiers & Shortcut::control)
        modifiers << QStringLiteral("CTRL");
    if (shortcut.carbonModifiers & Shortcut::option)
        modifiers << QStringLiteral("ALT");
    return QStringLiteral("bind = %1, %2, exec, %3").arg(modifiers.join(QLatin1Char(' ')), keyName(shortcut), command);
}

QString sessionLine(const DesktopSession &session)
{
    const QString name = session.desktopName.isEmpty() ? QStringLiteral("unknown desktop") : session.desktopName;
    switch (session.kind) {
    case SessionKind::X11:
        return QStringLiteral("Session: X11 (%1)").arg(name);
    case SessionKind::Wayland:
        return QStringLiteral("Session: Wayland (%1)").arg(name);
    case SessionKind::None:
        break;
    }
    return QStringLiteral("Session: none (neither DISPLAY nor WAYLAND_DISPLAY is set)");
}

} // namespace

DesktopSession DesktopSession::fromEnvironment(const QProcessEnvironment &environment)
{
    DesktopSession session;
    session.desktopName = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    const QStringList desktops = session.desktopName.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    session.family = familyOf(environment, desktops);

    const QString type = environment.value(QStringLiteral("XDG_SESSION_TYPE")).toLower();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
                         || !environment.value(QStringLiteral("WAYLAND_SOCKET")).isEmpty();
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    // The session manager's word holds when its display is there (an X session may run a nested
    // compositor); without it, a Wayland display means a Wayland session with XWayland beside it.
    if (type == QLatin1String("x11") && x11)
        session.kind = SessionKind::X11;
    else if (wayland)
        session.kind = SessionKind::Wayland;
    else if (x11)
        session.kind = SessionKind::X11;
    return session;
}

DesktopPlan planDesktop(const DesktopOffers &offers)
{
    DesktopPlan plan;
    switch (offers.session.kind) {
    case SessionKind::None:
        return plan;
    case SessionKind::X11:
        if (!offers.x11)
            return plan;
        return {ShortcutWay::X11Grab, PasteWay::X11Keys, ClipboardWay::X11Selection, PanelWay::X11Grab, false};
    case SessionKind::Wayland:
        break;
    }
    const auto offered = [&offers](const char *name) { return offers.waylandGlobals.contains(QLatin1String(name)); };
    if (offers.globalShortcutsPortal)
        plan.shortcuts = ShortcutWay::Portal;
    else if (offers.session.family == DesktopFamily::Gnome && offers.gnomeKeybindings)
        plan.shortcuts = ShortcutWay::GnomeBindings;
    else if (offers.session.family == DesktopFamily::Wlroots)
        plan.shortcuts = ShortcutWay::CompositorBindings;
    else
        plan.shortcuts = ShortcutWay::DesktopBindings;
    if (offered(wayland_interface::virtualKeyboard) && offers.x11)
        plan.paste = PasteWay::VirtualKeyboard;
    else if (offers.remoteDesktopPortal && offers.x11)
        plan.paste = PasteWay::RemoteDesktop;
    if (offered(wayland_interface::extDataControl))
        plan.clipboard = ClipboardWay::ExtDataControl;
    else if (offered(wayland_interface::wlrDataControl))
        plan.clipboard = ClipboardWay::WlrDataControl;
    else if (offers.x11)
        plan.clipboard = ClipboardWay::X11Selection;
    plan.panel = offers.x11 ? PanelWay::FocusedWindow : PanelWay::None;
    plan.toplevelList = offered(wayland_interface::toplevelList);
    plan.pointerFound = offered(wayland_interface::layerShell);
    return plan;
}

QStringList compositorBindingLines(const DesktopSession &session, const Shortcut *menu, const Shortcut *add)
{
    QStringList lines;
    const auto line = [&session](const Shortcut &shortcut, const QString &command) {
        return isHyprland(session) ? hyprlandBinding(shortcut, command) : swayBinding(shortcut, command);
    };
    if (menu && !keyName(*menu).isEmpty())
        lines << line(*menu, QStringLiteral("kestrova menu"));
    if (add && !keyName(*add).isEmpty())
        lines << line(*add, QStringLiteral("kestrova add"));
    return lines;
}

QString gnomeAccelerator(const Shortcut &shortcut)
{
    const QString key = keyName(shortcut);
    if (key.isEmpty())
        return {};
    QString text;
    if (shortcut.carbonModifiers & Shortcut::shift)
        text += QStringLiteral("<Shift>");
    if (shortcut.carbonModifiers & Shortcut::control)
        text += QStringLiteral("<Control>");
    if (shortcut.carbonModifiers & Shortcut::option)
        text += QStringLiteral("<Alt>");
    if (shortcut.carbonModifiers & Shortcut::command)
        text += QStringLiteral("<Super>");
    return text + key;
}

QString portalTrigger(const Shortcut &shortcut)
{
    const QString key = keyName(shortcut);
    if (key.isEmpty())
        return {};
    QStringList parts;
    if (shortcut.carbonModifiers & Shortcut::control)
        parts << QStringLiteral("CTRL");
    if (shortcut.carbonModifiers & Shortcut::option)
        parts << QStringLiteral("ALT");
    if (shortcut.carbonModifiers & Shortcut::shift)
        parts << QStringLiteral("SHIFT");
    if (shortcut.carbonModifiers & Shortcut::command)
        parts << QStringLiteral("LOGO");
    return (parts << key).join(QLatin1Char('+'));
}

QString shortcutWayText(ShortcutWay way, const DesktopSession &session, const Shortcut *menu, const Shortcut *add)
{
    switch (way) {
    case ShortcutWay::X11Grab:
        return {};
    case ShortcutWay::Portal:
        return QStringLiteral("This desktop delivers the shortcuts through its portal: it asks you once to allow "
                              "them, and its own dialog may change them.");
    case ShortcutWay::GnomeBindings:
        return QStringLiteral("Kestrova keeps the shortcuts as GNOME custom shortcuts (Settings → Keyboard → "
                              "Custom Shortcuts), beside your own.");
    case ShortcutWay::CompositorBindings: {
        const QString file = isHyprland(session) ? QStringLiteral("~/.config/hypr/hyprland.conf")
                                                 : QStringLiteral("~/.config/sway/config");
        const QStringList lines = compositorBindingLines(session, menu, add);
        if (lines.isEmpty())
            return QStringLiteral("Bind \"kestrova menu\" and \"kestrova add\" in your compositor's configuration.");
        return QStringLiteral("Add these lines to %1 and reload it:\n%2").arg(file, lines.join(QLatin1Char('\n')));
    }
    case ShortcutWay::DesktopBindings:
        return QStringLiteral("Bind \"kestrova menu\" and \"kestrova add\" to these shortcuts in your desktop's "
                              "keyboard settings.");
    case ShortcutWay::None:
        break;
    }
    return QStringLiteral("There is no desktop to take the shortcuts.");
}

QString doctorReport(const DesktopOffers &offers, const DesktopPlan &plan, const Shortcut *menu, const Shortcut *add)
{
    QStringList lines{sessionLine(offers.session)};
    const auto fix = [&lines](const QString &text) { lines << QStringLiteral("  fix: ") + text; };

    switch (plan.shortcuts) {
    case ShortcutWay::X11Grab:
        lines << QStringLiteral("Global shortcuts: grabbed on the X display");
        break;
    case ShortcutWay::Portal:
        lines << QStringLiteral("Global shortcuts: the desktop portal's global shortcuts (the desktop asks you once)");
        break;
    case ShortcutWay::GnomeBindings:
        lines << QStringLiteral("Global shortcuts: GNOME custom keybindings that run \"kestrova menu\" and "
                                "\"kestrova add\" (added beside your own)");
        break;
    case ShortcutWay::CompositorBindings:
        lines << QStringLiteral("Global shortcuts: bindings in the compositor's configuration");
        fix(QStringLiteral("add these lines to its configuration and reload it:"));
        for (const QString &binding : compositorBindingLines(offers.session, menu, add))
            lines << QStringLiteral("    ") + binding;
        break;
    case ShortcutWay::DesktopBindings:
        lines << QStringLiteral("Global shortcuts: bindings in the desktop's shortcut settings");
        fix(QStringLiteral("bind \"kestrova menu\" and \"kestrova add\" there (see the README, "
                           "\"Wayland sessions\")"));
        break;
    case ShortcutWay::None:
        lines << QStringLiteral("Global shortcuts: none");
        break;
    }

    switch (plan.paste) {
    case PasteWay::X11Keys:
        lines << QStringLiteral("Paste and copy keystrokes: XTest on the X display");
        break;
    case PasteWay::VirtualKeyboard:
        lines << QStringLiteral("Paste and copy keystrokes: the compositor's virtual keyboard (%1)")
                     .arg(QLatin1String(wayland_interface::virtualKeyboard));
        break;
    case PasteWay::RemoteDesktop:
        lines << QStringLiteral("Paste and copy keystrokes: the desktop portal's remote-desktop keyboard (the desktop "
                                "asks once; the consent is kept in the keyring)");
        break;
    case PasteWay::None:
        lines << QStringLiteral("Paste and copy keystrokes: none; a pick stays on the clipboard and a "
                                "notification says \"Copied — press Ctrl+V\"");
        if (offers.session.kind == SessionKind::Wayland)
            fix(QStringLiteral("a compositor that offers %1 (sway, Hyprland and other wlroots compositors), or "
                               "the desktop portal (xdg-desktop-portal with the desktop's backend: GNOME, KDE)")
                    .arg(QLatin1String(wayland_interface::virtualKeyboard)));
        break;
    }

    switch (plan.clipboard) {
    case ClipboardWay::X11Selection:
        lines << QStringLiteral("Clipboard: the X clipboard%1")
                     .arg(offers.session.kind == SessionKind::Wayland ? QStringLiteral(" (XWayland's bridge)")
                                                                        : QString());
        break;
    case ClipboardWay::ExtDataControl:
        lines << QStringLiteral("Clipboard: the compositor's data control (%1)")
                     .arg(QLatin1String(wayland_interface::extDataControl));
        break;
    case ClipboardWay::WlrDataControl:
        lines << QStringLiteral("Clipboard: the compositor's data control (%1)")
                     .arg(QLatin1String(wayland_interface::wlrDataControl));
        break;
    case ClipboardWay::None:
        lines << QStringLiteral("Clipboard: none");
        break;
    }

    switch (plan.panel) {
    case PanelWay::X11Grab:
        lines << QStringLiteral("Paste menu: a popup that takes the keyboard, the front window keeps its focus");
        break;
    case PanelWay::FocusedWindow:
        lines << QStringLiteral("Paste menu: a focused window above the others, which gives the focus back as "
                                "it closes, %1")
                     .arg(plan.pointerFound ? QStringLiteral("beside the pointer (found through %1)")
                                                  .arg(QLatin1String(wayland_interface::layerShell))
                                            : QStringLiteral("in the middle of the screen"));
        break;
    case PanelWay::None:
        lines << QStringLiteral("Paste menu: none");
        fix(QStringLiteral("Kestrova's windows need an X display (XWayland in a Wayland session)"));
        break;
    }
    if (offers.session.kind == SessionKind::Wayland) {
        lines << (plan.toplevelList ? QStringLiteral("Front window: the compositor's list of windows (%1)")
                                          .arg(QLatin1String(wayland_interface::toplevelList))
                                    : QStringLiteral("Front window: whatever the compositor focuses after the menu"));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace kestrova
