#include "platform/DesktopSession.h"

#include <QTest>

using namespace kestrova;

Q_DECLARE_METATYPE(kestrova::DesktopOffers)
Q_DECLARE_METATYPE(kestrova::Shortcut)

namespace {

QProcessEnvironment environmentOf(const QStringList &assignments)
{
    QProcessEnvironment environment;
    for (const QString &assignment : assignments) {
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        environment.insert(assignment.left(equals), assignment.mid(equals + 1));
    }
    return environment;
}

DesktopOffers waylandOffers(const QString &desktop, QStringList globals, bool x11 = true)
{
    DesktopOffers offers;
    offers.session = DesktopSession::fromEnvironment(
        environmentOf({QStringLiteral("WAYLAND_DISPLAY=wayland-0"), QStringLiteral("XDG_SESSION_TYPE=wayland"),
                       QStringLiteral("XDG_CURRENT_DESKTOP=") + desktop}));
    offers.x11 = x11;
    offers.waylandGlobals = std::move(globals);
    return offers;
}

const QString virtualKeyboard = QLatin1String(wayland_interface::virtualKeyboard);
const QString dataControl = QLatin1String(wayland_interface::wlrDataControl);
const QString extDataControl = QLatin1String(wayland_interface::extDataControl);
const QString toplevels = QLatin1String(wayland_interface::toplevelList);

} // namespace

