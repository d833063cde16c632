#pragma once

#include "platform/Shortcut.h"
#include "platform/ShortcutStore.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <optional>

namespace kestrova {

// Why a shortcut could not be taken.
enum class ShortcutProblem {
    Taken,      // another program holds the combination
    UnknownKey, // the stored key code names no key of this keyboard
    NoDesktop,  // no X display to register with (offscreen, pure Wayland)
};

// Named global shortcuts: each name takes the shortcut stored for it and follows the store as
// soon as the user records another one or clears it. Handlers run on the main thread whatever
// application is in front. The desktop backends override grab() and ungrab().
class GlobalShortcuts : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    explicit GlobalShortcuts(ShortcutStore &store, QObject *parent = nullptr);

    // Registers a name (if not yet) and sets the handler run when its key goes down or up.
    void onKeyDown(const QString &name, Handler handler);
    void onKeyUp(const QString &name, Handler handler);

    // While suspended no name holds its combination (a recorder is listening for a new one, which
    // must reach the recorder instead of running a handler); resuming takes them again.
    void setSuspended(bool suspended);
    bool isSuspended() const { return m_suspended; }

    // The combination a name holds on the desktop right now; none when it has none.
    std::optional<Shortcut> active(const QString &name) const;
    // Why the last registration of a name failed; none when it holds its shortcut or has none.
    std::optional<ShortcutProblem> problem(const QString &name) const;

    // Opens the desktop's own dialog for changing the shortcuts, where the desktop has one;
    // false where it has none, and a recorder listens for the keys itself.
    virtual bool openDesktopDialog() { return false; }
    // The desktop tells which trigger each shortcut holds (ShortcutStore::desktopTrigger), and
    // the settings show its words rather than the stored combination.
    virtual bool describesTriggers() const { return false; }

signals:
    // The stored shortcut of name could not be taken; the name has no shortcut until it changes.
    void registrationFailed(const QString &name, const Shortcut &shortcut, ShortcutProblem problem);
    // The stored shortcut of name is active again after a change (also after a failure).
    void registered(const QString &name, const Shortcut &shortcut);

protected:
    virtual std::optional<ShortcutProblem> grab(const QString &name, const Shortcut &shortcut) = 0;
    virtual void ungrab(const QString &name, const Shortcut &shortcut) = 0;
    // For the backends: the shortcut of name went down or up.
    void keyDown(const QString &name);
    void keyUp(const QString &name);
    // Names currently holding a combination, with it.
    QHash<QString, Shortcut> activeShortcuts() const;

private:
    struct Entry
    {
        Handler down;
        Handler up;
        std::optional<Shortcut> active;
        std::optional<ShortcutProblem> problem;
    };

    Entry &entry(const QString &name);
    void refresh(const QString &name);

    ShortcutStore &m_store;
    QHash<QString, Entry> m_entries;
    bool m_suspended = false;
};

// A desktop of our own (tests): combinations can be marked as taken by another program, and
// press()/release() play the user.
class MemoryGlobalShortcuts : public GlobalShortcuts
{
    Q_OBJECT
public:
    using GlobalShortcuts::GlobalShortcuts;

    void setTakenElsewhere(const Shortcut &shortcut, bool taken = true);
    void press(const QString &name) { keyDown(name); }
    void release(const QString &name) { keyUp(name); }
    int grabCount() const { return m_grabs; }

protected:
    std::optional<ShortcutProblem> grab(const QString &name, const Shortcut &shortcut) override;
    void ungrab(const QString &name, const Shortcut &shortcut) override;

private:
    QList<Shortcut> m_taken;
    int m_grabs = 0;
};

} // namespace kestrova
