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

} // namespace kestrova