class TestDesktopSession : public QObject
{
    Q_OBJECT
private slots:
    void sessionFromEnvironment_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("family");
        const int x11 = int(SessionKind::X11), wayland = int(SessionKind::Wayland), none = int(SessionKind::None);
        const int gnome = int(DesktopFamily::Gnome), kde = int(DesktopFamily::Kde),
                  wlroots = int(DesktopFamily::Wlroots), other = int(DesktopFamily::Other);
        QTest::newRow("GNOME on Wayland, XWayland beside it")
            << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0",
                           "XDG_CURRENT_DESKTOP=ubuntu:GNOME"} << wayland << gnome;
        QTest::newRow("Plasma on Wayland") << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0",
                                                          "XDG_CURRENT_DESKTOP=KDE"} << wayland << kde;
        QTest::newRow("sway without a session type")
            << QStringList{"WAYLAND_DISPLAY=wayland-1", "SWAYSOCK=/run/user/1000/sway-ipc.sock"} << wayland << wlroots;
        QTest::newRow("Hyprland") << QStringList{"WAYLAND_DISPLAY=wayland-1", "XDG_CURRENT_DESKTOP=Hyprland"}
                                  << wayland << wlroots;
        QTest::newRow("X11 session with a nested compositor")
            << QStringList{"XDG_SESSION_TYPE=x11", "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-1",
                           "XDG_CURRENT_DESKTOP=XFCE"} << x11 << other;
        QTest::newRow("session says wayland, only an X display is there")
            << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:1"} << x11 << other;
        QTest::newRow("plain X display") << QStringList{"DISPLAY=:1"} << x11 << other;
        QTest::newRow("a text console") << QStringList{"XDG_SESSION_TYPE=tty"} << none << other;
        QTest::newRow("desktop names compare without case")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_CURRENT_DESKTOP=gnome"} << wayland << gnome;
    }

    void sessionFromEnvironment()
    {
        QFETCH(QStringList, environment);
        QFETCH(int, kind);
        QFETCH(int, family);
        const DesktopSession session = DesktopSession::fromEnvironment(environmentOf(environment));
        QCOMPARE(int(session.kind), kind);
        QCOMPARE(int(session.family), family);
    }

    void plan_data()
    {
        QTest::addColumn<DesktopOffers>("offers");
        QTest::addColumn<int>("shortcuts");
        QTest::addColumn<int>("paste");
        QTest::addColumn<int>("clipboard");
        QTest::addColumn<int>("panel");

        DesktopOffers x11;
        x11.session = DesktopSession::fromEnvironment(environmentOf({QStringLiteral("DISPLAY=:0")}));
        x11.x11 = true;
        QTest::newRow("X11") << x11 << int(ShortcutWay::X11Grab) << int(PasteWay::X11Keys)
                             << int(ClipboardWay::X11Selection) << int(PanelWay::X11Grab);
        DesktopOffers deadX = x11;
        deadX.x11 = false;
        QTest::newRow("X11 display that does not answer")
            << deadX << int(ShortcutWay::None) << int(PasteWay::None) << int(ClipboardWay::None) << int(PanelWay::None);
        QTest::newRow("sway") << waylandOffers("sway", {virtualKeyboard, dataControl, toplevels})
                              << int(ShortcutWay::CompositorBindings) << int(PasteWay::VirtualKeyboard)
                              << int(ClipboardWay::WlrDataControl) << int(PanelWay::FocusedWindow);
        DesktopOffers gnome = waylandOffers("GNOME", {});
        gnome.gnomeKeybindings = true;
        QTest::newRow("GNOME: keybindings, nothing to type with, XWayland's clipboard")
            << gnome << int(ShortcutWay::GnomeBindings) << int(PasteWay::None) << int(ClipboardWay::X11Selection)
            << int(PanelWay::FocusedWindow);
        DesktopOffers gnomePortal = gnome;
        gnomePortal.remoteDesktopPortal = true;
        QTest::newRow("GNOME with the desktop portal: its remote-desktop keyboard")
            << gnomePortal << int(ShortcutWay::GnomeBindings) << int(PasteWay::RemoteDesktop)
            << int(ClipboardWay::X11Selection) << int(PanelWay::FocusedWindow);
        DesktopOffers swayPortal = waylandOffers("sway", {virtualKeyboard});
        swayPortal.remoteDesktopPortal = true;
        QTest::newRow("virtual keyboard before the portal: nothing to consent to")
            << swayPortal << int(ShortcutWay::CompositorBindings) << int(PasteWay::VirtualKeyboard)
            << int(ClipboardWay::X11Selection) << int(PanelWay::FocusedWindow);
        DesktopOffers plasma = waylandOffers("KDE", {dataControl});
        plasma.globalShortcutsPortal = true;
        plasma.remoteDesktopPortal = true;
        QTest::newRow("Plasma 5.27+: the portal's shortcuts and keyboard, data control")
            << plasma << int(ShortcutWay::Portal) << int(PasteWay::RemoteDesktop) << int(ClipboardWay::WlrDataControl)
            << int(PanelWay::FocusedWindow);
        QTest::newRow("GNOME without its settings schema")
            << waylandOffers("GNOME", {}) << int(ShortcutWay::DesktopBindings) << int(PasteWay::None)
            << int(ClipboardWay::X11Selection) << int(PanelWay::FocusedWindow);
        QTest::newRow("Plasma: data control, no virtual keyboard")
            << waylandOffers("KDE", {dataControl}) << int(ShortcutWay::DesktopBindings) << int(PasteWay::None)
            << int(ClipboardWay::WlrDataControl) << int(PanelWay::FocusedWindow);
        QTest::newRow("both data controls: the standard one")
            << waylandOffers("sway", {virtualKeyboard, dataControl, extDataControl})
            << int(ShortcutWay::CompositorBindings) << int(PasteWay::VirtualKeyboard)
            << int(ClipboardWay::ExtDataControl) << int(PanelWay::FocusedWindow);
        QTest::newRow("no XWayland: no window to show, no keys typed")
            << waylandOffers("sway", {virtualKeyboard, dataControl}, false) << int(ShortcutWay::CompositorBindings)
            << int(PasteWay::None) << int(ClipboardWay::WlrDataControl) << int(PanelWay::None);
    }

    void plan()
    {
        QFETCH(DesktopOffers, offers);
        const DesktopPlan plan = planDesktop(offers);
        QTEST(int(plan.shortcuts), "shortcuts");
        QTEST(int(plan.paste), "paste");
        QTEST(int(plan.clipboard), "clipboard");
        QTEST(int(plan.panel), "panel");
    }

    void bindingLines_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<Shortcut>("shortcut");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("gnome");
        QTest::newRow("sway, the default") << "sway" << shortcuts::contextHotKeyDefault
                                           << "bindsym Mod4+Shift+v exec kestrova menu" << "<Shift><Super>v";
        QTest::newRow("Hyprland, the default") << "Hyprland" << shortcuts::contextHotKeyDefault
                                               << "bind = SUPER SHIFT, v, exec, kestrova menu" << "<Shift><Super>v";
        QTest::newRow("Ctrl+Alt+F5") << "sway" << Shortcut{96, Shortcut::control | Shortcut::option}
                                     << "bindsym Ctrl+Mod1+F5 exec kestrova menu" << "<Control><Alt>F5";
        QTest::newRow("unknown key") << "sway" << Shortcut{999, Shortcut::command} << QString() << QString();
    }

    void bindingLines()
    {
        QFETCH(QString, desktop);
        QFETCH(Shortcut, shortcut);
        QFETCH(QString, line);
        const DesktopSession session = waylandOffers(desktop, {}).session;
        const QStringList lines = compositorBindingLines(session, &shortcut, nullptr);
        QCOMPARE(lines, line.isEmpty() ? QStringList{} : QStringList{line});
        QTEST(gnomeAccelerator(shortcut), "gnome");
    }

    // The settings say which way serves the shortcuts; where the user binds them in a compositor's
    // configuration, they show the very lines for the stored shortcuts and the file they go in.
    void shortcutWayText_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("text");
        QTest::newRow("X11: nothing to say") << int(ShortcutWay::X11Grab) << "XFCE" << QString();
        QTest::newRow("portal") << int(ShortcutWay::Portal) << "KDE"
                                << "This desktop delivers the shortcuts through its portal: it asks you once to allow "
                                   "them, and its own dialog may change them.";
        QTest::newRow("GNOME") << int(ShortcutWay::GnomeBindings) << "GNOME"
                               << "Kestrova keeps the shortcuts as GNOME custom shortcuts (Settings → Keyboard → "
                                  "Custom Shortcuts), beside your own.";
        QTest::newRow("sway") << int(ShortcutWay::CompositorBindings) << "sway"
                              << "Add these lines to ~/.config/sway/config and reload it:\n"
                                 "bindsym Ctrl+Mod1+v exec kestrova menu\n"
                                 "bindsym Mod4+Shift+c exec kestrova add";
        QTest::newRow("Hyprland") << int(ShortcutWay::CompositorBindings) << "Hyprland"
                                  << "Add these lines to ~/.config/hypr/hyprland.conf and reload it:\n"
                                     "bind = CTRL ALT, v, exec, kestrova menu\n"
                                     "bind = SUPER SHIFT, c, exec, kestrova add";
        QTest::newRow("other desktop") << int(ShortcutWay::DesktopBindings) << "KDE"
                                       << "Bind \"kestrova menu\" and \"kestrova add\" to these shortcuts in your "
                                          "desktop's keyboard settings.";
    }

    void shortcutWayText()
    {
        QFETCH(int, way);
        QFETCH(QString, desktop);
        const Shortcut menu{9, Shortcut::control | Shortcut::option};
        const Shortcut add = shortcuts::addHotKeyDefault;
        QTEST(kestrova::shortcutWayText(ShortcutWay(way), waylandOffers(desktop, {}).session, &menu, &add), "text");
    }

    // The report gives what a user needs where something is missing: the lines to add, and
    // that a pick will only be copied.
    void doctorTellsTheFix()
    {
        const DesktopOffers offers = waylandOffers("sway", {dataControl});
        const Shortcut add = shortcuts::addHotKeyDefault;
        const QString report = doctorReport(offers, planDesktop(offers), nullptr, &add);
        QVERIFY2(report.contains(QLatin1String("    bindsym Mod4+Shift+c exec kestrova add\n")), qPrintable(report));
        QVERIFY(!report.contains(QLatin1String("kestrova menu")));
        QVERIFY(report.contains(QStringLiteral("\"Copied — press Ctrl+V\"")));
        QVERIFY(report.contains(QLatin1String("  fix: a compositor that offers zwp_virtual_keyboard_manager_v1")));
    }
};

QTEST_GUILESS_MAIN(TestDesktopSession)
#include "tst_DesktopSession.moc"
