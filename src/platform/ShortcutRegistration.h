#pragma once

#include "platform/Shortcut.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace kestrova {

// What the global-shortcut grabber and the recorder controls tell each other. The application
// owns one and hands it to both.
//
// The grabber calls reportConflict() when the desktop refuses a combination (another program
// holds it; on X11 the grab fails with BadAccess) and reportRegistered() once a grab succeeds;
// every recorder showing that name then shows or drops the message at once, and the
// application can tell the user even when no recorder is on screen (conflictChanged).
//
// While a recorder is recording, isRecording() is true and the grabber should release its
// grabs (recordingChanged), or the combination the user types to record would fire the
// shortcut instead of reaching the recorder.
class ShortcutRegistration : public QObject
{
    Q_OBJECT
public:
    explicit ShortcutRegistration(QObject *parent = nullptr);

    void reportConflict(const QString &name, const Shortcut &shortcut);
    void reportRegistered(const QString &name);
    // The combination of a name that could not be registered, if any.
    std::optional<Shortcut> conflict(const QString &name) const;

    void setRecording(const QObject *recorder, bool recording);
    bool isRecording() const { return !m_recorders.isEmpty(); }

    // The grabber's way to the desktop's own dialog for the shortcuts, which a recorder opens
    // instead of listening for keys; it returns false where the desktop has none.
    void setDesktopDialog(std::function<bool()> open) { m_desktopDialog = std::move(open); }
    bool openDesktopDialog() const { return m_desktopDialog && m_desktopDialog(); }
    // The grabber's desktop names the triggers it holds, which recorders show instead of ours.
    void setDesktopDescribesTriggers(bool describes) { m_desktopDescribes = describes; }
    bool desktopDescribesTriggers() const { return m_desktopDescribes; }

signals:
    void conflictChanged(const QString &name);
    void recordingChanged(bool recording);

private:
    QHash<QString, Shortcut> m_conflicts;
    QSet<const QObject *> m_recorders;
    std::function<bool()> m_desktopDialog;
    bool m_desktopDescribes = false;
};

// The message shown for a combination another program holds, e.g.
// "Shift+Super+V is already used by another program."
QString conflictMessage(const Shortcut &shortcut);

} // namespace kestrova
