#include "platform/x11/X11GlobalShortcuts.h"

#include "platform/KeyCodes.h"
#include "platform/x11/X11Connection.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace kestrova {

namespace {

// The modifiers a shortcut is made of; lock keys and mouse buttons don't count.
constexpr quint16 chordModifiers = x11mod::shift | x11mod::control | x11mod::mod1 | x11mod::mod4;

} // namespace

X11GlobalShortcuts::X11GlobalShortcuts(xcb_connection_t *connection, ShortcutStore &store, QObject *parent)
    : GlobalShortcuts(store, parent)
    , m_connection(connection)
    , m_root(x11::rootWindow(connection))
    , m_numLockMask(x11::KeyboardMap(connection).numLockMask())
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11GlobalShortcuts::~X11GlobalShortcuts()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const Grab &grab : std::as_const(m_grabs))
        ungrabKey(grab);
    xcb_flush(m_connection);
}

QList<quint16> X11GlobalShortcuts::lockVariants() const
{
    return {0, x11::lockMask, m_numLockMask, quint16(x11::lockMask | m_numLockMask)};
}

std::optional<ShortcutProblem> X11GlobalShortcuts::grab(const QString &name, const Shortcut &shortcut)
{
    const std::optional<KeyCode> key = keyForVirtualKeyCode(shortcut.carbonKeyCode);
    const quint8 keycode = key ? x11::KeyboardMap(m_connection).keycode(key->keysym) : 0;
    if (keycode == 0)
        return ShortcutProblem::UnknownKey;
    const Grab wanted{keycode, x11ModifiersFromCarbon(shortcut.carbonModifiers), false};
    QList<xcb_void_cookie_t> cookies;
    for (quint16 variant : lockVariants()) {
        cookies.append(xcb_grab_key_checked(m_connection, 1, m_root, wanted.modifiers | variant, keycode,
                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool taken = false;
    for (const xcb_void_cookie_t &cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            taken = true;
            std::free(error);
        }
    }
    if (taken) {
        // Our own variants that did go through would swallow the chord half the time.
        ungrabKey(wanted);
        xcb_flush(m_connection);
        return ShortcutProblem::Taken;
    }
    m_grabs.insert(name, wanted);
    return std::nullopt;
}

void X11GlobalShortcuts::ungrab(const QString &name, const Shortcut &)
{
    const Grab old = m_grabs.take(name);
    for (const Grab &other : std::as_const(m_grabs)) {
        if (other.keycode == old.keycode && other.modifiers == old.modifiers)
            return; // the other name still needs the same combination
    }
    ungrabKey(old);
    xcb_flush(m_connection);
}

void X11GlobalShortcuts::ungrabKey(const Grab &grab)
{
    for (quint16 variant : lockVariants())
        xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers | variant);
}

bool X11GlobalShortcuts::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const quint8 type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    QStringList hit;
    for (auto it = m_grabs.begin(); it != m_grabs.end(); ++it) {
        if (it->keycode != key->detail)
            continue;
        if (type == XCB_KEY_PRESS && (key->state & chordModifiers) == it->modifiers && !it->held) {
            it->held = true;
            hit.append(it.key());
        } else if (type == XCB_KEY_RELEASE && it->held) {
            it->held = false;
            hit.append(it.key());
        } else if (type == XCB_KEY_PRESS && it->held) {
            return true; // auto-repeat of a held shortcut
        }
    }
    for (const QString &name : std::as_const(hit))
        type == XCB_KEY_PRESS ? keyDown(name) : keyUp(name);
    // Presses of our combination are ours wherever they land (also in our own open menu, which
    // holds the keyboard); a release only when it came through the root grab.
    return !hit.isEmpty() && (type == XCB_KEY_PRESS || key->event == m_root);
}

} // namespace kestrova
