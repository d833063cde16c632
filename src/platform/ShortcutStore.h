#pragma once

#include "platform/Preferences.h"
#include "platform/Shortcut.h"

#include <QObject>

#include <optional>

namespace kestrova {

// Keeps the user's choice for each named shortcut in the preference store, under
// "globalShortcut.<name>": the JSON text of a shortcut, or the Boolean false once cleared.
// Where the desktop keeps the shortcuts (the portal), its own words for the trigger it gave a
// name ("Ctrl+Alt+V") are kept beside it under "desktopShortcut.<name>", as it may not be a
// combination of ours.
class ShortcutStore : public QObject
{
    Q_OBJECT
public:
    explicit ShortcutStore(Preferences &preferences, QObject *parent = nullptr);

    static QString keyFor(const QString &name);

    // Defines a name with its default; stores the default at once when nothing is stored yet.
    void define(const QString &name, const Shortcut &defaultShortcut);

    // The shortcut of a name, or none when it was cleared or never defined.
    std::optional<Shortcut> shortcut(const QString &name) const;

    // Stores a shortcut, or false for none.
    void setShortcut(const QString &name, const std::optional<Shortcut> &shortcut);

    // The desktop's description of the trigger it holds for name; empty when it gave none.
    QString desktopTrigger(const QString &name) const;
    void setDesktopTrigger(const QString &name, const QString &description);

signals:
    void shortcutChanged(const QString &name);
    void desktopTriggerChanged(const QString &name);

private:
    Preferences &m_preferences;
};

} // namespace kestrova
