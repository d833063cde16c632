#pragma once

#include "platform/Shortcut.h"
#include "platform/ShortcutStore.h"

#include <QString>

#include <optional>

namespace kestrova {

// The shortcut stored under a name together with its display text ("Shift+Super+V").
struct StoredShortcut
{
    Shortcut shortcut;
    QString text;
};

// None when the name was cleared, never defined, or holds a key we can't name.
std::optional<StoredShortcut> storedShortcut(const ShortcutStore &store, const QString &name);

// The display text of the stored shortcut, empty when there is none.
QString storedShortcutText(const ShortcutStore &store, const QString &name);

// What the settings show for a name: the desktop's words for the trigger it holds where the
// desktop describes them and has described this one, else the stored shortcut's text.
QString shownShortcutText(const ShortcutStore &store, const QString &name, bool desktopDescribes);

} // namespace kestrova
