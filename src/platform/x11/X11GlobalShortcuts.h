#pragma once

#include "platform/GlobalShortcuts.h"

#include <QAbstractNativeEventFilter>

struct xcb_connection_t;

namespace kestrova {

// Global shortcuts as passive key grabs on the root window, on Qt's X connection. XGrabKey
// matches the modifier state exactly, so each combination is grabbed four times: alone, with
// CapsLock, with NumLock and with both. A combination another client holds answers BadAccess;
// the requests are checked, so that becomes a ShortcutProblem instead of a dead program.
class X11GlobalShortcuts : public GlobalShortcuts, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    X11GlobalShortcuts(xcb_connection_t *connection, ShortcutStore &store, QObject *parent = nullptr);
    ~X11GlobalShortcuts() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

protected:
    std::optional<ShortcutProblem> grab(const QString &name, const Shortcut &shortcut) override;
    void ungrab(const QString &name, const Shortcut &shortcut) override;

private:
    struct Grab
    {
        quint8 keycode = 0;
        quint16 modifiers = 0;
        bool held = false; // between its key press and release: repeats are not new presses
    };

    QList<quint16> lockVariants() const;
    void ungrabKey(const Grab &grab);

    xcb_connection_t *m_connection;
    quint32 m_root;
    quint16 m_numLockMask;
    QHash<QString, Grab> m_grabs;
};

} // namespace kestrova
