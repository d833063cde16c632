#include "platform/GlobalShortcuts.h"

namespace kestrova {

GlobalShortcuts::GlobalShortcuts(ShortcutStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    connect(&m_store, &ShortcutStore::shortcutChanged, this, [this](const QString &name) {
        if (m_entries.contains(name))
            refresh(name);
    });
}

GlobalShortcuts::Entry &GlobalShortcuts::entry(const QString &name)
{
    const bool known = m_entries.contains(name);
    Entry &result = m_entries[name];
    if (!known)
        refresh(name);
    return result;
}

void GlobalShortcuts::onKeyDown(const QString &name, Handler handler)
{
    entry(name).down = std::move(handler);
}

void GlobalShortcuts::onKeyUp(const QString &name, Handler handler)
{
    entry(name).up = std::move(handler);
}

std::optional<Shortcut> GlobalShortcuts::active(const QString &name) const
{
    const auto found = m_entries.constFind(name);
    return found == m_entries.cend() ? std::nullopt : found->active;
}

std::optional<ShortcutProblem> GlobalShortcuts::problem(const QString &name) const
{
    const auto found = m_entries.constFind(name);
    return found == m_entries.cend() ? std::nullopt : found->problem;
}

QHash<QString, Shortcut> GlobalShortcuts::activeShortcuts() const
{
    QHash<QString, Shortcut> result;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it->active)
            result.insert(it.key(), *it->active);
    }
    return result;
}

void GlobalShortcuts::setSuspended(bool suspended)
{
    if (suspended == m_suspended)
        return;
    m_suspended = suspended;
    for (const QString &name : m_entries.keys())
        refresh(name);
}

void GlobalShortcuts::refresh(const QString &name)
{
    Entry &current = m_entries[name];
    const std::optional<Shortcut> wanted = m_suspended ? std::nullopt : m_store.shortcut(name);
    if (current.active && wanted == current.active)
        return;
    if (current.active) {
        const Shortcut old = *current.active;
        current.active.reset();
        ungrab(name, old);
    }
    current.problem.reset();
    if (!wanted)
        return;
    if (const auto failure = grab(name, *wanted)) {
        m_entries[name].problem = failure;
        emit registrationFailed(name, *wanted, *failure);
        return;
    }
    m_entries[name].active = wanted;
    emit registered(name, *wanted);
}

void GlobalShortcuts::keyDown(const QString &name)
{
    const auto found = m_entries.constFind(name);
    if (found == m_entries.cend() || !found->active || !found->down)
        return;
    const Handler handler = found->down; // the handler may register names
    handler();
}

void GlobalShortcuts::keyUp(const QString &name)
{
    const auto found = m_entries.constFind(name);
    if (found == m_entries.cend() || !found->active || !found->up)
        return;
    const Handler handler = found->up;
    handler();
}

void MemoryGlobalShortcuts::setTakenElsewhere(const Shortcut &shortcut, bool taken)
{
    m_taken.removeAll(shortcut);
    if (taken)
        m_taken.append(shortcut);
}

std::optional<ShortcutProblem> MemoryGlobalShortcuts::grab(const QString &, const Shortcut &shortcut)
{
    if (m_taken.contains(shortcut))
        return ShortcutProblem::Taken;
    ++m_grabs;
    return std::nullopt;
}

void MemoryGlobalShortcuts::ungrab(const QString &, const Shortcut &)
{
    --m_grabs;
}

} // namespace kestrova
