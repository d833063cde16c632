#pragma once

#include "platform/GlobalShortcuts.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QTimer>
#include <QVariantMap>

namespace kestrova {

// Global shortcuts through the desktop portal (KDE Plasma 5.27+, GNOME 48+, Hyprland): every
// name holding a shortcut is bound in one session, the desktop asking the user's consent;
// the portal's Activated and Deactivated reach the same key-down and key-up handlers as the X11
// grab does. A change of a stored shortcut binds them again in a new session, since a portal
// may take a session's shortcuts only once. The desktop may give a shortcut another trigger.
class PortalGlobalShortcuts : public GlobalShortcuts
{
    Q_OBJECT
public:
    PortalGlobalShortcuts(QDBusConnection bus, ShortcutStore &store, QObject *parent = nullptr);
    ~PortalGlobalShortcuts() override;

    // The session holds the shortcuts the desktop agreed to (tests).
    bool isBound() const { return m_bound; }
    // The portal's dialog (its version 2 and later), for the shortcuts of the bound session.
    bool openDesktopDialog() override;
    // The bound shortcuts' triggers as the desktop describes them, from the binding and from
    // every later change the user makes in the desktop's settings.
    bool describesTriggers() const override { return true; }

signals:
    void boundChanged(bool bound);

protected:
    std::optional<ShortcutProblem> grab(const QString &name, const Shortcut &shortcut) override;
    void ungrab(const QString &name, const Shortcut &shortcut) override;

private slots:
    void onActivated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp, const QVariantMap &options);
    void onDeactivated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp,
                       const QVariantMap &options);
    void onShortcutsChanged(const QDBusMessage &message);

private:
    void takeTriggers(const QVariant &shortcuts);
    void bind();
    void bindIn(const QString &session);
    void closeSession();
    void setBound(bool bound);

    ShortcutStore &m_store;
    QDBusConnection m_bus;
    QHash<QString, Shortcut> m_wanted;
    QTimer m_bindSoon; // gathers the grabs of one change into one binding
    QString m_session;
    quint64 m_generation = 0; // of the binding under way; an older one's answers are dropped
    bool m_bound = false;
    uint m_portalVersion = 0; // 0 until the portal has told it
};

} // namespace kestrova
