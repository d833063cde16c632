#pragma once

#include "platform/KeySynthesizer.h"

#include <QElapsedTimer>
#include <QTimer>

#include <deque>
#include <memory>

struct zwp_virtual_keyboard_v1;
struct xkb_context;
struct xkb_keymap;

namespace kestrova {

namespace wayland {
class Connection;
}
class WaylandActiveWindow;

// Posts chords through a virtual keyboard of our own (wlroots compositors). The compositor
// gives the focused window our keyboard's keymap and modifiers, not those of the keys the user
// still holds, so nothing waits for them; a chord waits instead until the window that was in
// front has the focus back (activeWindow, when the compositor lists toplevels) and no window
// of ours has it. Past the bound nothing is typed into whatever came in front: notPosted().
// The chord goes out as modifiers down, key down, modifiers up, key up.
class WaylandKeySynthesizer : public KeySynthesizer
{
    Q_OBJECT
public:
    // Null when the compositor offers no virtual keyboard. activeWindow may be null.
    static std::unique_ptr<WaylandKeySynthesizer> create(wayland::Connection &connection,
                                                         WaylandActiveWindow *activeWindow);
    ~WaylandKeySynthesizer() override;

    void post(const KeyStroke &stroke, const QList<quint32> &waitFor = {}) override;

    // How long a chord waits for the focus to come back at most (default 500 ms).
    void setFocusBound(int milliseconds) { m_boundMs = milliseconds; }

private:
    WaylandKeySynthesizer(wayland::Connection &connection, WaylandActiveWindow *activeWindow,
                          zwp_virtual_keyboard_v1 *keyboard, xkb_context *context, xkb_keymap *keymap);
    bool sendKeymap();
    void check();
    bool focusIsBack() const;
    void postNow(const KeyStroke &stroke);
    quint32 keycodeOf(quint32 keysym) const;
    void key(quint32 keycode, bool down);

    wayland::Connection &m_connection;
    WaylandActiveWindow *m_activeWindow;
    zwp_virtual_keyboard_v1 *m_keyboard;
    xkb_context *m_context;
    xkb_keymap *m_keymap;
    std::deque<KeyStroke> m_queue;
    QTimer m_boundTimer;
    QElapsedTimer m_clock;
    int m_boundMs = 500;
};

} // namespace kestrova
