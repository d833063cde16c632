#include "platform/ShortcutRegistration.h"

#include "platform/KeyCodes.h"

namespace kestrova {

ShortcutRegistration::ShortcutRegistration(QObject *parent)
    : QObject(parent)
{
}

void ShortcutRegistration::reportConflict(const QString &name, const Shortcut &shortcut)
{
    const auto known = m_conflicts.constFind(name);
    if (known != m_conflicts.constEnd() && *known == shortcut)
        return;
    m_conflicts.insert(name, shortcut);
    emit conflictChanged(name);
}

void ShortcutRegistration::reportRegistered(const QString &name)
{
    if (m_conflicts.remove(name) > 0)
        emit conflictChanged(name);
}

std::optional<Shortcut> ShortcutRegistration::conflict(const QString &name) const
{
    const auto known = m_conflicts.constFind(name);
    if (known == m_conflicts.constEnd())
        return std::nullopt;
    return *known;
}

void ShortcutRegistration::setRecording(const QObject *recorder, bool recording)
{
    const bool before = isRecording();
    if (recording)
        m_recorders.insert(recorder);
    else
        m_recorders.remove(recorder);
    if (isRecording() != before)
        emit recordingChanged(isRecording());
}

QString conflictMessage(const Shortcut &shortcut)
{
    return QStringLiteral("%1 is already used by another program.").arg(shortcutText(shortcut));
}

} // namespace kestrova
