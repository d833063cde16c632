#pragma once

#include <QtGlobal>

#include <vector>

struct xcb_connection_t;
typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace kestrova::x11 {

// Qt's own X connection, or null when the program does not run on X11 (offscreen, Wayland
// without XWayland). Everything of ours goes through it: the clipboard owner and the posted
// keys must share one connection, so the server sees them in the order we sent them.
xcb_connection_t *connection();
quint32 rootWindow(xcb_connection_t *connection);

// The X modifier bit of CapsLock (the other bits: platform/KeyCodes.h).
inline constexpr quint16 lockMask = 1 << 1;

// The keyboard's current mapping, read once at construction: keysyms ↔ keycodes and which
// keycodes act as modifiers. Cheap to build; build a new one when the mapping may have changed.
class KeyboardMap
{
public:
    explicit KeyboardMap(xcb_connection_t *connection);
    ~KeyboardMap();
    KeyboardMap(const KeyboardMap &) = delete;
    KeyboardMap &operator=(const KeyboardMap &) = delete;

    // The first keycode that types keysym, or 0 when no key of the keyboard does.
    quint8 keycode(quint32 keysym) const;
    // The modifier bit NumLock sets (Mod2 on almost every keyboard).
    quint16 numLockMask() const { return m_numLockMask; }
    // Keycodes of every key that sets Shift, Control, Alt, Super or another modifier except the
    // two lock keys: the keys a user may still be holding when we post a chord.
    const std::vector<quint8> &heldModifierKeycodes() const { return m_modifierKeycodes; }

private:
    xcb_connection_t *m_connection;
    xcb_key_symbols_t *m_symbols = nullptr;
    quint16 m_numLockMask = 1 << 4;
    std::vector<quint8> m_modifierKeycodes;
};

} // namespace kestrova::x11
