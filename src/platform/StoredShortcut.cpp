#include "platform/StoredShortcut.h"

#include "platform/KeyCodes.h"

namespace kestrova {

std::optional<StoredShortcut> storedShortcut(const ShortcutStore &store, const QString &name)
{
    const auto shortcut = store.shortcut(name);
    if (!shortcut)
        return std::nullopt;
    QString text = shortcutText(*shortcut);
    if (text.isEmpty())
        return std::nullopt;
    return StoredShortcut{*shortcut, std::move(text)};
}

QString storedShortcutText(const ShortcutStore &store, const QString &name)
{
    const auto stored = storedShortcut(store, name);
    return stored ? stored->text : QString();
}

QString shownShortcutText(const ShortcutStore &store, const QString &name, bool desktopDescribes)
{
    if (desktopDescribes && store.shortcut(name)) {
        QString described = store.desktopTrigger(name);
        if (!described.isEmpty())
            return described;
    }
    return storedShortcutText(store, name);
}

} // namespace kestrova
