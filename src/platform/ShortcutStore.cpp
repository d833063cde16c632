#include "platform/ShortcutStore.h"

namespace kestrova {

namespace {
const QString prefix = QStringLiteral("globalShortcut.");
const QString desktopPrefix = QStringLiteral("desktopShortcut.");
} // namespace

ShortcutStore::ShortcutStore(Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
{
    connect(&m_preferences, &Preferences::changed, this, [this](const QString &key, const QVariant &) {
        if (key.startsWith(prefix))
            emit shortcutChanged(key.mid(prefix.size()));
        else if (key.startsWith(desktopPrefix))
            emit desktopTriggerChanged(key.mid(desktopPrefix.size()));
    });
}

QString ShortcutStore::keyFor(const QString &name)
{
    return prefix + name;
}

void ShortcutStore::define(const QString &name, const Shortcut &defaultShortcut)
{
    if (!m_preferences.contains(keyFor(name)))
        setShortcut(name, defaultShortcut);
}

std::optional<Shortcut> ShortcutStore::shortcut(const QString &name) const
{
    const QVariant stored = m_preferences.value(keyFor(name));
    if (stored.typeId() == QMetaType::Bool)
        return std::nullopt;
    return decodeShortcut(stored.toString().toUtf8());
}

void ShortcutStore::setShortcut(const QString &name, const std::optional<Shortcut> &shortcut)
{
    if (shortcut)
        m_preferences.setValue(keyFor(name), QString::fromUtf8(encodeShortcut(*shortcut)));
    else
        m_preferences.setValue(keyFor(name), false);
}

QString ShortcutStore::desktopTrigger(const QString &name) const
{
    return m_preferences.value(desktopPrefix + name).toString();
}

void ShortcutStore::setDesktopTrigger(const QString &name, const QString &description)
{
    if (description != desktopTrigger(name))
        m_preferences.setValue(desktopPrefix + name, description);
}

} // namespace kestrova
