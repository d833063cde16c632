#pragma once

#include "platform/GlobalShortcuts.h"

#include <QStringList>

#include <optional>

namespace kestrova {

// GNOME's custom keybindings run "kestrova menu" and "kestrova add" where no program may take
// global keys itself (GNOME on Wayland without the shortcuts portal). Each name gets a binding
// of its own, added to the user's list beside the user's own (never replacing them), rewritten
// when the stored shortcut changes and taken out of the list when it is cleared. The desktop
// runs the commands, so no key-down or key-up reaches the handlers here: the commands do.
class GnomeKeybindings : public GlobalShortcuts
{
    Q_OBJECT
public:
    // command: how the desktop starts this program ("kestrova", or the path of this binary).
    GnomeKeybindings(ShortcutStore &store, QString command, QObject *parent = nullptr);

    static constexpr char listSchema[] = "org.gnome.settings-daemon.plugins.media-keys";
    static constexpr char bindingSchema[] = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
    // Where the binding of a name lives ("/org/gnome/…/custom-keybindings/kestrova-menu/").
    static QString bindingPath(const QString &name);

protected:
    std::optional<ShortcutProblem> grab(const QString &name, const Shortcut &shortcut) override;
    void ungrab(const QString &name, const Shortcut &shortcut) override;

private:
    std::optional<QStringList> bindingList() const;
    bool setBindingList(const QStringList &paths) const;
    bool setBindingKey(const QString &path, const QString &key, const QString &value) const;

    QString m_command;
};

// GVariant's text of a string, as gsettings reads it: 'it\'s'.
QString gvariantString(const QString &text);
// The strings of GVariant's text of a string array ("['a', 'b']", "@as []"); none when it is no such text.
std::optional<QStringList> parseGVariantStrings(const QString &text);

} // namespace kestrova
