#pragma once

#include "platform/KeySynthesizer.h"

#include <QElapsedTimer>
#include <QTimer>

#include <deque>
#include <vector>

struct xcb_connection_t;

namespace kestrova {

// Posts chords through XTest on Qt's X connection. Before each chord it polls the keyboard
// (xcb_query_keymap, from a timer) until the keys to wait for and every modifier are up; past
// the bound it releases what is still down itself and does not press it again. The chord goes
// out as: modifiers down, key down, modifiers up, key up, so the key-up carries no modifier and
// no key is ever left down.
class X11KeySynthesizer : public KeySynthesizer
{
    Q_OBJECT
public:
    explicit X11KeySynthesizer(xcb_connection_t *connection, QObject *parent = nullptr);

    void post(const KeyStroke &stroke, const QList<quint32> &waitFor = {}) override;

    // How long a chord waits for the user's keys at most (default 600 ms).
    void setReleaseBound(int milliseconds) { m_boundMs = milliseconds; }

private:
    struct Request
    {
        KeyStroke stroke;
        QList<quint32> waitFor;
    };

    void startNext();
    void poll();
    std::vector<quint8> keysDown() const;
    void releaseKeys(const std::vector<quint8> &keycodes);
    void postNow(const KeyStroke &stroke);
    void fake(quint8 type, quint8 keycode);

    xcb_connection_t *m_connection;
    std::deque<Request> m_queue;
    std::vector<quint8> m_watched; // keycodes the current request waits for
    QTimer m_pollTimer;
    QElapsedTimer m_waited;
    int m_boundMs = 600;
    bool m_busy = false;
};

} // namespace kestrova
